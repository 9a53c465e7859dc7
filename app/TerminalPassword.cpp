// The password line and its digest, whatever the platform's terminal.
#include "TerminalPassword.h"

#include "CommandError.h"
#include "Cp1251.h"

#include <QCryptographicHash>

#include <cstdio>

QByteArray readPasswordLine(const QString& prompt) {
    QByteArray line;
    bool ended = false;
    {
        const std::shared_ptr<void> echoOff = promptWithEchoOff(prompt);
        for (;;) {
            const int c = std::fgetc(stdin);
            if (c == EOF) {
                ended = line.isEmpty();
                break;
            }
            if (c == '\n')
                break;
            line.append(char(c));
        }
    }
    if (ended)
        throw ECommandError(QStringLiteral("пароль не введён"));
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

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
