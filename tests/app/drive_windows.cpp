// Starts the agent as main() does, with the settings of the environment (the digest included), and
// runs the commands that open its windows as a script asks on standard input, one line each, so
// that a test can minimise a window through the window manager and then use the command that shows
// it:
//   open account|author|settings|addons   the command of the window that opens it
//   state login|account|author|settings|addons  nothing: only the answer
//   error                                  a command that fails: the error box
//   feed                                   the account window's "XML" command
// After each line it prints the X window id (0 where there is none) and the window's state, or
// the memo's last line after "feed", then "done". It prints "ready" once the login window is up.
//   drive_windows
#include "Agent.h"
#include "CommandError.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

QString stateOf(QWidget* window) {
    QStringList words;
    words << (window->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"));
    if (window->isMinimized())
        words << QStringLiteral("minimised");
    if (window->windowHandle() && window->windowHandle()->isExposed())
        words << QStringLiteral("exposed");
    if (window->isActiveWindow())
        words << QStringLiteral("active");
    return words.join(QLatin1Char(' '));
}

QString idOf(QWidget* window) {
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    if (button)
        button->click();
}

void trigger(QWidget* window, const char* name) {
    if (auto* action = window->findChild<QAction*>(QString::fromLatin1(name)))
        action->trigger();
    else if (auto* menu = window->findChild<QMenu*>(QString::fromLatin1(name)))
        menu->menuAction()->trigger();
}

void answer(Shell& shell, const QString& line) {
    QWidget* login = shell.form(FormId::Login);
    FormId shown = FormId::Login;
    if (line == QLatin1String("open account")) {
        click(login, "Button1");
        shown = FormId::Account;
    } else if (line == QLatin1String("open settings")) {
        trigger(login, "N2");
        shown = FormId::Settings;
    } else if (line == QLatin1String("open author")) {
        trigger(login, "N6");
        shown = FormId::Author;
    } else if (line == QLatin1String("open addons")) {
        trigger(login, "N7");
        shown = FormId::Addons;
    } else if (line.startsWith(QLatin1String("state "))) {
        const QString name = line.mid(6);
        for (auto [id, word] : {std::pair{FormId::Account, "account"},
                                {FormId::Author, "author"},
                                {FormId::Settings, "settings"},
                                {FormId::Addons, "addons"}})
            if (name == QLatin1String(word))
                shown = id;
    } else if (line == QLatin1String("error")) {
        // Printed first: the box's own loop runs until the script closes it.
        say(QStringLiteral("done"));
        shell.runCommand([] { throw ECommandError(QStringLiteral("Проверка окна ошибки")); });
        return;
    } else if (line == QLatin1String("feed")) {
        click(shell.form(FormId::Account), "Button3");
        const auto* memo = shell.form(FormId::Account)->findChild<QPlainTextEdit*>("Memo1");
        const QString text = memo ? memo->toPlainText().trimmed() : QString();
        say(QStringLiteral("memo ") + text.section(QLatin1Char('\n'), -1).trimmed());
        say(QStringLiteral("done"));
        return;
    }
    QWidget* window = shell.form(shown);
    say(QStringLiteral("id %1 %2").arg(idOf(window), stateOf(window)));
    say(QStringLiteral("done"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtMessageBoxes boxes;
    // A test's digest, as the agent's main() takes it out of the environment.
    std::optional<QString> passwordDigest;
    if (qEnvironmentVariableIsSet("KVILON_PASSWORD_MD5"))
        passwordDigest = qEnvironmentVariable("KVILON_PASSWORD_MD5");
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    return runAgent(app, boxes, settings::SettingsInput::fromProcess(nullptr, passwordDigest),
                    [&](Shell& shell) {
                        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
                            char buffer[256];
                            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
                            if (got <= 0) {
                                input.setEnabled(false);
                                QCoreApplication::exit(0);
                                return;
                            }
                            pending.append(buffer, got);
                            for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                                pending.remove(0, end + 1);
                                answer(shell, line);
                            }
                        });
                        // Once the window manager has mapped it.
                        QTimer::singleShot(500, [&shell] {
                            say(QStringLiteral("ready %1").arg(idOf(shell.form(FormId::Login))));
                        });
                    });
}
