// kvilon-agent-setup: sets up the agent's account (login, addresses, password) in a window.
#include "AccountSetupDialog.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"
#include "RussianQtTexts.h"
#include "SessionBus.h"
#include "SetupOptions.h"
#include "TerminalText.h"
#include "ToolkitArguments.h"
#include "WindowFont.h"
#include "WindowLook.h"

#include <QApplication>
#include <QIcon>
#include <chrono>
#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // The password and its digest pass through this process: no core file, no debugger.
    settings::makeProcessUndumpable();
    // The options need no display: they are answered before anything asks for one.
    if (classifyArguments(argc, argv, kSetupOptions) == ArgumentKind::Options) {
        QCoreApplication app(argc, argv);
        return runSetupOptions(withoutToolkitArguments(app.arguments()));
    }
    const settings::SettingsInput input = settings::SettingsInput::fromProcess(
        nullptr, settings::takeSecretVariable(settings::kPasswordVariable));
    // A session bus that takes the connection and never answers would hold the window back
    // (the toolkit's screen-reader bridge connects to it synchronously); the keyring then
    // reports itself unavailable instead.
    if (const std::optional<QString> busNote = settings::leaveSilentSessionBus(1s))
        std::fputs(web::terminal::escaped(
                       (QStringLiteral("kvilon-agent-setup: ") + *busNote).toStdString(),
                       web::terminal::Encoding::Utf8)
                       .append("\n")
                       .c_str(),
                   stderr);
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
    dialog.show();
    return app.exec();
}
