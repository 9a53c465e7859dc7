// The platform's socket headers and descriptor type, for the code that works on sockets. Windows
// Sockets are started once for the program by the object below, before main() runs, and stopped
// after it returns; every file that uses sockets includes this header, so it is always linked.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

namespace web {

using NativeSocket = SOCKET;
// Whether getaddrinfo() reports Windows Sockets numbers itself rather than EAI_* codes.
inline constexpr bool kLookupReportsWindowsNumbers = true;
inline constexpr NativeSocket kInvalidSocket = INVALID_SOCKET;

class WindowsSockets {
public:
    WindowsSockets();
    ~WindowsSockets();
    WindowsSockets(const WindowsSockets&) = delete;
    WindowsSockets& operator=(const WindowsSockets&) = delete;

private:
    bool started_ = false;
};

inline const WindowsSockets windowsSockets;

} // namespace web
