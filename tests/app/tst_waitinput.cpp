// The user's input while the account window's feed waits, fed through the platform's own queue as
// a display server delivers it, through the real shell with the real boxes: a request to end the
// program ends it at once, whatever the server does, and shows no box; other input (typed text, a
// closed window) is handled once the command is over, after its error box when it fails.
#include "Memo.h"
#include "MessageBoxes.h"
#include "OffThreadWait.h"
#include "OffscreenActivation.h"
#include "ScriptedServer.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowLook.h"
#include "Worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

using namespace scripted;
using namespace std::chrono_literals;

namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// What the server does with the feed request, long after the test's input has come.
Script outcome(const QString& name) {
    if (name == "reply")
        return {readRequest(), stall(1500ms), send(okReply("late"))};
    if (name == "reset")
        return {readRequest(), stall(1500ms), reset()};
    if (name == "404")
        return {readRequest(), stall(1500ms),
                send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")};
    return {readRequest(), stall(4000ms)}; // silent: the idle limit ends it
}

// What the error box says for each outcome; none for the reply.
QString boxFor(const QString& name) {
    if (name == "reset")
        return QStringLiteral("Socket Error # 10054\r\nConnection reset by peer.");
    if (name == "404")
        return QStringLiteral("HTTP/1.1 404 Not Found.");
    if (name == "silent")
        return QStringLiteral("Read Timeout.");
    return {};
}

void addOutcomeRows(const char* prefix) {
    for (const char* name : {"reply", "reset", "404", "silent"})
        QTest::addRow("%s%s", prefix, name) << QString::fromLatin1(name);
}

void pressKey(QWindow* window, Qt::Key key, const QString& text = {}) {
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier,
                                                  text);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, Qt::NoModifier,
                                                  text);
}

void clickAt(QWidget* control) {
    QWidget* window = control->window();
    const QPointF at = QPointF(control->mapTo(window, control->rect().center()));
    const QPointF global = QPointF(window->mapToGlobal(at.toPoint()));
    QWindowSystemInterface::handleMouseEvent<Async>(window->windowHandle(), at, global,
                                                    Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(window->windowHandle(), at, global,
                                                    Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

// Answers every box as a user would, noting its text and what the windows showed meanwhile.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<QString()> windowsNow) : windowsNow_(std::move(windowsNow)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            windowsWhileShown << windowsNow_();
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(50);
    }
    QStringList texts;
    QStringList windowsWhileShown;

private:
    std::function<QString()> windowsNow_;
    QTimer timer_;
};

// The real boxes, noting each box asked for, even one that closes before anyone sees it.
class NotedBoxes final : public MessageBoxes {
public:
    void simple(const QString& title, const QString& text) override {
        asked << text;
        real_.simple(title, text);
    }
    void error(const QString& title, const QString& text) override {
        asked << text;
        real_.error(title, text);
    }
    void startupFailure(const QString& text) override { real_.startupFailure(text); }
    QStringList asked;

private:
    QtMessageBoxes real_;
};

struct Fixture {
    explicit Fixture(const QString& outcomeName)
        : server({outcome(outcomeName)}),
          shell(settingsFor(server), boxes, activateWithoutWindowManager) {
        // Long enough for the test's input to come well inside the wait, and for the answers
        // that come after 1.5 s to come well inside the limit.
        shell.form1().feedClient().limits().idle = 3000ms;
    }
    static Settings settingsFor(const ScriptedServer& server) {
        Settings settings;
        settings.serviceBaseAddress = QString::fromStdString(server.url(""));
        settings.accountLogin = QStringLiteral("agent7");
        settings.passwordDigest = QStringLiteral("0123456789abcdef0123456789abcdef");
        return settings;
    }
    ~Fixture() {
        // A given-up request may still be in the worker's hands, with the shell's client.
        core::waitUntilWorkerIdle(15s);
    }
    QPushButton* button(const char* name) {
        return shell.form2().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    Memo* memo() { return shell.form2().findChild<Memo*>(QStringLiteral("Memo1")); }

    ScriptedServer server;
    NotedBoxes boxes;
    Shell shell;
};

// Runs the application's loop until it ends, or 20 s at most (code 99).
int runLoop() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    return QCoreApplication::exec();
}

} // namespace

class TestWaitInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    // Each way to end the program, during a feed that would end in each way: the program ends
    // with code 0 while the request is still under way, and no box appears.
    void anEndRequestEndsTheWaitAtOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("outcome");
        for (const char* how : {"Выход on the account window", "Space on a focused Выход",
                                "login window closed", "Выход in the menu by F10, Up, Enter"}) {
            for (const char* name : {"reply", "reset", "404", "silent"})
                QTest::addRow("%s, %s", how, name)
                    << QString::fromUtf8(how) << QString::fromLatin1(name);
        }
    }
    void anEndRequestEndsTheWaitAtOnce() {
        QFETCH(QString, how);
        QFETCH(QString, outcome);
        Fixture fixture(outcome);
        Shell& shell = fixture.shell;
        BoxAnswerer answerer([] { return QString(); });
        bool waitingWhenAsked = false;
        bool requestUnderWayAtTheEnd = false;
        QTimer::singleShot(0, [&] {
            shell.showForm(FormId::Login);
            shell.showForm(FormId::Account);
            fixture.button("Button4")->setFocus();
            QTimer::singleShot(300, [&] {
                waitingWhenAsked = isWaitingOffThread();
                if (how.startsWith("Выход on")) {
                    clickAt(fixture.button("Button4"));
                } else if (how.startsWith("Space")) {
                    pressKey(shell.form2().windowHandle(), Qt::Key_Space, QStringLiteral(" "));
                } else if (how == "login window closed") {
                    QWindowSystemInterface::handleCloseEvent<Async>(shell.form1().windowHandle());
                } else {
                    activateWithoutWindowManager(shell.form1());
                    QWindow* login = shell.form1().windowHandle();
                    pressKey(login, Qt::Key_F10);
                    pressKey(login, Qt::Key_Up);
                    pressKey(login, Qt::Key_Return);
                }
            });
            fixture.button("Button3")->click();
            requestUnderWayAtTheEnd = core::isWorkerBusy();
        });
        const int code = runLoop();
        QCOMPARE(code, 0);
        QVERIFY(waitingWhenAsked);
        // The end did not wait for the server: its answer was still to come.
        QVERIFY(requestUnderWayAtTheEnd);
        QCOMPARE(fixture.boxes.asked, QStringList());
        QCOMPARE(answerer.texts, QStringList());
        QCOMPARE(fixture.memo()->memoText(), QString());
    }

    // Text typed into the login field and the account window closed while the feed waits: both
    // take effect once the command is over, after its error box, never lost to the box.
    void otherInputIsHandledAfterTheCommand_data() {
        QTest::addColumn<QString>("outcome");
        addOutcomeRows("");
    }
    void otherInputIsHandledAfterTheCommand() {
        QFETCH(QString, outcome);
        Fixture fixture(outcome);
        Shell& shell = fixture.shell;
        auto* login = shell.form1().findChild<QLineEdit*>(QStringLiteral("Edit1"));
        BoxAnswerer answerer([&] {
            return QStringLiteral("login \"%1\", account window %2")
                .arg(login->text(), shell.form2().isVisible() ? "shown" : "hidden");
        });
        QString duringWait;
        QString afterCommand;
        QTimer::singleShot(0, [&] {
            shell.showForm(FormId::Login);
            login->setFocus();
            shell.showForm(FormId::Account);
            QTimer::singleShot(300, [&] {
                QWindow* loginWindow = shell.form1().windowHandle();
                for (const char* letter : {"a", "b", "c"})
                    pressKey(loginWindow, Qt::Key(Qt::Key_A + (letter[0] - 'a')),
                             QString::fromLatin1(letter));
                QWindowSystemInterface::handleCloseEvent<Async>(shell.form2().windowHandle());
                QTimer::singleShot(200, [&] {
                    duringWait =
                        QStringLiteral("login \"%1\", account window %2")
                            .arg(login->text(), shell.form2().isVisible() ? "shown" : "hidden");
                });
            });
            fixture.button("Button3")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!shell.form2().isVisible(), 5000);
            afterCommand = login->text();
            shell.endProgram();
        });
        QCOMPARE(runLoop(), 0);
        QCOMPARE(duringWait, QStringLiteral("login \"\", account window shown"));
        if (outcome == "reply") {
            QCOMPARE(answerer.texts, QStringList());
            QCOMPARE(fixture.memo()->memoText(), QStringLiteral("late\r\n"));
        } else {
            QCOMPARE(answerer.texts, QStringList{boxFor(outcome)});
            QCOMPARE(answerer.windowsWhileShown,
                     QStringList{QStringLiteral("login \"\", account window shown")});
            QCOMPARE(fixture.memo()->memoText(), QString());
        }
        QCOMPARE(afterCommand, QStringLiteral("abc"));
        QVERIFY(!shell.form2().isVisible());
    }

    // A menu item picked by keys during the wait ("Автор": F10, Up, Up, Return) is a command
    // like any other: it runs once the feed's command is over, after its error box.
    void aMenuCommandPickedDuringTheWaitRunsAfterIt_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("reply") << "reply";
        QTest::newRow("404") << "404";
    }
    void aMenuCommandPickedDuringTheWaitRunsAfterIt() {
        QFETCH(QString, outcome);
        Fixture fixture(outcome);
        Shell& shell = fixture.shell;
        QWidget* author = shell.form(FormId::Author);
        const auto authorNow = [author] {
            return QStringLiteral("author window %1").arg(author->isVisible() ? "shown" : "hidden");
        };
        BoxAnswerer answerer(authorNow);
        QString duringWait;
        QString memoWhenShown;
        QTimer::singleShot(0, [&] {
            shell.showForm(FormId::Login);
            shell.showForm(FormId::Account);
            QTimer::singleShot(300, [&] {
                activateWithoutWindowManager(shell.form1());
                QWindow* login = shell.form1().windowHandle();
                for (Qt::Key key : {Qt::Key_F10, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return})
                    pressKey(login, key);
                QTimer::singleShot(200, [&] { duringWait = authorNow(); });
            });
            fixture.button("Button3")->click();
            QTRY_VERIFY_WITH_TIMEOUT(author->isVisible(), 5000);
            memoWhenShown = fixture.memo()->memoText();
            shell.endProgram();
        });
        QCOMPARE(runLoop(), 0);
        QCOMPARE(duringWait, QStringLiteral("author window hidden"));
        if (outcome == "reply") {
            QCOMPARE(answerer.texts, QStringList());
            QCOMPARE(memoWhenShown, QStringLiteral("late\r\n"));
        } else {
            QCOMPARE(answerer.texts, QStringList{boxFor(outcome)});
            QCOMPARE(answerer.windowsWhileShown,
                     QStringList{QStringLiteral("author window hidden")});
        }
    }

    // A request that fails at once: keys still in the platform's queue when it began reach the
    // login field after the error box, not the box's modal loop, which would drop them; and a
    // close of the login window queued as well ends the program without any box.
    void inputQueuedBeforeAQuickFailureIsKept_data() {
        QTest::addColumn<bool>("closeLogin");
        QTest::newRow("typed text") << false;
        QTest::newRow("typed text, then the login window closed") << true;
    }
    void inputQueuedBeforeAQuickFailureIsKept() {
        QFETCH(bool, closeLogin);
        ScriptedServer server(
            {{readRequest(), send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")}});
        NotedBoxes boxes;
        Shell shell(Fixture::settingsFor(server), boxes, activateWithoutWindowManager);
        auto* login = shell.form1().findChild<QLineEdit*>(QStringLiteral("Edit1"));
        BoxAnswerer answerer([&] { return login->text(); });
        QString afterCommand;
        QTimer::singleShot(0, [&] {
            shell.showForm(FormId::Login);
            login->setFocus();
            shell.showForm(FormId::Account);
            pressKey(shell.form1().windowHandle(), Qt::Key_X, QStringLiteral("x"));
            pressKey(shell.form1().windowHandle(), Qt::Key_Y, QStringLiteral("y"));
            if (closeLogin)
                QWindowSystemInterface::handleCloseEvent<Async>(shell.form1().windowHandle());
            shell.form2().findChild<QPushButton*>(QStringLiteral("Button3"))->click();
            if (closeLogin)
                return; // the loop ends by itself
            QTRY_COMPARE_WITH_TIMEOUT(login->text(), QStringLiteral("xy"), 5000);
            afterCommand = login->text();
            shell.endProgram();
        });
        QCOMPARE(runLoop(), 0);
        if (closeLogin) {
            QCOMPARE(boxes.asked, QStringList());
        } else {
            QCOMPARE(answerer.texts, QStringList{QStringLiteral("HTTP/1.1 404 Not Found.")});
            QCOMPARE(answerer.windowsWhileShown, QStringList{QString()});
            QCOMPARE(afterCommand, QStringLiteral("xy"));
        }
    }
};

QTEST_MAIN(TestWaitInput)
#include "tst_waitinput.moc"
