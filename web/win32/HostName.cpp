// The computer's host name on Windows, where the call belongs to Windows Sockets and reports its
// failure through WSAGetLastError(); the code is handed on in errno like everywhere else.
#include "HostName.h"

#include "SocketApi.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace web {

int systemHostName(char* buffer, std::size_t length) {
    const int room = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
    if (::gethostname(buffer, room) == 0)
        return 0;
    errno = ::WSAGetLastError();
    return -1;
}

} // namespace web
