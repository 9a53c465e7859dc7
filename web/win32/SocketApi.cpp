// Starting and stopping Windows Sockets 2.2. A failed start leaves every later socket call failing
// with WSANOTINITIALISED (10093), which the error messages then show.
#include "SocketApi.h"

namespace web {

WindowsSockets::WindowsSockets() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WindowsSockets::~WindowsSockets() {
    if (started_)
        ::WSACleanup();
}

} // namespace web
