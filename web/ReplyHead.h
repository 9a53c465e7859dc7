// A reply's status line and header block, and the rules that follow from them alone: the outcome,
// how long the body is, and whether the connection may carry another request.
#pragma once

#include "AsciiText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

struct ReplyHead {
    std::string statusLine; // as received, without its line end
    int statusCode = -1;    // -1 when the second word is not a decimal number
    std::vector<std::pair<std::string, std::string>> headers; // in order; values trimmed
    bool cutShort = false; // the peer closed the connection inside the header block

    // The first value of a header (name in any letter case), or nullptr.
    const std::string* find(std::string_view name) const;
};

// The status code of a status line: its second space-separated word as a decimal number, or -1.
int parseStatusCode(std::string_view statusLine);

enum class BodyFramingKind { None, Length, Chunked, UntilClose };

struct BodyFraming {
    BodyFramingKind kind = BodyFramingKind::None;
    std::uint64_t length = 0; // for Length
};

// How the body is delimited, by the headers alone: "Content-Length" of 1 or more, else chunked
// when "Transfer-Encoding" contains "chunked", else up to the close when there is no valid
// "Content-Length" (several that differ count as none), else (a length of 0) none.
BodyFraming bodyFramingOf(const ReplyHead& head);

// Replies that never carry a body whatever their headers say (RFC 9112 section 6.3): 1xx, 204
// and 304.
bool statusHasNoBody(int statusCode);

// A "Location" header with any status, or a 3xx status other than 304.
bool isRedirect(const ReplyHead& head);

// 2xx and not a redirect.
bool isSuccess(const ReplyHead& head);

// The keep-alive rule by the request's protocol version: after an HTTP/1.0 request only an
// explicit "keep-alive" keeps the connection; after HTTP/1.1 only "close" ends it. Both
// "Connection" and "Proxy-Connection" count; letter case and surrounding spaces are ignored.
bool replyAllowsKeepAlive(bool http10Request, const ReplyHead& head);

} // namespace web
