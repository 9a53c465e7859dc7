// The command line: --help, --version, --show-settings, --set-password and --forget-password.
// None of them needs a display; each prints what it did and ends the program.
#pragma once

#include <QStringList>

class PasswordKeyring;
struct SettingsInput;

// Runs the options given after the program's name and returns the exit code: 0 done, 1 failed
// (one line on standard error), 2 a usage error (the usage on standard error). --show-settings
// asks input's keyring; the password options ask `keyring`.
int runCommandLine(const QStringList& arguments, const SettingsInput& input,
                   PasswordKeyring& keyring);

// Prints one line on standard error, prefixed with the program's name; control characters in
// the text become spaces so that it stays one line.
void printError(const QString& text);

// Lets the options' output and the password prompt reach the terminal the program was started
// from. A Windows window program has no console of its own; elsewhere this does nothing.
void useCallersConsole();
