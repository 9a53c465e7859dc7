// Writing requests: the request line and headers byte for byte, and the body of a form post.
// Pure functions from values to bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

struct RequestHead {
    std::string_view method;      // "GET" or "POST"
    std::string_view target;      // as split from the address
    std::string_view version;     // "HTTP/1.1" or "HTTP/1.0"
    bool keepAliveHeader = false; // "Connection: keep-alive" (sent by a post)
    std::string_view contentType;
    long long contentLength = -1; // no "Content-Length" when negative
    std::string_view host;        // "Host" value
    std::string_view accept;
    std::string_view userAgent;
    std::string_view cookies; // "Cookie" value; no header when empty
};

// The request line, the header lines in their fixed order and the empty line, each ending in
// CR LF, followed by the body.
std::string writeRequest(const RequestHead& head, std::string_view body = {});

// A form value: space as "+", ASCII letters and digits unchanged, every other byte as "%XX" with
// upper-case hexadecimal digits.
std::string encodeFormValue(std::string_view value);

// The body of a form post made of "name=value" lines: non-empty values encoded, lines joined
// with "&" after each line when there are two or more, spaces and control characters trimmed from
// both ends of the whole body.
std::string buildFormBody(const std::vector<std::string>& lines);

} // namespace web
