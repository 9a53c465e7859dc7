// The computer's host name on POSIX systems.
#include "TcpClient.h"

#include <unistd.h>

int systemHostName(char* buffer, std::size_t length) {
    return ::gethostname(buffer, length);
}
