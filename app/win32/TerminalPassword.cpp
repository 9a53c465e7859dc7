// Windows console handling for the password prompt: the console's line input and echo off, as
// Windows' own password prompts have it, so that the line never enters the console's command
// history (Up, F7 and F8 would bring it back); the console mode restored by a console control
// handler when Ctrl-C, Ctrl-Break or closing the window ends the program. The typed keys are read
// one by one as UTF-16, Backspace taking back the last character, and the line is handed on as
// UTF-8 whatever the console's code page.
#include "TerminalPassword.h"

#include "TerminalOutput.h"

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
        // Ctrl-C stays a signal (processed input), so the handler above still sees it.
        echoIsOff = SetConsoleMode(console, (mode | ENABLE_PROCESSED_INPUT) &
                                                ~DWORD(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) != 0;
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

// The typed line as UTF-8, its line feed included, handed on a piece at a time and wiped once
// it is all handed on. A line past the limit is kept to one byte more than the limit, so that the
// reader refuses it as too long.
constexpr int kTypedUnitsLimit = int(kPasswordLineLimit) + 1;
wchar_t typed[kTypedUnitsLimit];
char pending[kTypedUnitsLimit * 3 + 1];
int pendingLength = 0;
int pendingAt = 0;

// Reads the keys up to Enter, with line input off: Backspace takes back the last character,
// Ctrl-Z alone ends the input. Returns 1 with the line in `pending`, 0 at the input's end, -1
// when it cannot be read.
int readConsoleLine(HANDLE console) {
    int length = 0;
    int pastLimit = 0; // characters typed past the limit and not taken back
    int outcome = -1;
    for (;;) {
        wchar_t unit = 0;
        DWORD got = 0;
        if (ReadConsoleW(console, &unit, 1, &got, nullptr) == 0)
            break;
        if (got == 0)
            continue;
        // Enter gives CR with line input off. A line feed before anything is typed is the rest
        // of the command line's CR LF, which the shell's line read left behind.
        if (unit == L'\n' && length == 0 && pastLimit == 0)
            continue;
        if (unit == L'\r' || unit == L'\n') {
            outcome = 1;
            break;
        }
        if (unit == L'\x1a' && length == 0 && pastLimit == 0) {
            outcome = 0;
            break;
        }
        if (unit == L'\b') {
            if (pastLimit > 0)
                --pastLimit;
            else if (length > 0)
                length -= length > 1 && IS_LOW_SURROGATE(typed[length - 1]) &&
                                  IS_HIGH_SURROGATE(typed[length - 2])
                              ? 2
                              : 1;
            continue;
        }
        if (length < kTypedUnitsLimit)
            typed[length++] = unit;
        else
            ++pastLimit;
    }
    if (outcome == 1) {
        // A lone surrogate becomes U+FFFD, which Windows-1251 refuses.
        pendingLength = length == 0
                            ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, typed, length, pending,
                                                  int(sizeof pending) - 1, nullptr, nullptr);
        if (length > 0 && pendingLength <= 0)
            outcome = -1;
        else
            pending[pendingLength++] = '\n';
        pendingAt = 0;
    }
    SecureZeroMemory(typed, sizeof typed);
    return outcome;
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
        const int got = readConsoleLine(input);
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
