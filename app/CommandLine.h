// The command line: --help, --version, --show-settings, --set-password and --forget-password.
// None of them needs a display; each prints what it did and ends the program.
#pragma once

#include "ToolkitArguments.h"

#include <QStringList>

#include <cstdio>

namespace settings {
class PasswordKeyring;
struct SettingsInput;
} // namespace settings

// classifyArguments with the agent's own options.
ArgumentKind classifyArguments(int argc, const char* const* argv);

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
