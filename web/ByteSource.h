// Where the reply reader gets its bytes from: a connection in the program, a script in tests.
#pragma once

#include <cstddef>

namespace web {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most `capacity` (at least 1) bytes into `buffer` and returns how many; 0 means the
    // peer has closed the connection. Waits as long as the source's limits allow, then throws.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

} // namespace web
