// Reply reading. Every loop ends when the source ends or throws, and every allocation is bounded
// by bytes already received (plus one capped reservation for a declared length).
#include "ReplyReader.h"

#include "IdExceptions.h"

#include <algorithm>
#include <cstring>

namespace web {
namespace {

// A declared length is trusted for one up-front reservation only up to this size.
constexpr std::size_t maxReservation = 1024 * 1024;
// Reads straight into the body ask for at most this much at a time, since the string has to be
// resized (and zero-filled) before the read.
constexpr std::size_t maxDirectRead = 256 * 1024;

[[noreturn]] void invalidChunk() {
    throw EIdException("Invalid chunked body in reply");
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::uint64_t parseChunkSize(std::string_view line) {
    const std::string_view digits = line.substr(0, line.find_first_of(" \t;"));
    if (digits.empty())
        invalidChunk();
    std::uint64_t size = 0;
    for (char c : digits) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            invalidChunk();
        if (size > (UINT64_MAX >> 4))
            invalidChunk();
        size = (size << 4) | static_cast<std::uint64_t>(value);
    }
    return size;
}

ReplyReader::ReplyReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(std::make_unique_for_overwrite<char[]>(bufferSize)),
      capacity_(bufferSize) {}

bool ReplyReader::fill() {
    if (endOfStream_)
        return false;
    if (begin_ == end_)
        begin_ = end_ = 0;
    const std::size_t received = source_.read(buffer_.get() + end_, capacity_ - end_);
    if (received == 0) {
        endOfStream_ = true;
        return false;
    }
    end_ += received;
    bytesReceived_ += received;
    return true;
}

bool ReplyReader::readLine(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t taken = lf ? static_cast<std::size_t>(lf - start) : available;
        if (line.size() + taken > maxLineLength)
            throw EIdReadLnMaxLineLengthExceeded();
        line.append(start, taken);
        any = any || available > 0;
        if (lf) {
            begin_ += taken + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        begin_ = end_ = 0;
        if (!fill())
            return any;
    }
}

void ReplyReader::readHeaders(ReplyHead& head) {
    std::string line;
    std::size_t blockSize = head.statusLine.size() + 2;
    for (;;) {
        if (!readLine(line)) {
            head.cutShort = true;
            return;
        }
        blockSize += line.size() + 2;
        if (blockSize > maxHeaderBlockSize)
            throw EIdException("Reply header block too large");
        if (line.empty())
            return;
        if (line.front() == ' ' || line.front() == '\t') {
            // An obsolete folded line (RFC 9112 section 5.2) continues the previous value.
            if (!head.headers.empty()) {
                std::string& value = head.headers.back().second;
                const std::string_view more = trimSpaces(line);
                if (!more.empty()) {
                    if (!value.empty())
                        value += ' ';
                    value += more;
                }
            }
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        head.headers.emplace_back(
            std::string(trimSpaces(std::string_view(line).substr(0, colon))),
            std::string(trimSpaces(std::string_view(line).substr(colon + 1))));
    }
}

ReplyHead ReplyReader::readHead() {
    for (;;) {
        ReplyHead head;
        if (!readLine(head.statusLine))
            throw EIdConnClosedGracefully();
        head.statusCode = parseStatusCode(head.statusLine);
        readHeaders(head);
        if (head.statusCode != 100)
            return head;
    }
}

std::size_t ReplyReader::readDirect(std::string& body, std::uint64_t wanted) {
    const std::size_t oldSize = body.size();
    if (body.capacity() == oldSize)
        body.reserve(std::max(oldSize * 2, oldSize + capacity_));
    const std::size_t room = body.capacity() - oldSize;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>({wanted, room, maxDirectRead}));
    body.resize(oldSize + count);
    const std::size_t received = source_.read(body.data() + oldSize, count);
    body.resize(oldSize + received);
    bytesReceived_ += received;
    if (received == 0)
        endOfStream_ = true;
    return received;
}

void ReplyReader::readExactly(std::uint64_t count, std::string& body) {
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    body.append(buffer_.get() + begin_, buffered);
    begin_ += buffered;
    count -= buffered;
    while (count > 0 && !endOfStream_) {
        if (count >= capacity_ / 2) {
            // Large remainders skip the buffer: one copy fewer.
            count -= readDirect(body, count);
        } else {
            if (!fill())
                return;
            const std::size_t taken =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
            body.append(buffer_.get() + begin_, taken);
            begin_ += taken;
            count -= taken;
        }
    }
}

void ReplyReader::readChunked(std::string& body) {
    std::string line;
    for (;;) {
        if (!readLine(line))
            return;
        const std::uint64_t size = parseChunkSize(line);
        if (size == 0) {
            // The trailer section ends at an empty line (RFC 9112 section 7.1.2).
            while (readLine(line) && !line.empty()) {
            }
            return;
        }
        readExactly(size, body);
        if (!readLine(line))
            return;
        if (!line.empty())
            invalidChunk();
    }
}

void ReplyReader::readUntilClose(std::string& body) {
    body.append(buffer_.get() + begin_, end_ - begin_);
    begin_ = end_ = 0;
    while (readDirect(body, UINT64_MAX) > 0) {
    }
}

void ReplyReader::readBody(const BodyFraming& framing, std::string& body) {
    switch (framing.kind) {
    case BodyFramingKind::None:
        return;
    case BodyFramingKind::Length:
        body.reserve(body.size() + static_cast<std::size_t>(
                                       std::min<std::uint64_t>(framing.length, maxReservation)));
        readExactly(framing.length, body);
        return;
    case BodyFramingKind::Chunked:
        readChunked(body);
        return;
    case BodyFramingKind::UntilClose:
        readUntilClose(body);
        return;
    }
}

} // namespace web
