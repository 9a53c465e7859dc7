// Keeping the password digest out of reach of other processes: out of the environment that
// child processes inherit, and out of core files and same-user debuggers. The platform's own
// calls live here and nowhere else.
#pragma once

#include <QString>
#include <optional>

namespace settings {

// Makes the process non-dumpable: no core file, no ptrace by the same user, and /proc/PID/environ
// and /proc/PID/mem readable by root only.
void makeProcessUndumpable();

// Reads the variable, overwrites its text in the process's environment block (the block
// /proc/PID/environ shows) and removes it, so that no process started later inherits it.
std::optional<QString> takeSecretVariable(const char* name);

} // namespace settings
