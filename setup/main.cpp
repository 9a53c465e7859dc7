// kvilon-agent-setup: sets up the agent's account (login, addresses, password) in a window.
#include "AccountSetupDialog.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"
#include "RussianQtTexts.h"
#include "WindowFont.h"
#include "WindowLook.h"

#include <QApplication>
#include <QIcon>
#include <chrono>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // The password and its digest pass through this process: no core file, no debugger.
    makeProcessUndumpable();
    const SettingsInput input =
        SettingsInput::fromProcess(nullptr, takeSecretVariable(kPasswordVariable));
    chooseFontEngine();
    QApplication app(argc, argv);
    loadRussianQtTexts(app);
    applyWindowLook(app);
    QIcon icon;
    for (int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kvilon-agent-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    // Telling whether a password is stored asks as briefly as the agent's start-up; storing it
    // may wait for the user to answer the keyring's unlock prompt, as --set-password does.
    DesktopKeyring brief(5s);
    DesktopKeyring patient(30s);
    AccountSetupDialog dialog(input, brief, patient);
    dialog.show();
    return app.exec();
}
