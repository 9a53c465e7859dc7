// POSIX terminal handling (termios) for the password prompt.
#include "TerminalPassword.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

termios savedTerminal;

// Ctrl+C at the prompt must not leave the terminal without echo.
extern "C" void restoreTerminalAndDie(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        previousInt_ = std::signal(SIGINT, restoreTerminalAndDie);
        previousTerm_ = std::signal(SIGTERM, restoreTerminalAndDie);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        if (previousInt_ != SIG_ERR) {
            std::signal(SIGINT, previousInt_);
            std::signal(SIGTERM, previousTerm_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_ = false;
    void (*previousInt_)(int) = SIG_ERR;
    void (*previousTerm_)(int) = SIG_ERR;
};

} // namespace

std::shared_ptr<void> promptWithEchoOff(const QString& prompt) {
    if (isatty(STDIN_FILENO) == 0)
        return nullptr;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return std::make_shared<EchoOff>();
}
