// The command line: --help, --version, --show-settings, --set-password and --forget-password.
// None of them needs a display; each prints what it did and ends the program.
#pragma once

#include <QStringList>

#include <cstdio>

namespace settings {
class PasswordKeyring;
struct SettingsInput;
} // namespace settings

// What the arguments after the program's name ask for.
enum class ArgumentKind {
    None,               // nothing: the windows
    Options,            // one of the program's options, or an argument nobody takes
    Toolkit,            // only the arguments the window toolkit takes itself (-session ID, -style
                        // NAME ...), as a session manager restarts a program: the windows
    ToolkitWithDisplay, // the same, naming the display or platform to show them on
};
ArgumentKind classifyArguments(int argc, const char* const* argv);
// The arguments without the toolkit's (with their values): the options have no use for them.
QStringList withoutToolkitArguments(const QStringList& arguments);

// Runs the options given after the program's name and returns the exit code: 0 done, 1 failed
// (one line on standard error), 2 a usage error (the usage on standard error). --show-settings
// asks input's keyring; the password options ask `keyring`.
int runCommandLine(const QStringList& arguments, const settings::SettingsInput& input,
                   settings::PasswordKeyring& keyring);

// Prints one line on standard error, prefixed with the program's name; control characters in
// the text become escapes (TerminalText.h), so that it stays one line and cannot drive the
// terminal.
void printError(const QString& text);

// The text as the program writes it to a terminal, in UTF-8: control characters as escapes; line
// feeds stay line breaks unless oneLine.
QByteArray forTerminal(const QString& text, bool oneLine);

// Writes UTF-8 text to the stream. A Windows console gets it as UTF-16, whatever its code page;
// a pipe, a file or a POSIX terminal gets the UTF-8 bytes.
void writeText(std::FILE* stream, const QByteArray& utf8);

// Lets the options' output and the password prompt reach the terminal the program was started
// from. A Windows window program has no console of its own; elsewhere this does nothing.
void useCallersConsole();
