// Reply reading. Every loop ends when the source ends or throws, or when the body reaches its
// limit, and every allocation is bounded by bytes already received: at most twice as many, plus
// one capped reservation for a declared length. The storage a body outgrows is given back to the
// system as it is copied, so a body never holds much more memory than its own size.
#include "ReplyReader.h"

#include "AsciiText.h"
#include "IdExceptions.h"
#include "MemoryPages.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace web {
namespace {

// A declared length is reserved for at once up to this size, twice the default body limit, so
// that the body is received into its final storage without being copied on the way (with 32 MiB
// here, the copies made a 100 MB body take about a fifth longer). A peer that lies about the
// length makes the client set this much address space aside and no more: pages are mapped only as
// bytes arrive, and a body that ends short is shrunk. A longer body grows as it arrives, like a
// body of unknown length.
constexpr std::size_t maxReservation = 128 * 1024 * 1024;
// The body's pages are mapped this much at a time, just before its bytes land there.
constexpr std::size_t mappingStep = 256 * 1024;

// Thrown inside the reader when a body would pass its limit; readBody and discardBody turn it into
// their own outcomes.
struct BodyLimitReached {};

[[noreturn]] void invalidChunk() {
    throw EIdException("Invalid chunked body in reply");
}

// Moves the body into storage of `capacity` bytes, a step at a time: each step's pages in the new
// storage are mapped in one go, and the old storage's pages are given back once copied, so the
// move costs about one step of memory more than the body (a plain copy would hold both).
void regrow(std::string& body, std::size_t capacity) {
    constexpr std::size_t step = 1024 * 1024;
    std::string grown;
    grown.reserve(capacity);
    std::size_t released = 0;
    for (std::size_t copied = 0; copied < body.size();) {
        const std::size_t count = std::min(step, body.size() - copied);
        mapPagesForWriting(grown.data() + copied, count);
        grown.append(body.data() + copied, count);
        copied += count;
        released += releasePages(body.data() + released, copied - released);
    }
    body.swap(grown);
}

// Gets the body's storage ready for `count` more bytes: doubled when they do not fit, and its
// pages mapped a step at a time as the bytes reach them.
void makeRoom(std::string& body, std::size_t count) {
    if (body.capacity() - body.size() < count)
        regrow(body, std::max(body.capacity() * 2, body.size() + count));
    // Maps each step of the storage once, when the first of these bytes lands in it.
    const std::size_t end = body.size() + count;
    for (std::size_t at = (body.size() + mappingStep - 1) / mappingStep * mappingStep; at < end;
         at += mappingStep)
        mapPagesForWriting(body.data() + at, std::min(mappingStep, body.capacity() - at));
}

std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::string bodyTooLargeMessage(std::uint64_t limit) {
    return "Reply body too large (the limit is " + sizeText(limit) + ")";
}

std::uint64_t parseChunkSize(std::string_view line) {
    const std::string_view digits = line.substr(0, line.find_first_of(" \t;"));
    if (digits.empty())
        invalidChunk();
    std::uint64_t size = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        invalidChunk();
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
        for (int emptyLines = 0;; ++emptyLines) {
            if (!readLine(head.statusLine))
                throw EIdConnClosedGracefully();
            if (!head.statusLine.empty())
                break;
            if (emptyLines == maxEmptyLinesBeforeStatus)
                throw EIdException("Reply has no status line");
        }
        head.statusCode = parseStatusCode(head.statusLine);
        readHeaders(head);
        if (head.statusCode != 100)
            return head;
    }
}

void ReplyReader::checkBodyRoom(std::uint64_t count) const {
    if (count > bodyLimit_ - std::min(bodyBytes_, bodyLimit_))
        throw BodyLimitReached();
}

void ReplyReader::appendToBody(std::string& body, std::size_t count) {
    if (discarding_) {
        const std::size_t kept = std::min(count, keep_ - std::min(keep_, body.size()));
        body.append(buffer_.get() + begin_, kept);
        begin_ += count;
        bodyBytes_ += count;
        if (bodyBytes_ > bodyLimit_)
            throw BodyLimitReached();
        return;
    }
    checkBodyRoom(count);
    makeRoom(body, count);
    body.append(buffer_.get() + begin_, count);
    begin_ += count;
    bodyBytes_ += count;
}

void ReplyReader::readExactly(std::uint64_t count, std::string& body) {
    // A length that cannot fit fails before its bytes are waited for.
    checkBodyRoom(count);
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    appendToBody(body, buffered);
    count -= buffered;
    while (count > 0 && fill()) {
        const std::size_t taken =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
        appendToBody(body, taken);
        count -= taken;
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
    appendToBody(body, end_ - begin_);
    while (fill())
        appendToBody(body, end_ - begin_);
}

void ReplyReader::readBody(const BodyFraming& framing, std::string& body) {
    discarding_ = false;
    bodyBytes_ = 0;
    try {
        readFramedBody(framing, body);
    } catch (const BodyLimitReached&) {
        throw EIdException(bodyTooLargeMessage(bodyLimit_));
    }
}

bool ReplyReader::discardBody(const BodyFraming& framing, std::string& kept, std::size_t keep) {
    discarding_ = true;
    keep_ = keep;
    bodyBytes_ = 0;
    kept.clear();
    try {
        readFramedBody(framing, kept);
    } catch (const BodyLimitReached&) {
        discarding_ = false;
        return false;
    } catch (...) {
        discarding_ = false;
        throw;
    }
    discarding_ = false;
    return true;
}

void ReplyReader::readFramedBody(const BodyFraming& framing, std::string& body) {
    switch (framing.kind) {
    case BodyFramingKind::None:
        return;
    case BodyFramingKind::Length: {
        if (discarding_) {
            readExactly(framing.length, body);
            return;
        }
        checkBodyRoom(framing.length);
        body.reserve(body.size() + static_cast<std::size_t>(
                                       std::min<std::uint64_t>(framing.length, maxReservation)));
        readExactly(framing.length, body);
        // A body that ended well short of its declared length does not keep the storage.
        if (body.size() < body.capacity() / 2)
            regrow(body, body.size());
        return;
    }
    case BodyFramingKind::Chunked:
        readChunked(body);
        return;
    case BodyFramingKind::UntilClose:
        readUntilClose(body);
        return;
    }
}

} // namespace web
