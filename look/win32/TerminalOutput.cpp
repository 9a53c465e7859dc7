// A window program started from a console window gets no standard streams of its own: each
// stream that the caller did not redirect is opened on the caller's console. Text goes to a
// console as UTF-16, so that Cyrillic shows whatever the console's code page. Text redirected to
// a file or a pipe from a console (cmd, PowerShell) goes in that console's code page, the one
// cmd's own type, find and more read it in (866 on a Russian system); only where no console is
// involved at all does it go as UTF-8.
#include "TerminalOutput.h"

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

// A console program started by a program without one (a window program, a service) gets a
// console of its own that nobody looks at; one started from cmd or PowerShell shares theirs.
bool consoleIsShared() {
    DWORD processes[2] = {};
    return GetConsoleProcessList(processes, 2) >= 2;
}

UINT redirectedCodePage() {
    if (!consoleIsShared())
        return CP_UTF8;
    const UINT codePage = GetConsoleOutputCP();
    return codePage != 0 ? codePage : CP_UTF8;
}

QByteArray inCodePage(const QString& text, UINT codePage) {
    if (codePage == CP_UTF8 || text.isEmpty())
        return text.toUtf8();
    const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
    // Characters the code page lacks take its nearest or its default character ("—" as "-").
    const int size =
        WideCharToMultiByte(codePage, 0, units, int(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return text.toUtf8();
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(codePage, 0, units, int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

QByteArray redirectedText(const QByteArray& utf8) {
    return inCodePage(QString::fromUtf8(utf8), redirectedCodePage());
}

} // namespace

void useCallersConsole() {
    const bool input = redirected(STD_INPUT_HANDLE);
    const bool output = redirected(STD_OUTPUT_HANDLE);
    const bool error = redirected(STD_ERROR_HANDLE);
    // Attached even when every stream is redirected: the console's code page is the one the
    // redirected text must be in. A console program has its console already and stays on it.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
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
        std::fputs(redirectedText(utf8).constData(), stream);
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
