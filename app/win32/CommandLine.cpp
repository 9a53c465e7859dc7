// A window program started from a console window gets no standard streams of its own: each
// stream that the caller did not redirect is opened on the caller's console. Text goes to a
// console as UTF-16, so that Cyrillic shows whatever the console's code page; to a pipe or a file
// as UTF-8.
#include "CommandLine.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace {

bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void useCallersConsole() {
    const bool input = redirected(STD_INPUT_HANDLE);
    const bool output = redirected(STD_OUTPUT_HANDLE);
    const bool error = redirected(STD_ERROR_HANDLE);
    if ((input && output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!input)
        std::freopen("CONIN$", "r", stdin);
    if (!output)
        std::freopen("CONOUT$", "w", stdout);
    if (!error)
        std::freopen("CONOUT$", "w", stderr);
}

void writeText(std::FILE* stream, const QByteArray& utf8) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        std::fputs(utf8.constData(), stream);
        return;
    }
    // What the stream still holds goes first.
    std::fflush(stream);
    const QString text = QString::fromUtf8(utf8);
    const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        const auto piece = DWORD(std::min<qsizetype>(left, 8192));
        if (WriteConsoleW(handle, units, piece, &written, nullptr) == 0 || written == 0)
            return;
        units += written;
        left -= qsizetype(written);
    }
}
