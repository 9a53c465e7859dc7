// Error numbers: Windows Sockets numbers are 10000 plus the BSD errno value of the same failure,
// so the table below goes from this platform's errno names to those numbers. On Windows the socket
// calls report those numbers themselves; only the C runtime's errno values go through the table,
// and the names it lacks are left out.
#include "SocketErrors.h"

#include "SocketApi.h"

#include <cerrno>

namespace web {

namespace {

struct ErrnoNumber {
    int errnoValue;
    WsaError number;
};

// This platform's errno names beside the Windows Sockets number of the same failure. Where two
// names share a value the first row wins.
constexpr ErrnoNumber kErrnoNumbers[] = {
    {EINTR, WsaError::Interrupted},
    {EBADF, WsaError::BadDescriptor},
    {EACCES, WsaError::AccessDenied},
    {EFAULT, WsaError::BadAddress},
    {EINVAL, WsaError::InvalidArgument},
    {EMFILE, WsaError::TooManyOpenFiles},
    {EWOULDBLOCK, WsaError::WouldBlock},
    {EINPROGRESS, WsaError::InProgress},
    {EALREADY, WsaError::AlreadyInProgress},
    {ENOTSOCK, WsaError::NotASocket},
    {EDESTADDRREQ, WsaError::DestinationAddressRequired},
    {EMSGSIZE, WsaError::MessageTooLong},
    {EPROTOTYPE, WsaError::WrongProtocolType},
    {ENOPROTOOPT, WsaError::ProtocolOptionUnavailable},
    {EPROTONOSUPPORT, WsaError::ProtocolNotSupported},
#ifdef ESOCKTNOSUPPORT
    {ESOCKTNOSUPPORT, WsaError::SocketTypeNotSupported},
#endif
    {EOPNOTSUPP, WsaError::OperationNotSupported},
#ifdef EPFNOSUPPORT
    {EPFNOSUPPORT, WsaError::ProtocolFamilyNotSupported},
#endif
    {EAFNOSUPPORT, WsaError::AddressFamilyNotSupported},
    {EADDRINUSE, WsaError::AddressInUse},
    {EADDRNOTAVAIL, WsaError::AddressNotAvailable},
    {ENETDOWN, WsaError::NetworkDown},
    {ENETUNREACH, WsaError::NetworkUnreachable},
    {ENETRESET, WsaError::NetworkReset},
    {ECONNABORTED, WsaError::ConnectionAborted},
    {ECONNRESET, WsaError::ConnectionReset},
    // Writing to a connection the peer has already reset or closed: Windows reports that as a
    // reset, there is no broken-pipe number.
    {EPIPE, WsaError::ConnectionReset},
    {ENOBUFS, WsaError::NoBufferSpace},
    {EISCONN, WsaError::AlreadyConnected},
    {ENOTCONN, WsaError::NotConnected},
#ifdef ESHUTDOWN
    {ESHUTDOWN, WsaError::ShutDown},
#endif
#ifdef ETOOMANYREFS
    {ETOOMANYREFS, WsaError::TooManyReferences},
#endif
    {ETIMEDOUT, WsaError::ConnectionTimedOut},
    {ECONNREFUSED, WsaError::ConnectionRefused},
    {ELOOP, WsaError::NameLoop},
    {ENAMETOOLONG, WsaError::NameTooLong},
#ifdef EHOSTDOWN
    {EHOSTDOWN, WsaError::HostDown},
#endif
    {EHOSTUNREACH, WsaError::HostUnreachable},
};

} // namespace

int windowsSocketsNumber(int errnoValue) {
    for (const ErrnoNumber& row : kErrnoNumbers)
        if (row.errnoValue == errnoValue)
            return number(row.number);
    return errnoValue;
}

int windowsSocketsNumberForLookup(int eaiCode, [[maybe_unused]] int errnoValue) {
    // Windows' resolver reports Windows Sockets numbers itself; only "no data for the name" is
    // shown as the name not found, as everywhere.
    if constexpr (kLookupReportsWindowsNumbers)
        return eaiCode == EAI_NODATA ? number(WsaError::HostNotFound) : eaiCode;
    switch (eaiCode) {
    case EAI_NONAME:
#if defined(EAI_NODATA) && EAI_NODATA != EAI_NONAME
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return number(WsaError::HostNotFound);
    case EAI_AGAIN:
        return number(WsaError::TryAgain);
    case EAI_MEMORY:
        return number(WsaError::NoBufferSpace);
#ifdef EAI_SYSTEM
    case EAI_SYSTEM:
        return windowsSocketsNumber(errnoValue);
#endif
    default:
        return number(WsaError::NoRecovery);
    }
}

std::string socketErrorDescription(int wsaNumber) {
    switch (static_cast<WsaError>(wsaNumber)) {
    case WsaError::NetworkDown:
        return "Network is down.";
    case WsaError::NetworkUnreachable:
        return "Network is unreachable.";
    case WsaError::ConnectionAborted:
        return "Software caused connection abort.";
    case WsaError::ConnectionReset:
        return "Connection reset by peer.";
    case WsaError::NoBufferSpace:
        return "No buffer space available.";
    case WsaError::ConnectionTimedOut:
        return "Connection timed out.";
    case WsaError::ConnectionRefused:
        return "Connection refused.";
    case WsaError::HostDown:
        return "Host is down.";
    case WsaError::HostUnreachable:
        return "No route to host.";
    case WsaError::HostNotFound:
        return "Host not found.";
    default:
        return {};
    }
}

std::string socketErrorMessage(int wsaNumber) {
    return socketErrorMessage(wsaNumber, socketErrorDescription(wsaNumber));
}

std::string socketErrorMessage(int wsaNumber, std::string_view description) {
    return "Socket Error # " + std::to_string(wsaNumber) + "\r\n" + std::string(description);
}

EIdSocketError lookupThreadFailure(int errorValue) {
    if constexpr (kLookupReportsWindowsNumbers)
        return EIdSocketError(errorValue, "Could not start the host lookup: no thread could be "
                                          "started (error " +
                                              std::to_string(errorValue) + ").");
    return socketError(windowsSocketsNumber(errorValue));
}

void throwSocketErrorFromErrno(int errnoValue) {
    throw socketError(windowsSocketsNumber(errnoValue));
}

} // namespace web
