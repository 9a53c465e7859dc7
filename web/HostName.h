// The computer's own host name, asked of the platform: the one call that differs between POSIX
// systems and Windows here.
#pragma once

#include <cstddef>
#include <functional>

namespace web {

// gethostname(); on failure returns -1 and leaves the code in errno.
int systemHostName(char* buffer, std::size_t length);

// The host-name call, replaceable so that what uses it can be tried against any host name.
using HostNameCall = std::function<int(char* buffer, std::size_t length)>;

} // namespace web
