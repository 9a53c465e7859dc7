// Starts the agent as main() does and opens all five windows and the simple message box through
// the real shell, for the taskbar test and for looking at the windows. The account window is
// closed and shown again on the way, as a window manager may forget a hidden window's state.
// Prints "ready" on standard output once the box is up; ends by itself after the given number of
// seconds (default 30).
//   all_windows [SECONDS]
#include "Agent.h"
#include "Shell.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    QtMessageBoxes boxes;
    const settings::SettingsInput noEnvironment; // no file, no variables, no keyring
    return runAgent(app, boxes, noEnvironment, [](Shell& shell) {
        for (FormId id :
             {FormId::Account, FormId::Author, FormId::Settings, FormId::Addons, FormId::Login})
            shell.showForm(id);
        QTimer::singleShot(300, [&shell] { shell.closeForm(shell.form(FormId::Account)); });
        QTimer::singleShot(600, [&shell] {
            shell.showForm(FormId::Account);
            QTimer::singleShot(300, [] {
                std::puts("ready");
                std::fflush(stdout);
            });
            shell.simpleMessage(QStringLiteral("Соединение с интернетом отсутствует"));
        });
    });
}
