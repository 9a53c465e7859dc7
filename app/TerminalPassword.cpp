// The password line and its digest, whatever the platform's terminal.
#include "TerminalPassword.h"

#include "CommandError.h"
#include "PasswordDigest.h"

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
    return passwordDigestOf(QString::fromLocal8Bit(localText));
}
