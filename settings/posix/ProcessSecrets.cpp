// Linux: prctl(2) and the C library's environment block.
#include "ProcessSecrets.h"

#include <QByteArray>
#include <cstring>
#include <sys/prctl.h>

extern char** environ;

namespace settings {

void makeProcessUndumpable() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::optional<QString> takeSecretVariable(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    const QString value = qEnvironmentVariable(name);
    // unsetenv() only drops the pointer; the text would stay in memory and in /proc/PID/environ.
    const size_t nameLength = std::strlen(name);
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, nameLength) == 0 && (*entry)[nameLength] == '=') {
            char* text = *entry + nameLength + 1;
            std::memset(text, 0, std::strlen(text));
        }
    }
    qunsetenv(name);
    return value;
}

} // namespace settings
