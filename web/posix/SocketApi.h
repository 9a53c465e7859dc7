// The platform's socket headers and descriptor type, for the code that works on sockets.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace web {

using NativeSocket = int;
// Whether getaddrinfo() reports Windows Sockets numbers itself rather than EAI_* codes.
inline constexpr bool kLookupReportsWindowsNumbers = false;
inline constexpr NativeSocket kInvalidSocket = -1;

} // namespace web
