// The password store named as the user's system names it, in the forms the messages need: the
// desktop keyring on Linux, Windows' own Credential Manager there.
#pragma once

#include <QString>

namespace settings {

struct KeyringWords {
    QString name;       // a setting's source: "password_md5 = задан  (…, служба …)"
    QString fullName;   // "… не ответила", "… недоступна"
    QString accusative; // "проверяю …"
    QString genitive;   // "сейчас: из …"
    QString inShort;    // "сейчас: сохранён …"
    QString in;         // "MD5 пароля сохранён …"
    QString from;       // "MD5 пароля удалён …"
};

const KeyringWords& keyringWords();

// The login's entry as the store shows it, for the parentheses after a message: with "ключ"
// (what was stored or removed) or with "логин" (where a setting came from).
QString keyringEntry(const QString& login);
QString keyringSourceEntry(const QString& login);

} // namespace settings
