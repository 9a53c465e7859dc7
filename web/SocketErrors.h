// Turns the platform's socket and resolver error codes into the Windows Sockets numbers and texts
// that users see in "Socket Error # N" messages.
#pragma once

#include "IdExceptions.h"

#include <string>
#include <string_view>

namespace web {

// The Windows Sockets numbers this program names: what the socket calls report on Windows and
// what "Socket Error # N" shows everywhere. The POSIX errno value each stands for is beside it in
// SocketErrors.cpp's table.
enum class WsaError : int {
    Interrupted = 10004,
    BadDescriptor = 10009,
    AccessDenied = 10013,
    BadAddress = 10014,
    InvalidArgument = 10022,
    TooManyOpenFiles = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    AlreadyInProgress = 10037,
    NotASocket = 10038,
    DestinationAddressRequired = 10039,
    MessageTooLong = 10040,
    WrongProtocolType = 10041,
    ProtocolOptionUnavailable = 10042,
    ProtocolNotSupported = 10043,
    SocketTypeNotSupported = 10044,
    OperationNotSupported = 10045,
    ProtocolFamilyNotSupported = 10046,
    AddressFamilyNotSupported = 10047,
    AddressInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBufferSpace = 10055,
    AlreadyConnected = 10056,
    NotConnected = 10057,
    ShutDown = 10058,
    TooManyReferences = 10059,
    ConnectionTimedOut = 10060,
    ConnectionRefused = 10061,
    NameLoop = 10062,
    NameTooLong = 10063,
    HostDown = 10064,
    HostUnreachable = 10065,
    NotInitialised = 10093,
    HostNotFound = 11001,
    TryAgain = 11002,
    NoRecovery = 11003,
};

constexpr int number(WsaError error) {
    return static_cast<int>(error);
}

// Whether `failure` is the socket error `error`.
inline bool isSocketError(const EIdSocketError& failure, WsaError error) {
    return failure.errorCode() == number(error);
}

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
inline EIdSocketError socketError(WsaError error) {
    return socketError(number(error));
}

// The error for a host lookup for which no thread could be started (the std::system_error's
// value). On Windows a message of its own; elsewhere the socket error of the errno value.
EIdSocketError lookupThreadFailure(int errorValue);

[[noreturn]] void throwSocketErrorFromErrno(int errnoValue);

} // namespace web
