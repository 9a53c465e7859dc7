// The computer's host name on POSIX systems.
#include "HostName.h"

#include <unistd.h>

namespace web {

int systemHostName(char* buffer, std::size_t length) {
    return ::gethostname(buffer, length);
}

} // namespace web
