// Terminal output on every platform; the stream writes and the console are in posix/ and win32/.
#include "TerminalOutput.h"

#include "TerminalText.h"

#include <cerrno>
#include <cstring>
#include <string_view>

// The length goes along with the pointer, so a NUL inside the text reaches the escaping instead of
// ending the text there.
QByteArray forTerminal(const QString& text, bool oneLine) {
    const QByteArray utf8 = text.toUtf8();
    const std::string shown = web::terminal::escaped(
        std::string_view(utf8.constData(), size_t(utf8.size())), web::terminal::Encoding::Utf8,
        oneLine ? web::terminal::LineBreaks::Escaped : web::terminal::LineBreaks::Lf);
    return QByteArray::fromStdString(shown);
}

void printText(std::FILE* stream, const QString& text) {
    writeText(stream, forTerminal(text, false));
}

void printErrorLine(const QString& program, const QString& text) {
    // The line feed is added after the escaping, which with oneLine set would have turned it into
    // an escape too.
    writeText(stderr, forTerminal(program + QStringLiteral(": ") + text, true) + '\n');
}

void printError(const QString& text) {
    printErrorLine(QStringLiteral("kvilon-agent"), text);
}

int withStandardOutputChecked(int code, void (*printError)(const QString& text)) {
    // The flush reports a failure in what was still buffered, ferror one from an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        // Kept before the message is built, as the calls that build it may change errno.
        const int error = errno;
        printError(QStringLiteral("не удалось записать стандартный вывод: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(error))));
        return 1;
    }
    return code;
}
