// Placeholder until the connection check lands.
#include "TcpClient.h"

std::string TTcpClient::localAddress() const { return {}; }
