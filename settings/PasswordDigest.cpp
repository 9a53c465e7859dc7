// MD5 through Qt's QCryptographicHash; the code page through the program's one crossing. Every
// copy of the password and of the digest made on the way is wiped before it goes.
#include "PasswordDigest.h"

#include "CommandError.h"
#include "Cp1251.h"
#include "Wipe.h"

#include <QCryptographicHash>

QString passwordDigestOf(const QString& password) {
    if (password.isEmpty())
        throw ECommandError(QStringLiteral("пароль пуст"));
    std::string bytes = cp1251::encode(password);
    QString roundTrip = cp1251::decode(bytes);
    const bool fits = roundTrip == password;
    wipe(roundTrip);
    if (!fits) {
        wipe(bytes);
        throw ECommandError(
            QStringLiteral("в пароле есть знак, которого нет в кодировке Windows-1251"));
    }
    QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Md5);
    wipe(bytes);
    QByteArray hex = hash.toHex();
    wipe(hash);
    QString digest = QString::fromLatin1(hex);
    wipe(hex);
    return digest;
}
