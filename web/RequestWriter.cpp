// Request and form-body writing.
#include "RequestWriter.h"

#include "Address.h"

namespace web {
namespace {

void appendHeader(std::string& out, std::string_view name, std::string_view value) {
    out.append(name).append(": ").append(value).append("\r\n");
}

bool isTrimmed(unsigned char byte) {
    return byte == ' ' || isControlCharacter(byte);
}

} // namespace

// What the client's fixed settings make of a request: it goes to the host itself (no proxy), with
// the target exactly as written in the address; it carries no "Authorization" (no credentials)
// and no "Range"; a Get is HTTP/1.1 and still names the instance's Content-Type, without a length;
// a Post is HTTP/1.0 asking for keep-alive, with its form body's length. No reply leads to a
// second request: a redirect or an authentication challenge fails the request with its status.
std::string writeRequest(const RequestHead& head, std::string_view body) {
    std::string out;
    out.reserve(256 + head.target.size() + head.cookies.size() + body.size());
    out.append(head.method).append(" ").append(head.target).append(" ").append(head.version);
    out.append("\r\n");
    if (head.keepAliveHeader)
        appendHeader(out, "Connection", "keep-alive");
    appendHeader(out, "Content-Type", head.contentType);
    if (head.contentLength >= 0)
        appendHeader(out, "Content-Length", std::to_string(head.contentLength));
    appendHeader(out, "Host", head.host);
    appendHeader(out, "Accept", head.accept);
    appendHeader(out, "User-Agent", head.userAgent);
    if (!head.cookies.empty())
        appendHeader(out, "Cookie", head.cookies);
    out.append("\r\n");
    out.append(body);
    return out;
}

std::string encodeFormValue(std::string_view value) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            out += '+';
        } else if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                   (byte >= 'a' && byte <= 'z')) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
    return out;
}

std::string buildFormBody(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals + 1 == line.size()) {
            body += line;
        } else {
            body.append(line, 0, equals + 1);
            body += encodeFormValue(std::string_view(line).substr(equals + 1));
        }
        if (lines.size() >= 2)
            body += '&';
    }
    std::size_t begin = 0;
    std::size_t end = body.size();
    while (begin < end && isTrimmed(static_cast<unsigned char>(body[begin])))
        ++begin;
    while (end > begin && isTrimmed(static_cast<unsigned char>(body[end - 1])))
        --end;
    return body.substr(begin, end - begin);
}

} // namespace web
