// The command line: --help, --version, --show-settings, --set-password and --forget-password.
// None of them needs a display; each prints what it did (TerminalOutput.h) and ends the program.
#pragma once

#include "ToolkitArguments.h"

#include <QStringList>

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
