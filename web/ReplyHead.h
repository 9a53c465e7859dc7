// A reply's status line and header block, and the rules that follow from them alone: the outcome,
// how long the body is, and whether the connection may carry another request.
#pragma once

#include "AsciiText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

// A reply's headers in order, kept in one buffer: each name and value is a stretch of it, so a
// block of many short lines costs two appends a line rather than two strings.
class HeaderList {
public:
    using Header = std::pair<std::string_view, std::string_view>; // name, value

    class const_iterator {
    public:
        using value_type = Header;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        Header operator*() const { return list_->at(index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class HeaderList;
        const_iterator(const HeaderList* list, std::size_t index) : list_(list), index_(index) {}
        const HeaderList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    void add(std::string_view name, std::string_view value);
    // Empties the list and keeps its storage for the next block.
    void clear() {
        text_.clear();
        entries_.clear();
    }
    // Adds `more` to the last header's value, after a space (an obsolete folded line).
    void continueLast(std::string_view more);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Header at(std::size_t index) const {
        const Entry& entry = entries_[index];
        return {
            std::string_view(text_.data() + entry.nameBegin, entry.valueBegin - entry.nameBegin),
            std::string_view(text_.data() + entry.valueBegin, entry.valueEnd - entry.valueBegin)};
    }
    Header back() const { return at(entries_.size() - 1); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, entries_.size()}; }

private:
    // Offsets, not views, so that a copied or moved list stays whole.
    struct Entry {
        std::size_t nameBegin;
        std::size_t valueBegin; // the name ends here
        std::size_t valueEnd;
    };
    std::string text_;
    std::vector<Entry> entries_;
};

struct ReplyHead {
    std::string statusLine; // as received, without its line end
    int statusCode = -1;    // -1 when the second word is not a decimal number
    HeaderList headers;     // in order; names and values trimmed
    bool cutShort = false;  // the peer closed the connection inside the header block

    // The first value of a header (name in any letter case), or none.
    std::optional<std::string_view> find(std::string_view name) const;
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
