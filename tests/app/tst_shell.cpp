// The application shell: the window set, show and close, program end, and failure reporting.
#include "Agent.h"
#include "CommandError.h"
#include "IdExceptions.h"
#include "KeyringDigest.h"
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowFrames.h"
#include "WindowLook.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The order of topLevelWidgets() is not defined. That does no harm here, as the callers compare
// the result with a list of one window or with an empty one; a test that expects several windows
// must not rely on the order.
QList<QWidget*> visibleWindows() {
    QList<QWidget*> visible;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            visible << window;
    return visible;
}

// Runs the shell's message loop; `script` runs inside it once the loop has started. A watchdog
// ends the loop if the script never does, so that a wrong test cannot hang.
int runLoop(Shell& shell, const std::function<void()>& script) {
    // A timer of zero fires once an event loop turns, so a script queued before run() is executed
    // inside it. The scripts capture locals by reference, which stay alive because runLoop does
    // not return before the loop has ended.
    QTimer::singleShot(0, script);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The code 99 differs from the 0 of a normal end, so a test that compares the code can tell
    // the two apart. The timer is a local and dies on return, so it cannot end the loop of a later
    // test.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    return shell.run();
}

} // namespace

// The tests declare the boxes before the shell, so the shell is destroyed first and never outlives
// the boxes it was handed. Scripts store what they see in locals, and the checks follow after the
// loop: QCOMPARE and QVERIFY leave the enclosing function on failure, which inside a script would
// be the lambda alone, skipping endProgram().
class TestShell : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every window made later is created under the
    // application's look.
    void initTestCase() { applyWindowLook(*qApp); }

    void startsWithOnlyTheLoginWindowVisible() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        // Both values are taken inside the loop, because no window is visible any more once the
        // program has ended.
        QList<QWidget*> seen;
        QWidget* focus = nullptr;
        const int code = runLoop(shell, [&] {
            seen = visibleWindows();
            focus = QApplication::focusWidget();
            shell.endProgram();
        });
        QCOMPARE(code, 0);
        // Comparing the whole list, not just looking for the login window in it, also fails if a
        // second window is visible.
        QCOMPARE(seen, (QList<QWidget*>{&shell.form1()}));
        QCOMPARE(focus, shell.form1().findChild<QWidget*>("Edit1"));
        // Captions and ids are paired by position. The login and account windows share one
        // caption, so a window cannot be identified by its title alone.
        const QStringList captions{"Kvilon агент (1.0)", "Kvilon агент (1.0)", "Автор", "Настройка",
                                   "Form5"};
        const FormId ids[] = {FormId::Login, FormId::Account, FormId::Author, FormId::Settings,
                              FormId::Addons};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(shell.form(ids[i])->windowTitle(), captions[i]);
    }

    void windowsAreNamedAsLaidOut() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        // The loop is never run here: the five windows must exist, with their names, as soon as
        // the shell is constructed.
        const FormId ids[] = {FormId::Login, FormId::Account, FormId::Author, FormId::Settings,
                              FormId::Addons};
        const QStringList names{"Form1", "Form2", "Form3", "Form4", "Form5"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(shell.form(ids[i])->objectName(), names[i]);
    }

    // Each sizeable window the shell makes, before it is shown, against its row of the frames
    // table (the login window is fixed in size only once shown; tst_unit1 checks it so).
    void windowsStandWhereTheyArePlaced_data() {
        // The form travels through the table as an int and is cast back to FormId in the test
        // body.
        QTest::addColumn<int>("form");
        QTest::newRow("account") << int(FormId::Account);
        QTest::newRow("author") << int(FormId::Author);
        QTest::newRow("settings") << int(FormId::Settings);
        QTest::newRow("add-ons") << int(FormId::Addons);
    }
    void windowsStandWhereTheyArePlaced() {
        QFETCH(int, form);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(FormId(form));
        checkFrame(*window);
        // A failed check inside checkFrame returns from that helper only, so the test has to ask
        // whether it failed and stop by itself.
        if (QTest::currentTestFailed())
            return;
        // Making and placing a window must not show it; that is left to showForm.
        QVERIFY(!window->isVisible());
    }

    void showingAVisibleWindowOnlyBringsItToTheFront() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        // The account window is asked for twice with another one in between, so at the second
        // request it is visible but no longer the latest shown.
        runLoop(shell, [&] {
            shell.showForm(FormId::Account);
            shell.showForm(FormId::Settings);
            shell.showForm(FormId::Account);
            shell.endProgram();
        });
        int accountWindows = 0;
        // topLevelWidgets() lists hidden windows too, so the count holds after the loop has ended.
        // The cast gives null for other classes, so each window adds 0 or 1; a second request that
        // built a new account window would make the sum 2.
        for (QWidget* window : QApplication::topLevelWidgets())
            accountWindows += qobject_cast<TForm2*>(window) != nullptr;
        QCOMPARE(accountWindows, 1);
    }

    // The four windows without a taskbar entry of their own: minimised, the command that shows
    // one brings it back to the state it had, on top and active.
    void showingAMinimisedWindowBringsItBack_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("maximised");
        // The first element spells out std::pair and thereby fixes the element type, FormId with
        // const char*, to which the bare braces after it convert. Four windows with two rows each
        // give eight rows.
        for (auto [id, name] : {std::pair{FormId::Account, "account"},
                                {FormId::Author, "author"},
                                {FormId::Settings, "settings"},
                                {FormId::Addons, "add-ons"}}) {
            QTest::addRow("%s", name) << int(id) << false;
            QTest::addRow("%s, maximised", name) << int(id) << true;
        }
    }
    void showingAMinimisedWindowBringsItBack() {
        QFETCH(int, form);
        QFETCH(bool, maximised);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(FormId(form));
        Qt::WindowStates before;
        Qt::WindowStates after;
        bool active = false;
        runLoop(shell, [&] {
            shell.showForm(FormId(form));
            if (maximised)
                window->showMaximized();
            // The minimised bit is added to the current state. Setting it alone would clear the
            // maximised bit, and there would be nothing left to bring back.
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
            before = window->windowState();
            shell.showForm(FormId(form));
            after = window->windowState();
            active = QApplication::activeWindow() == window;
            shell.endProgram();
        });
        // Proves that the window really was minimised before the second showForm; otherwise the
        // checks below could pass without testing anything.
        QVERIFY(before & Qt::WindowMinimized);
        QVERIFY(!(after & Qt::WindowMinimized));
        // Works both ways: a maximised window must come back maximised, and a normal one must not.
        QCOMPARE(bool(after & Qt::WindowMaximized), maximised);
        QVERIFY(active);
    }

    void closingAnotherWindowHidesItAndKeepsItsPlace() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        bool hidden = false;
        QSize sizeAfter;
        runLoop(shell, [&] {
            shell.showForm(FormId::Account);
            QWidget* account = shell.form(FormId::Account);
            // A size set by hand, so that finding it again after close and show means the window
            // was neither rebuilt nor reset.
            account->resize(400, 300);
            account->close();
            // The login window must still be visible, since closing the account window may not end
            // the program as closing the login window does.
            hidden = !account->isVisible() && shell.form1().isVisible();
            shell.showForm(FormId::Account);
            sizeAfter = account->size();
            shell.endProgram();
        });
        QVERIFY(hidden);
        QCOMPARE(sizeAfter, QSize(400, 300));
    }

    // Closing the main window, "Выход" on the login window and "Выход" on the account window
    // all end the loop with code 0, after the command itself has run to its end.
    void endingTheProgram_data() {
        // Holds either the word "close" or the object name of the control to use: N4 is a menu
        // action of the login window, Button4 a push button of the account window.
        QTest::addColumn<QString>("how");
        QTest::newRow("close button of the login window") << "close";
        QTest::newRow("Выход in the menu") << "N4";
        QTest::newRow("Выход on the account window") << "Button4";
    }
    void endingTheProgram() {
        QFETCH(QString, how);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        bool commandFinished = false;
        bool stillRunningAfterRequest = false;
        const int code = runLoop(shell, [&] {
            shell.showForm(FormId::Account);
            shell.showForm(FormId::Author);
            // The request is made from within a command, so the lines after it can show that the
            // command is not cut short.
            shell.runCommand([&] {
                if (how == "close")
                    shell.form1().close();
                else if (how == "N4")
                    shell.form1().findChild<QAction*>("N4")->trigger();
                else if (auto* button = shell.form2().findChild<QPushButton*>(how))
                    button->click();
                else
                    shell.endProgram();
                // Read directly after the request: even close() must leave the login window
                // visible until the command has returned.
                stillRunningAfterRequest = shell.form1().isVisible();
                commandFinished = true;
            });
        });
        // A 0 rather than 99 shows that the request ended the loop, not the watchdog.
        QCOMPARE(code, 0);
        QVERIFY(commandFinished);
        QVERIFY(stillRunningAfterRequest);
        // The login, account and author windows were all open, and ending the program must hide
        // each of them while the shell object still exists.
        QCOMPARE(visibleWindows(), QList<QWidget*>{});
    }

    // From the author window's button and from the settings window's "ок", the window
    // disappears; the author window's button also brings the login window to the front, active.
    void windowsThatCloseThemselves_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("loginActive");
        // Both buttons are called Button1; the name is unique only within its window, so the test
        // searches from the form given in the row.
        QTest::newRow("Вернуться на главную") << int(FormId::Author) << "Button1" << true;
        QTest::newRow("ок") << int(FormId::Settings) << "Button1" << false;
    }
    void windowsThatCloseThemselves() {
        QFETCH(int, form);
        QFETCH(QString, button);
        QFETCH(bool, loginActive);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        bool hidden = false;
        bool loginVisible = false;
        QWidget* active = nullptr;
        runLoop(shell, [&] {
            // With the account window open as well, the login window has a rival for activation
            // when the author window goes away.
            shell.showForm(FormId::Account);
            shell.showForm(FormId(form));
            // click() runs the connected handlers before it returns, so the result can be read on
            // the next lines.
            shell.form(FormId(form))->findChild<QPushButton*>(button)->click();
            hidden = !shell.form(FormId(form))->isVisible();
            loginVisible = shell.form1().isVisible();
            active = QApplication::activeWindow();
            shell.endProgram();
        });
        QVERIFY(hidden);
        QVERIFY(loginVisible);
        // For the settings window nothing is claimed about which window becomes active.
        if (loginActive)
            QCOMPARE(active, &shell.form1());
        QVERIFY(boxes.errors.isEmpty());
    }

    void failureShowsTheErrorBoxAndTheProgramGoesOn() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        bool nextCommandRan = false;
        QWidget* activeAfter = nullptr;
        QWidget* focusAfter = nullptr;
        QLineEdit* password = shell.form1().findChild<QLineEdit*>("Edit2");
        // While the box is up, something else becomes active; closing it gives activation back.
        boxes.whileShown = [&] { shell.showForm(FormId::Settings); };
        runLoop(shell, [&] {
            // The focus starts in Edit1, so finding it in Edit2 after the box means it was given
            // back, not merely set to the default.
            password->setFocus();
            // The exception must stop at runCommand; if it passed through, the rest of the script,
            // including endProgram(), would not run.
            shell.runCommand(
                [] { throw web::EIdHTTPProtocolException("HTTP/1.1 404 Not Found", 404, "gone"); });
            activeAfter = QApplication::activeWindow();
            focusAfter = QApplication::focusWidget();
            shell.runCommand([&] { nextCommandRan = true; });
            shell.endProgram();
        });
        // The box shows the exception's message with a full stop added, and nothing of the third
        // argument, "gone".
        QCOMPARE(boxes.errors, QStringList{"HTTP/1.1 404 Not Found."});
        QCOMPARE(boxes.titles, QStringList{"Kvilon агент (1.0)"});
        QVERIFY(nextCommandRan);
        QCOMPARE(activeAfter, &shell.form1());
        QCOMPARE(focusAfter, password);
    }

    // Every activation goes through the activator the shell was given: the shown windows in
    // order, and after a box the window that was active before it.
    void windowsAreActivatedThroughTheGivenActivator() {
        RecordingBoxes boxes;
        QList<QWidget*> activated;
        // Records the window first and then really activates it, so that Qt's active window is the
        // one the shell has to return to after the box.
        Shell shell(Settings{}, boxes, [&](QWidget& window) {
            activated << &window;
            activateWithoutWindowManager(window);
        });
        boxes.whileShown = [&] { shell.showForm(FormId::Author); };
        runLoop(shell, [&] {
            shell.showForm(FormId::Settings);
            shell.simpleMessage(QStringLiteral("text"));
            shell.endProgram();
        });
        // Login comes from the start of the loop, Settings from the script, Author from the hook
        // while the box is up, and the second Settings from the return after the box. An extra or
        // missing activation changes the list.
        QCOMPARE(activated,
                 (QList<QWidget*>{&shell.form1(), shell.form(FormId::Settings),
                                  shell.form(FormId::Author), shell.form(FormId::Settings)}));
    }

    void failureKinds_data() {
        // The number picks the exception thrown in the test body; the empty list of kind 2 means
        // that no box appears at all.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("socket error, two lines")
            << 0 << QStringList{"Socket Error # 10061\r\nConnection refused."};
        QTest::newRow("program's own message") << 1 << QStringList{"Нет адреса."};
        QTest::newRow("silent kind") << 2 << QStringList{};
        QTest::newRow("single-byte text is Windows-1251") << 3 << QStringList{"Ошибка."};
    }
    void failureKinds() {
        QFETCH(int, kind);
        QFETCH(QStringList, errors);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        // No loop is running here, so failure reporting must work without one. Texts without a
        // final stop get one, while "Connection refused." keeps its single stop and its line break
        // stays as it is.
        shell.runCommand([kind] {
            switch (kind) {
            case 0:
                throw web::EIdSocketError(10061, "Socket Error # 10061\r\nConnection refused.");
            case 1:
                throw ECommandError(QStringLiteral("Нет адреса"));
            case 2:
                throw EAbort();
            default:
                throw web::EIdException("\xCE\xF8\xE8\xE1\xEA\xE0");
            }
        });
        QCOMPARE(boxes.errors, errors);
    }

    // A server that echoes the request line puts the feed address, digest and all, into its
    // status line; the box shows stars in its place, whether the settings or the keyring gave it.
    void failureMessageNeverShowsTheDigest_data() {
        QTest::addColumn<bool>("fromKeyring");
        QTest::newRow("digest from the settings") << false;
        QTest::newRow("digest from the keyring") << true;
    }
    void failureMessageNeverShowsTheDigest() {
        QFETCH(bool, fromKeyring);
        // All lower case, while the message below carries the first sixteen digits in upper case,
        // so the match has to ignore case.
        const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");
        Settings settings;
        if (fromKeyring) {
            settings.keyringDigest = std::make_shared<KeyringDigest>(
                [digest] { return digest; }, std::chrono::seconds(5), nullptr);
            // Reads the digest through the settings before the failure, which also confirms that
            // the keyring source yields the same value as the plain setting.
            QCOMPARE(feedDigest(settings), digest);
        } else {
            settings.passwordDigest = digest;
        }
        RecordingBoxes boxes;
        Shell shell(settings, boxes, activateWithoutWindowManager);
        // The login in this request contains " HTTP/1.0" itself. A search that took the address to
        // end there would miss the digest that follows it.
        shell.runCommand([] {
            throw web::EIdHTTPProtocolException("HTTP/1.0 400 Bad request syntax ('GET /agent.php?"
                                                "cf=main&blogin=me HTTP/1.0&bpass=0123456789ABCDEF"
                                                "0123456789abcdef&rnd=121 HTTP/1.1')",
                                                400, "");
        });
        // Only the value turns into eight stars; the parameter name and the text around it stay.
        // The message ends in a bracket and gets no full stop.
        QCOMPARE(boxes.errors, QStringList{QStringLiteral(
                                   "HTTP/1.0 400 Bad request syntax ('GET /agent.php?cf=main&"
                                   "blogin=me HTTP/1.0&bpass=********&rnd=121 HTTP/1.1')")});
        QCOMPARE(withoutDigest(QStringLiteral("no digest here"), settings),
                 QStringLiteral("no digest here"));
        // Settings in which no digest was set must leave the text alone too.
        QCOMPARE(withoutDigest(QStringLiteral("x"), Settings{}), QStringLiteral("x"));
    }

    void badSettingEndsStartUpWithTheFailureBox() {
        RecordingBoxes boxes;
        bool started = false;
        settings::SettingsInput input;
        // The environment is passed in as a function, so the test need not change the variables of
        // its own process.
        input.environment = [](const char* name) -> std::optional<QString> {
            // The value has the right length of 32, but its last character is not a hexadecimal
            // digit.
            if (qstrcmp(name, "KVILON_PASSWORD_MD5") == 0)
                return QStringLiteral("0123456789ABCDEF0123456789abcdeX");
            return std::nullopt;
        };
        // The callback would receive the running shell, so the flag staying false shows that
        // start-up stopped before that point.
        const int code = runAgent(
            *qApp, boxes, input, [&](Shell&) { started = true; }, activateWithoutWindowManager);
        QCOMPARE(code, 1);
        QVERIFY(!started);
        QCOMPARE(boxes.startupFailures.size(), 1);
        const QString text = boxes.startupFailures.front();
        // The executable's file name: "tst_shell", or "tst_shell.exe" on Windows.
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY2(text.startsWith("Exception ESettingsError in module " + module + " at "),
                 qPrintable(text));
        // The address varies from run to run, so only its form is checked: eight upper-case
        // hexadecimal digits and a stop, then a new line that starts with the name of the bad
        // variable.
        QVERIFY2(text.contains(QRegularExpression("at [0-9A-F]{8}\\.\r\nKVILON_PASSWORD_MD5: ")),
                 qPrintable(text));
        QVERIFY(text.endsWith(".\r\n"));
        // The message names the variable but must not quote its value. Searching for the first
        // sixteen digits also finds a value that was shortened after them.
        QVERIFY(!text.contains("0123456789ABCDEF", Qt::CaseInsensitive));
        QCOMPARE(visibleWindows(), QList<QWidget*>{});
    }

    void goodSettingsStartTheProgram() {
        RecordingBoxes boxes;
        bool loginVisible = false;
        // No watchdog guards this loop, so the callback has to call endProgram() itself for
        // runAgent to return.
        const int code = runAgent(
            *qApp, boxes, settings::SettingsInput{},
            [&](Shell& shell) {
                loginVisible = shell.form1().isVisible();
                shell.endProgram();
            },
            activateWithoutWindowManager);
        QCOMPARE(code, 0);
        QVERIFY(loginVisible);
        QVERIFY(boxes.startupFailures.isEmpty());
    }

    // The real boxes: answered from a timer, as a user would, with a second timer that closes
    // any box left open so that a wrong test cannot hang.
    void realBoxes_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("key");
        QTest::newRow("simple, Enter") << false << int(Qt::Key_Return);
        QTest::newRow("simple, Escape") << false << int(Qt::Key_Escape);
        QTest::newRow("error, Enter") << true << int(Qt::Key_Return);
    }
    void realBoxes() {
        QFETCH(bool, error);
        QFETCH(int, key);
        QtMessageBoxes boxes;
        QString text;
        QString title;
        // Not a value of QMessageBox::Icon, so the comparison below fails if the timer never found
        // a box; 0 would pass for NoIcon.
        int icon = -1;
        int buttons = 0;
        QString iconName;
        bool backFromMinimised = false;
        // The call that shows the box blocks until it is answered, so the timers must be set
        // beforehand; they fire in the event loop of the box.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = int(box->buttons().size());
            // This is the object name Qt itself gives the icon's label. Without such a label the
            // name stays empty, which matters only for the error box.
            if (auto* picture = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
                iconName = picture->accessibleName();
            // Minimised, the box comes back by itself before the user answers it.
            box->showMinimized();
            // The pointer is captured by value because the outer lambda has returned by the time
            // this one runs. The test's own locals are still alive, as the test is waiting in the
            // box.
            QTimer::singleShot(50, [&, box] {
                // Compares addresses before using the pointer, since the box may have been closed
                // in the meantime.
                if (QApplication::activeModalWidget() != box)
                    return;
                backFromMinimised = !box->isMinimized();
                // Escape can answer the box as well as Enter, because QMessageBox treats a single
                // button as its escape button.
                QTest::keyClick(box, Qt::Key(key));
            });
        });
        QTimer::singleShot(5000, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        if (error)
            boxes.error(kApplicationTitle, QStringLiteral("Текст"));
        else
            boxes.simple(kApplicationTitle, QStringLiteral("Текст"));
        QCOMPARE(text, QStringLiteral("Текст"));
        QCOMPARE(title, kApplicationTitle);
        QCOMPARE(icon, error ? int(QMessageBox::Critical) : int(QMessageBox::NoIcon));
        QCOMPARE(buttons, 1);
        if (error)
            QCOMPARE(iconName, QStringLiteral("Ошибка"));
        QVERIFY(backFromMinimised);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
