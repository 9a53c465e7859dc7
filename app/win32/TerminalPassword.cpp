// Windows console handling for the password prompt: echo off through the console mode, restored
// by a console control handler when Ctrl-C, Ctrl-Break or closing the window ends the program;
// the typed line read as UTF-16 and handed on as UTF-8, whatever the console's code page.
#include "TerminalPassword.h"

#include "CommandLine.h"

#include <atomic>
#include <cstdio>
#include <io.h>
#include <memory>
#include <windows.h>

namespace {

// Standard input's handle: the C runtime's, which a window program opened on its caller's
// console (the process's standard handle stays empty there).
HANDLE inputHandle() {
    return reinterpret_cast<HANDLE>(_get_osfhandle(0));
}

bool isConsole(HANDLE handle, DWORD& mode) {
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// For the control handler, which runs on a thread of its own.
HANDLE echoConsole = nullptr;
DWORD echoSavedMode = 0;
std::atomic<bool> echoIsOff{false};

BOOL WINAPI restoreConsoleMode(DWORD) {
    if (echoIsOff.exchange(false))
        SetConsoleMode(echoConsole, echoSavedMode);
    return FALSE; // the next handler, finally the system's, ends the program
}

class EchoOff {
public:
    EchoOff(HANDLE console, DWORD mode) {
        echoConsole = console;
        echoSavedMode = mode;
        handler_ = SetConsoleCtrlHandler(restoreConsoleMode, TRUE) != 0;
        echoIsOff = SetConsoleMode(console, mode & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (echoIsOff.exchange(false)) {
            SetConsoleMode(echoConsole, echoSavedMode);
            writeText(stderr, "\n");
        }
        if (handler_)
            SetConsoleCtrlHandler(restoreConsoleMode, FALSE);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool handler_ = false;
};

// The UTF-8 bytes of the last character read from the console and not yet handed on.
char pending[8];
int pendingLength = 0;
int pendingAt = 0;

// Reads one character from the console into `pending`: 1 read, 0 at the input's end (Ctrl-Z),
// -1 when it cannot be read.
int readConsoleCharacter(HANDLE console) {
    wchar_t units[2] = {};
    DWORD got = 0;
    if (ReadConsoleW(console, units, 1, &got, nullptr) == 0)
        return -1;
    if (got == 0 || units[0] == L'\x1a')
        return 0;
    DWORD count = 1;
    if (IS_HIGH_SURROGATE(units[0]) && ReadConsoleW(console, units + 1, 1, &got, nullptr) != 0 &&
        got == 1)
        count = 2;
    // A lone surrogate becomes U+FFFD, which Windows-1251 refuses.
    pendingLength = WideCharToMultiByte(CP_UTF8, 0, units, int(count), pending, int(sizeof pending),
                                        nullptr, nullptr);
    pendingAt = 0;
    SecureZeroMemory(units, sizeof units);
    return pendingLength > 0 ? 1 : -1;
}

} // namespace

std::shared_ptr<void> promptWithEchoOff(const QString& prompt) {
    const HANDLE input = inputHandle();
    DWORD mode = 0;
    if (!isConsole(input, mode))
        return nullptr;
    writeText(stderr, forTerminal(prompt, true));
    return std::make_shared<EchoOff>(input, mode);
}

long readStandardInput(char* buffer, long size) {
    const HANDLE input = inputHandle();
    DWORD mode = 0;
    if (!isConsole(input, mode))
        return long(_read(0, buffer, unsigned(size)));
    if (size <= 0)
        return 0;
    if (pendingAt == pendingLength) {
        const int got = readConsoleCharacter(input);
        if (got <= 0)
            return got;
    }
    long given = 0;
    while (given < size && pendingAt < pendingLength)
        buffer[given++] = pending[pendingAt++];
    if (pendingAt == pendingLength)
        SecureZeroMemory(pending, sizeof pending);
    return given;
}

QString passwordLineText(const QByteArray& line) {
    return QString::fromUtf8(line);
}
