// The credential store as Windows names it in its Control Panel, "Диспетчер учётных данных",
// where the digest is the generic credential "kvilon-agent:LOGIN".
#include "KeyringWords.h"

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

} // namespace settings
