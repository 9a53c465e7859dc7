// Start-up and the start-up failure box.
#include "Agent.h"

#include "FullStop.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdint>
#include <cstdlib>

QString startupFailureText(const char* kind, const QString& message) {
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const auto address = quint32(reinterpret_cast<std::uintptr_t>(&runAgent));
    const QString ending =
        (message.isEmpty() || message.endsWith(QLatin1Char('.'))) ? QString() : QStringLiteral(".");
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
        .arg(QString::fromLatin1(kind), module,
             QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper(), message, ending);
}

int runAgent(QApplication& app, MessageBoxes& boxes, const EnvironmentLookup& environment,
             const std::function<void(Shell&)>& onStarted) {
    Settings settings;
    try {
        settings = readSettings(environment);
    } catch (const ESettingsError& failure) {
        boxes.startupFailure(startupFailureText("ESettingsError", failure.message()));
        return 1;
    }
    applyWindowLook(app);
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/kvilon-agent.png")));

    Shell shell(settings, boxes);
    if (onStarted)
        QMetaObject::invokeMethod(&app, [&] { onStarted(shell); }, Qt::QueuedConnection);
    return shell.run();
}
