// The windows' web commands under a broken peer, through the real shell: the digest command and
// the account window's feed, against a server that accepts and never answers or trickles its
// reply. The failure is in the error box once the instance's limits run out, the window keeps
// what it showed, and the next good request works.
#include "Memo.h"
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "ScriptedServer.h"
#include "Shell.h"
#include "ShortLimits.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "WindowLook.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace scripted;
using namespace std::chrono_literals;

namespace {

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

    void commandSurvives_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("peer");
        for (const char* command : {"digest", "feed"}) {
            QTest::addRow("%s, accepts and never answers", command) << command << 0;
            QTest::addRow("%s, trickles its body", command) << command << 1;
        }
    }
    void commandSurvives() {
        QFETCH(QString, command);
        QFETCH(int, peer);
        const bool digest = command == "digest";
        const std::string goodReply = digest ? digestPage("900150983cd2") : "<feed/>";
        ScriptedServer server({brokenPeer(peer), {readRequest(), send(okReply(goodReply))}});
        Settings settings;
        settings.serviceBaseAddress = QString::fromStdString(server.url(""));
        settings.digestPageAddress = QString::fromStdString(server.url("/"));
        RecordingBoxes boxes;
        Shell shell(settings, boxes, activateWithoutWindowManager);

        // The command's instance, its button, and what the window shows of the replies.
        web::TIdHTTP& client = digest ? shell.form5().IdHTTP1 : shell.form1().feedClient();
        QWidget& form = digest ? static_cast<QWidget&>(shell.form5()) : shell.form2();
        auto* button = form.findChild<QPushButton*>(digest ? "Button1" : "Button3");
        auto* edit2 = form.findChild<QLineEdit*>("Edit2");
        auto* memo = form.findChild<Memo*>("Memo1");
        const auto shown = [&] { return digest ? edit2->text() : memo->memoText(); };
        useShortLimits(client, shortlimits::kWindows);
        if (digest) {
            form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("abc"));
            edit2->setText(QStringLiteral("earlier"));
        } else {
            memo->addLine("earlier");
        }
        const QString before = shown();

        QElapsedTimer timer;
        timer.start();
        button->click();
        // Bounded by the limits above; this only catches a hang.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(boxes.errors, QStringList{QStringLiteral("Read Timeout.")});
        QCOMPARE(shown(), before);
        QVERIFY(!QGuiApplication::overrideCursor());

        button->click();
        QCOMPARE(boxes.errors.size(), 1);
        QCOMPARE(shown(),
                 digest ? QStringLiteral("900150983cd2") : before + QStringLiteral("<feed/>\r\n"));
    }
};

QTEST_MAIN(TestBrokenPeer)
#include "tst_brokenpeer.moc"
