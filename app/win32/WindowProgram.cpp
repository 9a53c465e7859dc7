// kvilon-agent.com, the console companion of kvilon-agent.exe. For the plain command name a
// Windows console finds the .com before the .exe (PATHEXT lists .COM first, in cmd and in
// PowerShell), and it waits for a console program: while an option runs, the prompt, the
// typed password, the output and the exit code are the option's, never the shell's. For the
// windows it starts kvilon-agent.exe beside it with the same command line and ends at once.
#include "WindowProgram.h"

#include "TerminalOutput.h"

#include <QString>

#include <string>
#include <windows.h>

int startWindowProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            printError(QStringLiteral("не удалось узнать, где лежит программа (ошибка Windows %1)")
                           .arg(GetLastError()));
            return 1;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto dot = path.find_last_of(L'.');
    const auto slash = path.find_last_of(L"\\/");
    path = path.substr(0, dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)
                              ? dot
                              : path.size()) +
           L".exe";

    // The command line as it came, for the window program's own arguments (-style NAME ...).
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process) == 0) {
        printError(QStringLiteral("не удалось запустить %1 (ошибка Windows %2)")
                       .arg(QString::fromStdWString(path))
                       .arg(GetLastError()));
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
