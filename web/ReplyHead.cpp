// Reply rules that depend on the status line and headers only.
#include "ReplyHead.h"

#include <algorithm>
#include <charconv>

namespace web {
namespace {

// A non-negative decimal number that fits in 64 bits; false for anything else.
bool parseDecimal(std::string_view text, std::uint64_t& value) {
    // Nineteen digits at most make 9999999999999999999, which still fits in an unsigned 64-bit
    // value, so the conversion cannot overflow. A longer text is refused by its length alone, even
    // when leading zeros make its value small.
    if (text.empty() || text.size() > 19)
        return false;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text has to be used up: "12a" converts to 12 but stops before the "a", so the
    // answer is false although `value` has already been written. Callers must look at the result
    // first.
    return error == std::errc() && stop == end;
}

} // namespace

// Name and value are stored back to back without a separator; only the offsets tell them apart.
// Adding "Host" and "a.b" to an empty list stores "Hosta.b" with the entry {0, 4, 7}. The append
// may move the buffer, so views taken from the list earlier must not be used afterwards.
void HeaderList::add(std::string_view name, std::string_view value) {
    const std::size_t nameBegin = text_.size();
    text_.append(name).append(value);
    entries_.push_back({nameBegin, nameBegin + name.size(), text_.size()});
}

// The list must not be empty, since back() has no entry to give then; readHeaders checks this
// before it calls.
void HeaderList::continueLast(std::string_view more) {
    // The last value is the end of the buffer, so it grows in place.
    Entry& last = entries_.back();
    // A value that is still empty gets no space in front, so "X:" folded onto "a" gives "a" and
    // the value stays trimmed.
    if (last.valueEnd != last.valueBegin)
        text_ += ' ';
    text_.append(more);
    last.valueEnd = text_.size();
}

std::optional<std::string_view> ReplyHead::find(std::string_view name) const {
    for (const auto& [headerName, value] : headers)
        if (equalsIgnoringCase(headerName, name))
            return value;
    return std::nullopt;
}

// For "HTTP/1.1 200 OK" the first word starts at 0, the space after it is at 8 and the second word
// starts at 9, which gives 200. Runs of spaces count as one separator.
int parseStatusCode(std::string_view statusLine) {
    std::size_t begin = statusLine.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return -1;
    begin = statusLine.find(' ', begin);
    if (begin == std::string_view::npos)
        return -1;
    begin = statusLine.find_first_not_of(' ', begin);
    if (begin == std::string_view::npos)
        return -1;
    std::string_view word = statusLine.substr(begin);
    word = word.substr(0, word.find(' '));
    std::uint64_t code = 0;
    // Nine digits are at most 999999999, so the cast to int below cannot overflow.
    if (word.size() > 9 || !parseDecimal(word, code))
        return -1;
    return static_cast<int>(code);
}

BodyFraming bodyFramingOf(const ReplyHead& head) {
    std::uint64_t length = 0;
    const std::optional<std::string_view> contentLength = head.find("Content-Length");
    // The loop below compares the trimmed texts, not the numbers: "5" twice agrees, while "5" and
    // "05" count as different.
    bool validLength = contentLength && parseDecimal(trimSpaces(*contentLength), length);
    // Lengths that disagree cannot tell where the body ends (RFC 9112 section 6.3): the reply
    // counts as one without a valid length, read up to the close.
    for (const auto& [name, value] : head.headers)
        if (validLength && equalsIgnoringCase(name, "Content-Length") &&
            trimSpaces(value) != trimSpaces(*contentLength))
            validLength = false;
    // A length of 0 does not settle the framing yet: a chunked "Transfer-Encoding" is looked for
    // first, and only without one does the 0 mean no body.
    if (validLength && length >= 1)
        return {BodyFramingKind::Length, length};
    for (const auto& [name, value] : head.headers)
        if (equalsIgnoringCase(name, "Transfer-Encoding") && containsIgnoringCase(value, "chunked"))
            return {BodyFramingKind::Chunked, 0};
    if (!validLength)
        return {BodyFramingKind::UntilClose, 0};
    return {BodyFramingKind::None, 0};
}

bool statusHasNoBody(int statusCode) {
    return (statusCode >= 100 && statusCode <= 199) || statusCode == 204 || statusCode == 304;
}

bool isRedirect(const ReplyHead& head) {
    return head.find("Location").has_value() ||
           (head.statusCode >= 300 && head.statusCode <= 399 && head.statusCode != 304);
}

bool isSuccess(const ReplyHead& head) {
    // A 201 with a "Location" header counts as a redirect and so is no success.
    return head.statusCode >= 200 && head.statusCode <= 299 && !isRedirect(head);
}

bool replyAllowsKeepAlive(bool http10Request, const ReplyHead& head) {
    // Both flags are gathered over all matching headers before the decision, so their order does
    // not matter and "close" wins over "keep-alive".
    bool keepAlive = false;
    bool close = false;
    for (const auto& [name, value] : head.headers) {
        if (!equalsIgnoringCase(name, "Connection") &&
            !equalsIgnoringCase(name, "Proxy-Connection"))
            continue;
        const std::string_view token = trimSpaces(value);
        keepAlive = keepAlive || equalsIgnoringCase(token, "keep-alive");
        close = close || equalsIgnoringCase(token, "close");
    }
    return http10Request ? keepAlive && !close : !close;
}

} // namespace web
