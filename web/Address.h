// Splitting a request address ("http://host[:port][/path][?query][#fragment]") into what the
// connection and the request line need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace web {

struct Address {
    std::string host; // as written, used for the lookup and for cookies
    std::uint16_t port = 80;
    std::string target;     // request target: path and query as written, "/" when empty
    std::string hostHeader; // host, plus ":" and the port when the port is not 80
};

// Splits an address. Throws EIdIOHandlerPropInvalid for "https", EIdUnknownProtocol for another
// scheme that names no port, and EIdException for control characters or a port out of range.
// An address with another scheme and a port is treated as plain HTTP to that port.
Address splitAddress(std::string_view address);

// True for the bytes 0x00 to 0x1F and 0x7F.
constexpr bool isControlCharacter(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

} // namespace web
