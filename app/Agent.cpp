// Start-up and the start-up failure box.
#include "Agent.h"

#include "FullStop.h"
#include "KeyringDigest.h"
#include "PasswordKeyring.h"
#include "ProgramEnd.h"
#include "RussianQtTexts.h"
#include "Shell.h"
#include "TerminalOutput.h"
#include "WindowLook.h"
#include "Wipe.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

QString startupFailureText(const char* kind, const QString& message) {
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const auto address = quint32(reinterpret_cast<std::uintptr_t>(&runAgent));
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n%4\r\n")
        .arg(QString::fromLatin1(kind), module,
             QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper(),
             withStartupFullStop(message));
}

QIcon programIcon() {
    // The 32 x 32 picture of 16 colours where the screen is not scaled; on a scaled screen the
    // smoothly drawn sizes, from which the window manager picks.
    if (!screenNeedsScalableFont())
        return QIcon(QStringLiteral(":/icons/kvilon-agent.png"));
    QIcon icon;
    for (int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kvilon-agent-%1.png").arg(size), QSize(size, size));
    return icon;
}

int runAgent(QApplication& app, MessageBoxes& boxes, const settings::SettingsInput& input,
             const std::function<void(Shell&)>& onStarted, const WindowActivator& activate) {
    loadRussianQtTexts(app);
    Settings settings;
    try {
        // The keyring is not waited for here: the login window comes at once, and the digest is
        // read beside it, in time for the first feed request, which waits for it if need be.
        settings::SettingsInput withoutKeyring = input;
        withoutKeyring.keyring = nullptr;
        settings::SourcedSettings sourced = settings::readSettings(withoutKeyring);
        const core::WipedOnExit wipedDigest(sourced.settings.passwordDigest);
        for (const QString& note : sourced.notes)
            printError(note);
        settings = sourced.settings;
        if (input.keyring && !settings.accountLogin.isEmpty() &&
            sourced.passwordDigest.origin == settings::SettingOrigin::Default) {
            settings.keyringDigest = std::make_shared<KeyringDigest>(
                [keyring = input.keyring, login = settings.accountLogin]() -> QString {
                    QString note;
                    if (auto digest = settings::keyringDigest(*keyring, login, note))
                        return *digest;
                    throw ECommandError(note);
                },
                kKeyringWait, [](const QString& note) { printError(note); });
            settings.keyringDigest->startReading();
        }
    } catch (const settings::ESettingsError& failure) {
        printError(failure.message());
        prepareStartupFailureBox(app);
        boxes.startupFailure(startupFailureText("ESettingsError", failure.message()));
        return 1;
    }
    applyWindowLook(app);
    app.setWindowIcon(programIcon());

    Shell shell(settings, boxes, activate);
    if (onStarted)
        QMetaObject::invokeMethod(
            &app, [&] { onStarted(shell); }, Qt::QueuedConnection);
    const int code = shell.run();
    // A call given up because the user ended the program during its wait may still run on the
    // worker with the windows' HTTP clients, or the keyring's read on its thread: the process
    // ends here, the windows hidden but not destroyed, and the system closes the connection.
    return endAtOnceIfWorkRuns(code);
}
