// kvilon-agent-setup: sets up the agent's account (login, addresses, password) in a window.
#include "AccountSetupDialog.h"
#include "PasswordKeyring.h"
#include "Placement.h"
#include "ProcessSecrets.h"
#include "RussianQtTexts.h"
#include "SessionBus.h"
#include "SetupOptions.h"
#include "ToolkitArguments.h"
#include "WindowFont.h"
#include "WindowLook.h"

#include <QApplication>
#include <QIcon>
#include <chrono>
#include <optional>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // The password and its digest pass through this process: no core file, no debugger.
    settings::makeProcessUndumpable();
    // The options need no display: they are answered before anything asks for one.
    const ArgumentKind arguments = classifyArguments(argc, argv, kSetupOptions);
    if (arguments == ArgumentKind::Options) {
        QCoreApplication app(argc, argv);
        return runSetupOptions(withoutToolkitArguments(app.arguments()));
    }
    // Without a display the toolkit would end the process with its own words and an abort.
    if (!environmentNamesDisplay() && arguments != ArgumentKind::ToolkitWithDisplay) {
        printSetupError(QStringLiteral("нет дисплея для окна (не заданы DISPLAY и "
                                       "WAYLAND_DISPLAY); без дисплея программу запускает "
                                       "xvfb-run -a kvilon-agent-setup"));
        return 1;
    }
    const settings::SettingsInput input = settings::SettingsInput::fromProcess(
        nullptr, settings::takeSecretVariable(settings::kPasswordVariable));
    // A session bus that takes the connection and never answers would hold the window back
    // (the toolkit's screen-reader bridge connects to it synchronously); the keyring then
    // reports itself unavailable instead.
    if (const std::optional<QString> busNote = settings::leaveSilentSessionBus(1s))
        printSetupError(*busNote);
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
    settings::DesktopKeyring brief(5s);
    settings::DesktopKeyring patient(30s);
    AccountSetupDialog dialog(input, brief, patient);
    // Wholly on the screen, title bar included, however small the screen or large the scale.
    centreForFirstShow(&dialog);
    dialog.show();
    return app.exec();
}
