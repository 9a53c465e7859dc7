// MD5 through Qt's QCryptographicHash; the code page through the program's one crossing. Every
// copy of the password and of the digest made on the way is wiped before it goes.
#include "PasswordDigest.h"

#include "CommandError.h"
#include "Cp1251.h"
#include "Wipe.h"

#include <QCryptographicHash>

namespace settings {

QString passwordDigestOf(const QString& password) {
    if (password.isEmpty())
        throw ECommandError(QStringLiteral("пароль пуст"));
    std::string bytes = text::cp1251::encode(password);
    const core::WipedOnExit wipedBytes(bytes);
    {
        QString roundTrip = text::cp1251::decode(bytes);
        const core::WipedOnExit wipedRoundTrip(roundTrip);
        if (roundTrip != password)
            throw ECommandError(
                QStringLiteral("в пароле есть знак, которого нет в кодировке Windows-1251"));
    }
    QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Md5);
    const core::WipedOnExit wipedHash(hash);
    QByteArray hex = hash.toHex();
    const core::WipedOnExit wipedHex(hex);
    return QString::fromLatin1(hex);
}

} // namespace settings
