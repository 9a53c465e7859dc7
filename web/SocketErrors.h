// Turns the platform's socket and resolver error codes into the Windows Sockets numbers and texts
// that users see in "Socket Error # N" messages.
#pragma once

#include "IdExceptions.h"

#include <string>
#include <string_view>

namespace web {

// Windows Sockets numbers with a meaning of their own in this program.
inline constexpr int kWsaConnectionTimedOut = 10060;
inline constexpr int kWsaHostNotFound = 11001;
inline constexpr int kWsaTryAgain = 11002;
inline constexpr int kWsaNoRecovery = 11003;

// The Windows Sockets number for an errno value; errno values without one come back unchanged.
int windowsSocketsNumber(int errnoValue);

// The Windows Sockets number for a getaddrinfo() result (EAI_*), given the errno of the call for
// EAI_SYSTEM.
int windowsSocketsNumberForLookup(int eaiCode, int errnoValue);

// The description shown on the second line, or empty for numbers without one.
std::string socketErrorDescription(int wsaNumber);

// "Socket Error # N", CR LF, and the description of N.
std::string socketErrorMessage(int wsaNumber);
// The same with a description of the caller's own, for a failure that is not the system's.
std::string socketErrorMessage(int wsaNumber, std::string_view description);

inline EIdSocketError socketError(int wsaNumber) {
    return EIdSocketError(wsaNumber, socketErrorMessage(wsaNumber));
}

// The error for a host lookup for which no thread could be started (the std::system_error's
// value). On Windows a message of its own; elsewhere the socket error of the errno value.
EIdSocketError lookupThreadFailure(int errorValue);

[[noreturn]] void throwSocketErrorFromErrno(int errnoValue);

} // namespace web
