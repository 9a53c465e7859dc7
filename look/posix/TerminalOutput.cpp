// Terminal output on POSIX systems: the program's standard streams already are the caller's
// terminal, and the terminal takes UTF-8.
#include "TerminalOutput.h"

void useCallersConsole() {}

void writeText(std::FILE* stream, const QByteArray& utf8) {
    std::fputs(utf8.constData(), stream);
}
