// On POSIX systems the program's standard streams already are the caller's terminal.
#include "CommandLine.h"

void useCallersConsole() {}
