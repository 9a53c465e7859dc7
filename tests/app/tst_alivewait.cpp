// The program stays alive while a command waits, through the real shell: against a silent
// server the event loop keeps turning, with the busy cursor up, and a command asked for during the
// wait runs only after the reply, in order; the connection check waits in the same way.
#include "Memo.h"
#include "OffThreadWait.h"
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "ScriptedServer.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "WindowLook.h"
#include "Worker.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace scripted;
using namespace std::chrono_literals;

namespace {

// Ticks every 5 ms while it lives and keeps the longest gap between two ticks.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++ticks_;
            if (isWaitingOffThread())
                ++ticksWhileWaiting_;
            longest_ = std::max(longest_, clock_.restart());
        });
        timer_.start(5);
        clock_.start();
    }
    int ticksWhileWaiting() const { return ticksWhileWaiting_; }
    qint64 longestStallMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    int ticks_ = 0;
    int ticksWhileWaiting_ = 0;
    qint64 longest_ = 0;
};

Settings settingsFor(const ScriptedServer& server) {
    Settings settings;
    settings.serviceBaseAddress = QString::fromStdString(server.url(""));
    settings.digestPageAddress = QString::fromStdString(server.url("/"));
    settings.accountLogin = QStringLiteral("agent7");
    return settings;
}

QPushButton* button(QWidget& form, const char* name) {
    return form.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

class TestAliveWait : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    // A server that accepts and never answers: the feed waits for the client's read limit while
    // timers keep firing and the busy cursor stays up; then the error box shows the same failure
    // as ever.
    void silentServerKeepsTheLoopTurning_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("feed") << "feed";
        QTest::newRow("digest") << "digest";
    }
    void silentServerKeepsTheLoopTurning() {
        QFETCH(QString, command);
        const bool digest = command == "digest";
        ScriptedServer server({{readRequest(), stall(3000ms)}});
        RecordingBoxes boxes;
        Shell shell(settingsFor(server), boxes, activateWithoutWindowManager);
        web::TIdHTTP& client = digest ? shell.form5().IdHTTP1 : shell.form1().feedClient();
        client.limits().idle = 1000ms;
        QWidget& form = digest ? static_cast<QWidget&>(shell.form5()) : shell.form2();
        shell.showForm(digest ? FormId::Addons : FormId::Account);
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        bool busyCursorDuringWait = false;
        QTimer::singleShot(300, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyCursorDuringWait =
                isWaitingOffThread() && cursor && cursor->shape() == Qt::WaitCursor;
        });
        StallMeter meter;
        button(form, digest ? "Button1" : "Button3")->click();
        QVERIFY2(meter.ticksWhileWaiting() > 20,
                 qPrintable(QString::number(meter.ticksWhileWaiting())));
        QVERIFY(busyCursorDuringWait);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(boxes.errors, QStringList{QStringLiteral("Read Timeout.")});
        qInfo(
            "a 1 s wait on a silent server: %d ticks, the longest stall of the event loop %lld ms",
            meter.ticksWhileWaiting(), meter.longestStallMs());
    }

    // What is clicked while the feed waits (by an assistive technology or any synthetic click,
    // which the platform's input queue does not hold) runs once the reply is in, in order; but
    // "Выход" is taken at once: the feed is given up and shows nothing.
    void aCommandAskedForDuringTheWaitRunsAfterIt_data() {
        QTest::addColumn<QString>("clicked");
        QTest::newRow("XML again") << "Button3";
        QTest::newRow("Настройки") << "Button2";
        QTest::newRow("Выход") << "Button4";
    }
    void aCommandAskedForDuringTheWaitRunsAfterIt() {
        QFETCH(QString, clicked);
        ScriptedServer server({{readRequest(), stall(500ms), send(okReply("first")), readRequest(),
                                send(okReply("second"))}});
        RecordingBoxes boxes;
        Shell shell(settingsFor(server), boxes, activateWithoutWindowManager);
        shell.showForm(FormId::Account);
        auto* memo = shell.form2().findChild<Memo*>("Memo1");
        bool clickedDuringWait = false;
        QString memoWhenClicked;
        QTimer::singleShot(150, [&] {
            clickedDuringWait = isWaitingOffThread();
            button(shell.form2(), qPrintable(clicked))->click();
            memoWhenClicked = memo->memoText();
        });
        button(shell.form2(), "Button3")->click();
        // Whether the program was asked to end, read as a loop would: "Выход" posts the end.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, [&] { loop.exit(7); });
        const int exitCode = loop.exec();

        QVERIFY(clickedDuringWait);
        QCOMPARE(memoWhenClicked, QString()); // the held command had not run
        QVERIFY(boxes.errors.isEmpty());
        if (clicked == "Button3") {
            QCOMPARE(memo->memoText(), QStringLiteral("first\r\nsecond\r\n"));
            QCOMPARE(server.requests(0).size(), std::size_t(2));
        } else if (clicked == "Button4") {
            QCOMPARE(memo->memoText(), QString());
        } else {
            QCOMPARE(memo->memoText(), QStringLiteral("first\r\n"));
        }
        QCOMPARE(shell.form(FormId::Settings)->isVisible(), clicked == "Button2");
        // "Выход" gives up the feed's wait and posts the end: the loop ends with its code 0.
        QCOMPARE(exitCode, clicked == "Button4" ? 0 : 7);
        // The given-up request may still be in the worker's hands, with the shell's client.
        QVERIFY(core::waitUntilWorkerIdle(10s));
    }

    // The connection check's host-name lookup waits off the user-interface thread too.
    void connectionCheckWaitsAlive() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        web::TTcpClient& tcp = shell.form1().TcpClient1;
        tcp.hostNameCall = [](char* buffer, std::size_t length) {
            std::snprintf(buffer, length, "%s", "agent-pc");
            return 0;
        };
        std::thread::id lookupThread;
        tcp.resolver = [&](const std::string&) -> web::LookupReply {
            lookupThread = std::this_thread::get_id();
            std::this_thread::sleep_for(400ms);
            return web::LookupReply{0, 0, {{127, 0, 0, 1}}};
        };
        StallMeter meter;
        button(shell.form1(), "BitBtn1")->click();
        QVERIFY(meter.ticksWhileWaiting() > 10);
        QVERIFY(lookupThread != std::this_thread::get_id());
        QCOMPARE(boxes.simples, QStringList{QStringLiteral("Соединение с интернетом отсутствует")});
    }
};

QTEST_MAIN(TestAliveWait)
#include "tst_alivewait.moc"
