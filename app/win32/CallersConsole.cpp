// A window program started from a console window gets no standard streams of its own: each
// stream that the caller did not redirect is opened on the caller's console.
#include "CommandLine.h"

#include <cstdio>
#include <windows.h>

namespace {

bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void useCallersConsole() {
    const bool input = redirected(STD_INPUT_HANDLE);
    const bool output = redirected(STD_OUTPUT_HANDLE);
    const bool error = redirected(STD_ERROR_HANDLE);
    if ((input && output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!input)
        std::freopen("CONIN$", "r", stdin);
    if (!output)
        std::freopen("CONOUT$", "w", stdout);
    if (!error)
        std::freopen("CONOUT$", "w", stderr);
}
