// The login window's TCP client: only its local-address query is used, by the connection check.
// It never opens a socket.
#pragma once

#include <string>

class TTcpClient {
public:
    // The first IPv4 address of this computer's own host name, as text (see TcpClient.cpp).
    std::string localAddress() const;
};
