// The credential store as Windows names it in its Control Panel, "Диспетчер учётных данных",
// where the digest is the generic credential "kvilon-agent:LOGIN".
#include "KeyringWords.h"

#include "KeyringCalls.h"
#include "PasswordKeyring.h"

namespace settings {

const KeyringWords& keyringWords() {
    static const KeyringWords words{
        QStringLiteral("Диспетчер учётных данных"),
        QStringLiteral("Диспетчер учётных данных"),
        QStringLiteral("Диспетчер учётных данных"),
        QStringLiteral("Диспетчера учётных данных"),
        QStringLiteral("в Диспетчере учётных данных"),
        QStringLiteral("в Диспетчере учётных данных"),
        QStringLiteral("из Диспетчера учётных данных"),
    };
    return words;
}

QString keyringEntry(const QString& login) {
    return QStringLiteral("учётные данные %1:%2").arg(kKeyringService, login);
}

QString keyringSourceEntry(const QString& login) {
    return keyringEntry(login);
}

QString keyringLateMessage(std::chrono::milliseconds bound) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
    return QStringLiteral("Диспетчер учётных данных не ответил за %1 с").arg(seconds);
}

QString keyringStillBusyMessage() {
    return QStringLiteral("Диспетчер учётных данных не ответил на прежний запрос");
}

} // namespace settings
