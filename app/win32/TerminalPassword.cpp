// Windows console handling for the password prompt: echo off through the console mode.
#include "TerminalPassword.h"

#include "CommandLine.h"

#include <io.h>

#include <cstdio>
#include <memory>
#include <windows.h>

namespace {

class EchoOff {
public:
    explicit EchoOff(HANDLE console) : console_(console) {
        if (GetConsoleMode(console_, &saved_))
            active_ = SetConsoleMode(console_, saved_ & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (active_) {
            SetConsoleMode(console_, saved_);
            std::fputs("\n", stderr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE console_;
    DWORD saved_ = 0;
    bool active_ = false;
};

} // namespace

std::shared_ptr<void> promptWithEchoOff(const QString& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == INVALID_HANDLE_VALUE || input == nullptr || GetConsoleMode(input, &mode) == 0)
        return nullptr;
    std::fputs(forTerminal(prompt, true).constData(), stderr);
    std::fflush(stderr);
    return std::make_shared<EchoOff>(input);
}

long readStandardInput(char* buffer, long size) {
    return long(_read(0, buffer, unsigned(size)));
}
