// POSIX terminal handling (termios) for the password prompt.
#include "TerminalPassword.h"

#include "TerminalOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

// Global because a signal handler is given nothing but the signal's number. EchoOff fills it
// before installing the handler that reads it.
termios savedTerminal;

// Every signal that ends the program by default and can be caught: none of them may leave the
// terminal without echo.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGQUIT, SIGHUP,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};
constexpr int kSignalCount = int(sizeof kEndingSignals / sizeof kEndingSignals[0]);

// Puts the saved state back, then raises the same signal under its default action, so the caller
// sees the process ended by that signal.
extern "C" void restoreTerminalAndDie(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class EchoOff {
public:
    EchoOff() {
        // Leaving here keeps active_ and every installed_ false, so the destructor changes
        // nothing.
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // The line feed is still echoed, so that Enter moves the cursor to a new line.
        quiet.c_lflag |= ECHONL;
        struct sigaction restore = {};
        restore.sa_handler = restoreTerminalAndDie;
        sigemptyset(&restore.sa_mask);
        // The handlers go in before the echo goes off; a signal between the two steps would
        // otherwise leave the terminal silent.
        for (int i = 0; i < kSignalCount; ++i) {
            // A signal the caller chose to ignore stays ignored.
            installed_[i] = sigaction(kEndingSignals[i], nullptr, &previous_[i]) == 0 &&
                            previous_[i].sa_handler != SIG_IGN &&
                            sigaction(kEndingSignals[i], &restore, nullptr) == 0;
        }
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        // The reverse order: echo first, then the caller's handlers, so the terminal is never
        // silent without the handler.
        if (active_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        for (int i = 0; i < kSignalCount; ++i)
            if (installed_[i])
                sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_ = false;
    bool installed_[kSignalCount] = {};
    struct sigaction previous_[kSignalCount] = {};
};

} // namespace

std::shared_ptr<void> promptWithEchoOff(const QString& prompt) {
    if (isatty(STDIN_FILENO) == 0)
        return nullptr;
    writeText(stderr, forTerminal(prompt, true));
    std::fflush(stderr);
    return std::make_shared<EchoOff>();
}

long readStandardInput(char* buffer, long size) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, size_t(size));
        // A signal handled before any byte arrived interrupts the read, which is no failure and is
        // tried again.
        if (got >= 0 || errno != EINTR)
            return long(got);
    }
}

QString passwordLineText(const QByteArray& line) {
    return QString::fromLocal8Bit(line);
}
