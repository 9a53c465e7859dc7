// Fuzz target: what the user and the settings hand to a request. An address is split and written
// into a request head; form lines (the typed text among them) are encoded into a post body. No
// address may add a line to the request head, and every encoded value must decode to itself.
//
// Input, in lines: the address, then the form lines.
#include "Address.h"
#include "IdExceptions.h"
#include "RequestWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "request: %s\n", what);
    std::abort();
}

bool hasControlCharacter(std::string_view text) {
    for (char c : text)
        if (web::isControlCharacter(static_cast<unsigned char>(c)))
            return true;
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The server's side of form encoding.
std::string decodeFormValue(std::string_view encoded) {
    std::string value;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            value += ' ';
        } else if (c == '%') {
            if (i + 2 >= encoded.size())
                fail("a % escape is cut short");
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                fail("a % escape without two upper-case hexadecimal digits");
            value += char(high * 16 + low);
            i += 2;
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            value += c;
        } else {
            fail("an encoded value holds a byte that should have been escaped");
        }
    }
    return value;
}

void checkHead(std::string_view request, std::string_view requestLine, std::size_t headerLines) {
    const auto end = request.find("\r\n\r\n");
    if (end == std::string_view::npos)
        fail("no empty line after the request head");
    std::string_view head = request.substr(0, end + 2);
    std::size_t lines = 0;
    while (!head.empty()) {
        const auto lineEnd = head.find("\r\n");
        const std::string_view line = head.substr(0, lineEnd);
        if (hasControlCharacter(line))
            fail("a control character inside a line of the request head");
        if (lines == 0 && line != requestLine)
            fail("the request line is not method, target and version");
        ++lines;
        head.remove_prefix(lineEnd + 2);
    }
    if (lines != headerLines + 1)
        fail("the request head has another number of lines than it should");
}

std::vector<std::string> splitLines(std::string_view input) {
    std::vector<std::string> lines;
    while (!input.empty()) {
        const auto end = input.find('\n');
        lines.emplace_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> lines =
        splitLines(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (lines.empty())
        return 0;
    const std::string address = lines.front();
    lines.erase(lines.begin());

    for (const std::string& line : lines) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string_view value = std::string_view(line).substr(equals + 1);
        if (decodeFormValue(web::encodeFormValue(value)) != value)
            fail("an encoded value does not decode to itself");
    }
    const std::string body = web::buildFormBody(lines);
    if (!body.empty() && (body.front() == ' ' || web::isControlCharacter(body.front()) ||
                          body.back() == ' ' || web::isControlCharacter(body.back())))
        fail("the body starts or ends with a space or a control character");

    web::Address split;
    try {
        split = web::splitAddress(address);
    } catch (const web::EIdException&) {
        return 0;
    }
    if (split.target.empty() || split.target.front() != '/' ||
        split.target.find('#') != std::string::npos)
        fail("the request target does not start with / or holds a fragment");
    if (split.port == 0)
        fail("port 0");
    if (split.host.find('/') != std::string::npos)
        fail("a / inside the host");
    const std::string hostHeader =
        split.port == 80 ? split.host : split.host + ":" + std::to_string(split.port);
    if (split.hostHeader != hostHeader)
        fail("the Host value is not the host and the port");

    web::RequestHead head;
    head.method = "GET";
    head.target = split.target;
    head.version = "HTTP/1.1";
    head.contentType = "text/html";
    head.host = split.hostHeader;
    head.accept = "text/html, */*";
    head.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    checkHead(web::writeRequest(head), "GET " + split.target + " HTTP/1.1", 4);

    head.method = "POST";
    head.version = "HTTP/1.0";
    head.keepAliveHeader = true;
    head.contentType = "application/x-www-form-urlencoded";
    head.contentLength = static_cast<long long>(body.size());
    const std::string post = web::writeRequest(head, body);
    checkHead(post, "POST " + split.target + " HTTP/1.0", 6);
    if (post.substr(post.find("\r\n\r\n") + 4) != body)
        fail("the post does not end with its body");
    if (post.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") ==
        std::string::npos)
        fail("Content-Length is not the body's length");
    return 0;
}
