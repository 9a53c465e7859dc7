// The digest page's reply is first normalised the way a list of lines reads and writes text:
// split at CR LF, lone CR and lone LF, stopped by a zero byte, and joined with CR LF after every
// line. The cut then works on 1-based byte positions: B is the first ">" and A the first "</" at
// or after "<textarea" (or after the start when there is none), and the result is the A - B - 1
// bytes after B.
#include "DigestText.h"

namespace text {

namespace {

std::string normalisedLines(std::string_view reply) {
    if (const size_t zero = reply.find('\0'); zero != std::string_view::npos)
        reply = reply.substr(0, zero);
    std::string text;
    text.reserve(reply.size() + reply.size() / 16 + 2);
    size_t at = 0;
    while (at < reply.size()) {
        const size_t end = reply.find_first_of("\r\n", at);
        const size_t lineEnd = end == std::string_view::npos ? reply.size() : end;
        text.append(reply.substr(at, lineEnd - at));
        text.append("\r\n");
        at = lineEnd;
        if (at < reply.size() && reply[at] == '\r')
            ++at;
        if (at < reply.size() && reply[at] == '\n')
            ++at;
    }
    return text;
}

// 1-based position of the first occurrence of needle at or after 1-based position from; 0 when
// there is none.
size_t position(const std::string& text, std::string_view needle, size_t from) {
    const size_t found = text.find(needle, from - 1);
    return found == std::string::npos ? 0 : found + 1;
}

} // namespace

std::string digestText(std::string_view reply) {
    const std::string text = normalisedLines(reply);
    const size_t textarea = position(text, "<textarea", 1);
    const size_t start = textarea == 0 ? 1 : textarea;
    const size_t closing = position(text, "</", start); // A
    const size_t tagEnd = position(text, ">", start);   // B
    if (closing <= tagEnd + 1)
        return {};
    // The bytes from B + 1 up to A - 1; T always reaches A, so nothing is cut short here.
    return text.substr(tagEnd, closing - tagEnd - 1);
}

} // namespace text
