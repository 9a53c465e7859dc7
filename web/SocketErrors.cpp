// Error numbers: Windows Sockets numbers are 10000 plus the BSD errno value of the same failure,
// so the table below goes from this platform's errno names to those numbers. On Windows the socket
// calls report those numbers themselves; only the C runtime's errno values go through the table,
// and the names it lacks are left out.
#include "SocketErrors.h"

#include "SocketApi.h"

#include <cerrno>

namespace web {

int windowsSocketsNumber(int errnoValue) {
    switch (errnoValue) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EWOULDBLOCK:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
#ifdef ESOCKTNOSUPPORT
    case ESOCKTNOSUPPORT:
        return 10044;
#endif
    case EOPNOTSUPP:
        return 10045;
#ifdef EPFNOSUPPORT
    case EPFNOSUPPORT:
        return 10046;
#endif
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    // Writing to a connection the peer has already reset or closed: Windows reports that as
    // a reset, there is no broken-pipe number.
    case EPIPE:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
#ifdef ESHUTDOWN
    case ESHUTDOWN:
        return 10058;
#endif
#ifdef ETOOMANYREFS
    case ETOOMANYREFS:
        return 10059;
#endif
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
#ifdef EHOSTDOWN
    case EHOSTDOWN:
        return 10064;
#endif
    case EHOSTUNREACH:
        return 10065;
    default:
        return errnoValue;
    }
}

int windowsSocketsNumberForLookup(int eaiCode, [[maybe_unused]] int errnoValue) {
    // Windows' resolver reports Windows Sockets numbers itself; only "no data for the name" is
    // shown as the name not found, as everywhere.
    if constexpr (kLookupReportsWindowsNumbers)
        return eaiCode == EAI_NODATA ? kWsaHostNotFound : eaiCode;
    switch (eaiCode) {
    case EAI_NONAME:
#if defined(EAI_NODATA) && EAI_NODATA != EAI_NONAME
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return kWsaHostNotFound;
    case EAI_AGAIN:
        return kWsaTryAgain;
    case EAI_MEMORY:
        return 10055;
#ifdef EAI_SYSTEM
    case EAI_SYSTEM:
        return windowsSocketsNumber(errnoValue);
#endif
    default:
        return kWsaNoRecovery;
    }
}

std::string socketErrorDescription(int wsaNumber) {
    switch (wsaNumber) {
    case 10050:
        return "Network is down.";
    case 10051:
        return "Network is unreachable.";
    case 10053:
        return "Software caused connection abort.";
    case 10054:
        return "Connection reset by peer.";
    case 10055:
        return "No buffer space available.";
    case 10060:
        return "Connection timed out.";
    case 10061:
        return "Connection refused.";
    case 10064:
        return "Host is down.";
    case 10065:
        return "No route to host.";
    case 11001:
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
