// The password's digest, whatever the platform reads the password with.
#include "TerminalPassword.h"

#include "CommandError.h"
#include "Cp1251.h"

#include <QCryptographicHash>

QString passwordDigest(const QByteArray& localText) {
    const QString password = QString::fromLocal8Bit(localText);
    if (password.isEmpty())
        throw ECommandError(QStringLiteral("пароль пуст"));
    const std::string bytes = cp1251::encode(password);
    if (cp1251::decode(bytes) != password)
        throw ECommandError(
            QStringLiteral("в пароле есть знак, которого нет в кодировке Windows-1251"));
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                 QCryptographicHash::Md5)
            .toHex());
}
