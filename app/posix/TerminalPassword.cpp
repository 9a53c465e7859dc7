// POSIX terminal handling (termios) for the password prompt.
#include "TerminalPassword.h"

#include "CommandError.h"

#include <csignal>
#include <cstdio>
#include <optional>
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

QByteArray readPasswordLine(const QString& prompt) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    QByteArray line;
    bool ended = false;
    {
        std::optional<EchoOff> echoOff;
        if (terminal) {
            std::fputs(prompt.toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
            echoOff.emplace();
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
