// kvilon-agent: the desktop agent of the Kvilon mail service.
#include "Agent.h"
#include "CommandLine.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"
#include "WindowFont.h"

#include <QApplication>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // Before anything reads the password digest: no core file and no debugger may see it.
    makeProcessUndumpable();
    if (argc > 1) {
        useCallersConsole();
        QCoreApplication app(argc, argv);
        // Storing and removing may wait for the user to answer the keyring's unlock prompt;
        // showing the settings asks as briefly as start-up does.
        DesktopKeyring patient(30s);
        DesktopKeyring brief(5s);
        return runCommandLine(app.arguments(), SettingsInput::fromProcess(&brief), patient);
    }
    if (!hasDisplay()) {
        std::fputs("kvilon-agent: no display to show windows on (DISPLAY and WAYLAND_DISPLAY are "
                   "unset); to run it without one: xvfb-run -a kvilon-agent\n",
                   stderr);
        return 1;
    }
    chooseFontEngine();
    QApplication app(argc, argv);
    QtMessageBoxes boxes;
    DesktopKeyring keyring(5s);
    return runAgent(app, boxes, SettingsInput::fromProcess(&keyring));
}
