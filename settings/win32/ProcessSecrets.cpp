// Windows: the environment block through the system's own calls.
#include "ProcessSecrets.h"

#include <windows.h>

// Windows has no per-process switch like Linux's dumpable flag: another process can read this
// one's memory only with the user's own rights or an administrator's, which already reach the
// credential store the digest comes from.
void makeProcessUndumpable() {}

std::optional<QString> takeSecretVariable(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    const QString value = qEnvironmentVariable(name);
    // Both the C run-time's copy and the process's own block, which child processes inherit.
    qunsetenv(name);
    SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(QString::fromLatin1(name).utf16()),
                            nullptr);
    return value;
}
