// kvilon-agent-setup's command line: --help and --version, which need no display, and its error
// lines. Any other argument, but the window toolkit's own, is a usage error.
#pragma once

#include <QStringList>

// The set-up tool's option names without dashes, for classifyArguments.
inline constexpr const char* kSetupOptions[] = {"h", "help", "v", "version"};

// Runs the options given after the program's name (the toolkit's arguments already taken out)
// and returns the exit code: 0 done, 1 the output could not be written, 2 a usage error (one
// line and the usage on standard error). The application object must exist.
int runSetupOptions(const QStringList& arguments);

// Prints one line on standard error, prefixed with the program's name (TerminalOutput.h).
void printSetupError(const QString& text);
