// Windows: the environment block through the system's own calls.
#include "ProcessSecrets.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <windows.h>

namespace settings {

namespace {

// Overwrites the C runtime's copies of the variable's value (its narrow and, when it keeps one,
// its wide environment) in place, before they are removed and their memory freed.
void wipeRuntimeCopies(const char* name, const std::wstring& wideName) {
    if (char* value = std::getenv(name))
        SecureZeroMemory(value, std::strlen(value));
    if (wchar_t* value = _wgetenv(wideName.c_str()))
        SecureZeroMemory(value, std::wcslen(value) * sizeof(wchar_t));
}

// Overwrites the value in the process's own environment block, which child processes inherit:
// a value of the same length takes the old one's place; removing it then moves the variables
// after it over it.
void wipeProcessBlock(const std::wstring& wideName) {
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length > 1) {
        const std::wstring filler(length - 1, L'0');
        SetEnvironmentVariableW(wideName.c_str(), filler.c_str());
    }
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

} // namespace

// Windows has no per-process switch like Linux's dumpable flag: another process can read this
// one's memory only with the user's own rights or an administrator's, which already reach the
// credential store the digest comes from.
void makeProcessUndumpable() {}

std::optional<QString> takeSecretVariable(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    const QString value = qEnvironmentVariable(name);
    const std::wstring wideName = QString::fromLatin1(name).toStdWString();
    wipeRuntimeCopies(name, wideName);
    qunsetenv(name);
    wipeProcessBlock(wideName);
    return value;
}

} // namespace settings
