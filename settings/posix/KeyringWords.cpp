// The keyring in the words of Linux desktops: the Secret Service's keyring, one item per login
// under the service "kvilon-agent".
#include "KeyringWords.h"

#include "KeyringCalls.h"
#include "PasswordKeyring.h"

namespace settings {

// Supplies the Russian wording for the desktop keyring: its name in several grammatical forms, the
// description of an entry, and the messages for a late or busy keyring. The words are built once,
// on the first call, and later calls return the same object. The initialisers are positional, so
// their order must follow the fields of KeyringWords.
const KeyringWords& keyringWords() {
    static const KeyringWords words{
        QStringLiteral("связка ключей"),
        QStringLiteral("связка ключей рабочего стола"),
        QStringLiteral("связку ключей"),
        QStringLiteral("связки ключей"),
        QStringLiteral("в связке ключей"),
        QStringLiteral("в связке ключей рабочего стола"),
        QStringLiteral("из связки ключей рабочего стола"),
    };
    return words;
}

QString keyringEntry(const QString& login) {
    return QStringLiteral("служба %1, ключ %2").arg(kKeyringService, login);
}

QString keyringSourceEntry(const QString& login) {
    return QStringLiteral("служба %1, логин %2").arg(kKeyringService, login);
}

QString keyringLateMessage(std::chrono::milliseconds bound) {
    // The cast drops the fraction: 2500 ms is reported as 2.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
    return QStringLiteral("связка ключей рабочего стола не ответила за %1 с").arg(seconds);
}

QString keyringStillBusyMessage() {
    return QStringLiteral("связка ключей рабочего стола не ответила на прежний запрос");
}

} // namespace settings
