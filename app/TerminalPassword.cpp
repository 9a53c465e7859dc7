// The password line and its digest, whatever the platform's terminal.
#include "TerminalPassword.h"

#include "CommandError.h"
#include "PasswordDigest.h"
#include "Wipe.h"

// The loop only records how reading ended. The echo guard goes with the inner block, so the echo
// is back before the outcome becomes a result or an exception.
QByteArray readPasswordLine(const QString& prompt) {
    // The bytes go straight from the descriptor into this buffer, never through stdio's, and the
    // buffer is wiped before it goes.
    char buffer[kPasswordLineLimit];
    const core::WipedOnExit wipedBuffer(buffer);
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
            // Input that ends without a line feed still gives a line: "abc" is returned, and only
            // zero bytes count as no password.
            if (got == 0) {
                outcome = length == 0 ? Ended : Line;
                break;
            }
            if (c == '\n')
                break;
            // Tested after the line feed, so 4096 bytes and a line feed pass, while a 4097th byte
            // is refused before it could land past the buffer.
            if (length == kPasswordLineLimit) {
                outcome = TooLong;
                break;
            }
            buffer[length++] = c;
        }
    }
    if (outcome == Line && length > 0 && buffer[length - 1] == '\r')
        --length;
    switch (outcome) {
    case Line:
        return QByteArray(buffer, length);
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

QString passwordDigest(const QByteArray& line) {
    QString password = passwordLineText(line);
    // Declared after the text, the guard goes first, also when digesting throws.
    const core::WipedOnExit wipedPassword(password);
    return settings::passwordDigestOf(password);
}
