// startup-agent: the agent's real start-up (settings, look, the shell with its five windows, the
// login window shown), ended at the login window's first expose; the shell then destroys the
// windows as at a normal end.
//
//   startup-agent            start up and quit
//   startup-agent --count    print the number of widgets in each of the five windows, for the
//                            reference program to build as many
#include "Agent.h"
#include "MessageBoxes.h"
#include "QuitAtFirstExpose.h"
#include "Shell.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtMessageBoxes boxes;
    const settings::SettingsInput noEnvironment; // no file, no variables, no keyring
    if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
        return runAgent(app, boxes, noEnvironment, [](Shell& shell) {
            for (FormId id :
                 {FormId::Login, FormId::Account, FormId::Author, FormId::Settings, FormId::Addons})
                std::printf("%lld ", static_cast<long long>(
                                         shell.form(id)->findChildren<QWidget*>().size()));
            std::printf("\n");
            QCoreApplication::exit(0);
        });
    }
    QuitAtFirstExpose quitter;
    app.installEventFilter(&quitter);
    return runAgent(app, boxes, noEnvironment);
}
