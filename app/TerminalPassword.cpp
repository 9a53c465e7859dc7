// The password line and its digest, whatever the platform's terminal.
#include "TerminalPassword.h"

#include "CommandError.h"
#include "Cp1251.h"
#include "Wipe.h"

#include <QCryptographicHash>

QByteArray readPasswordLine(const QString& prompt) {
    // The bytes go straight from the descriptor into this buffer, never through stdio's, and the
    // buffer is wiped before it goes.
    char buffer[kPasswordLineLimit];
    qsizetype length = 0;
    enum { Line, Ended, TooLong, Failed } outcome = Line;
    {
        const std::shared_ptr<void> echoOff = promptWithEchoOff(prompt);
        for (;;) {
            char c = 0;
            const long got = readStandardInput(&c, 1);
            if (got < 0) {
                outcome = Failed;
                break;
            }
            if (got == 0) {
                outcome = length == 0 ? Ended : Line;
                break;
            }
            if (c == '\n')
                break;
            if (length == kPasswordLineLimit) {
                outcome = TooLong;
                break;
            }
            buffer[length++] = c;
        }
    }
    if (outcome == Line && length > 0 && buffer[length - 1] == '\r')
        --length;
    QByteArray line = outcome == Line ? QByteArray(buffer, length) : QByteArray();
    wipeBytes(buffer, sizeof buffer);
    switch (outcome) {
    case Line:
        return line;
    case Ended:
        throw ECommandError(QStringLiteral("пароль не введён"));
    case TooLong:
        throw ECommandError(
            QStringLiteral("строка пароля длиннее %1 байт").arg(kPasswordLineLimit));
    case Failed:
        break;
    }
    throw ECommandError(QStringLiteral("не удалось прочитать пароль со стандартного ввода"));
}

QString passwordDigest(const QByteArray& localText) {
    QString password = QString::fromLocal8Bit(localText);
    if (password.isEmpty())
        throw ECommandError(QStringLiteral("пароль пуст"));
    std::string bytes = cp1251::encode(password);
    QString roundTrip = cp1251::decode(bytes);
    const bool fits = roundTrip == password;
    wipe(roundTrip);
    wipe(password);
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
