// Windows console handling for the password prompt: echo off through the console mode.
#include "TerminalPassword.h"

#include "CommandError.h"

#include <cstdio>
#include <optional>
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

QByteArray readPasswordLine(const QString& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console =
        input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode) != 0;
    QByteArray line;
    bool ended = false;
    {
        std::optional<EchoOff> echoOff;
        if (console) {
            std::fputs(prompt.toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
            echoOff.emplace(input);
        }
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
