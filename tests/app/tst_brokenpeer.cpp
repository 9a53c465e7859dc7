// The windows' web commands under a broken peer, through the real shell: a server that accepts
// and never answers, or trickles its reply, is reported in the error box once the instance's
// limits run out, the window keeps what it showed, and the next good request works.
#include "RecordingBoxes.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit5.h"
#include "WindowLook.h"
#include "web/ScriptedServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace scripted;
using namespace std::chrono_literals;

namespace {

void useShortLimits(TIdHTTP& client) {
    client.limits().idle = 300ms;
    client.limits().headerBlock = 800ms;
    client.limits().reply = 1500ms;
    client.limits().failingBody = 300ms;
}

Script brokenPeer(int kind) {
    switch (kind) {
    case 0: // accepts, reads the request and never answers
        return {readRequest(), stall(5000ms)};
    default: // sends its body one byte at a time, each well within the idle limit
        return {readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n"),
                sendInPieces(std::string(500, 'a'), 1, 20ms)};
    }
}

std::string digestPage(std::string_view digest) {
    return "<html><body><textarea name=\"md5\">" + std::string(digest) +
           "</textarea></body></html>\r\n";
}

} // namespace

class TestBrokenPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void digestCommandSurvives_data() {
        QTest::addColumn<int>("peer");
        QTest::newRow("accepts and never answers") << 0;
        QTest::newRow("trickles its body") << 1;
    }
    void digestCommandSurvives() {
        QFETCH(int, peer);
        ScriptedServer server(
            {brokenPeer(peer), {readRequest(), send(okReply(digestPage("900150983cd2")))}});
        Settings settings;
        settings.digestPageAddress = QString::fromStdString(server.url("/"));
        RecordingBoxes boxes;
        Shell shell(settings, boxes);
        TForm5& form = shell.form5();
        useShortLimits(form.IdHTTP1);
        auto* edit1 = form.findChild<QLineEdit*>("Edit1");
        auto* edit2 = form.findChild<QLineEdit*>("Edit2");
        auto* button = form.findChild<QPushButton*>("Button1");
        edit1->setText(QStringLiteral("abc"));
        edit2->setText(QStringLiteral("earlier"));

        QElapsedTimer timer;
        timer.start();
        button->click();
        // Bounded by the limits above; this only catches a hang.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(boxes.errors, QStringList{QStringLiteral("Read Timeout.")});
        QCOMPARE(edit2->text(), QStringLiteral("earlier"));
        QVERIFY(!QGuiApplication::overrideCursor());

        button->click();
        QCOMPARE(boxes.errors.size(), 1);
        QCOMPARE(edit2->text(), QStringLiteral("900150983cd2"));
    }
};

QTEST_MAIN(TestBrokenPeer)
#include "tst_brokenpeer.moc"
