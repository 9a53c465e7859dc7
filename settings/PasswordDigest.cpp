// MD5 through Qt's QCryptographicHash; the code page through the program's one crossing.
#include "PasswordDigest.h"

#include "CommandError.h"
#include "Cp1251.h"

#include <QCryptographicHash>

QString passwordDigestOf(const QString& password) {
    if (password.isEmpty())
        throw ECommandError(QStringLiteral("пароль пуст"));
    std::string bytes = cp1251::encode(password);
    if (cp1251::decode(bytes) != password) {
        std::fill(bytes.begin(), bytes.end(), '\0');
        throw ECommandError(
            QStringLiteral("в пароле есть знак, которого нет в кодировке Windows-1251"));
    }
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                 QCryptographicHash::Md5)
            .toHex());
    std::fill(bytes.begin(), bytes.end(), '\0');
    return digest;
}
