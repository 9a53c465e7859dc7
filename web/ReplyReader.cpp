// Reply reading. Every loop ends when the source ends or throws, or when the body reaches its
// limit; the reader itself holds no more than its buffer and one line.
#include "ReplyReader.h"

#include "AsciiText.h"
#include "DiscardedBody.h"
#include "IdExceptions.h"
#include "KeptBody.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace web {
namespace {

// Thrown inside the reader when a body would pass its limit; readBodyTo returns false for it.
struct BodyLimitReached {};

[[noreturn]] void invalidChunk() {
    throw EIdException("Invalid chunked body in reply");
}

std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMebibyte = 1024 * 1024;
    // Only whole mebibytes are shortened, so the number stays exact: 67108864 gives "64 MiB",
    // 1572864 gives "1572864 bytes".
    if (bytes >= kMebibyte && bytes % kMebibyte == 0)
        return std::to_string(bytes / kMebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::string bodyTooLargeMessage(std::uint64_t limit) {
    return "Reply body too large (the limit is " + sizeText(limit) + ")";
}

std::uint64_t parseChunkSize(std::string_view line) {
    // "1A;name=x" leaves "1A", which is 26. A line without a delimiter is taken whole, and one
    // that starts with a space leaves no digits and is refused.
    const std::string_view digits = line.substr(0, line.find_first_of(" \t;"));
    if (digits.empty())
        invalidChunk();
    std::uint64_t size = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    // The second test refuses a number followed by something else, such as "5G"; the first also
    // covers values over 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size())
        invalidChunk();
    return size;
}

// The buffer starts uninitialised; only the bytes from begin_ up to end_ are ever meaningful. The
// source is held by reference and must outlive the reader.
ReplyReader::ReplyReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(std::make_unique_for_overwrite<char[]>(bufferSize)),
      capacity_(bufferSize) {}

bool ReplyReader::fill() {
    if (endOfStream_)
        return false;
    // With nothing unread, the whole buffer is free again. Callers consume what is buffered before
    // they call, which matters because a full buffer would leave room for 0 bytes, and a read of 0
    // bytes is taken for the end of the stream. The new bytes overwrite those that earlier views
    // point at.
    if (begin_ == end_)
        begin_ = end_ = 0;
    const std::size_t received = source_.read(buffer_.get() + end_, capacity_ - end_);
    if (received == 0) {
        // The end is remembered, so the source is not asked again after it has reported one.
        endOfStream_ = true;
        return false;
    }
    end_ += received;
    bytesReceived_ += received;
    return true;
}

bool ReplyReader::readLine(std::string& line) {
    line.clear();
    // Tells a stream that ended inside a line, which still yields that line, from one that ended
    // with nothing left.
    bool any = false;
    for (;;) {
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t taken = lf ? static_cast<std::size_t>(lf - start) : available;
        // Checked before the append, so `line` never grows past the limit even when no LF ever
        // comes. A CR before the LF counts towards the length.
        if (line.size() + taken > kMaxLineLength)
            throw EIdReadLnMaxLineLengthExceeded();
        line.append(start, taken);
        any = any || available > 0;
        if (lf) {
            begin_ += taken + 1;
            // The CR is looked for in `line`, not in the buffer, because it may have come with an
            // earlier fill: "abc\r" and then "\n".
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        // Everything buffered is in `line` now, so the next fill can use the whole buffer.
        begin_ = end_ = 0;
        if (!fill())
            return any;
    }
}

std::optional<std::string_view> ReplyReader::readLineView(std::string& spill) {
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    if (!lf) {
        // Nothing has been consumed yet, so readLine starts again from the same begin_ and
        // collects the line across fills.
        if (!readLine(spill))
            return std::nullopt;
        return std::string_view(spill);
    }
    std::size_t taken = static_cast<std::size_t>(lf - start);
    if (taken > kMaxLineLength)
        throw EIdReadLnMaxLineLengthExceeded();
    // Moving begin_ leaves the bytes where they are, so the returned view holds until a later fill
    // overwrites them.
    begin_ += taken + 1;
    if (taken > 0 && start[taken - 1] == '\r')
        --taken;
    return std::string_view(start, taken);
}

void ReplyReader::readHeaders(ReplyHead& head) {
    std::string spill;
    std::size_t blockSize = head.statusLine.size() + 2;
    for (;;) {
        const std::optional<std::string_view> read = readLineView(spill);
        if (!read) {
            head.cutShort = true;
            return;
        }
        const std::string_view line = *read;
        blockSize += line.size() + 2;
        // Tested for each line before it is stored, so many short lines are stopped as surely as a
        // few long ones. Folded, skipped and empty lines count too.
        if (blockSize > kMaxHeaderBlockSize)
            throw EIdException("Reply header block too large");
        if (line.empty())
            return;
        if (line.front() == ' ' || line.front() == '\t') {
            // An obsolete folded line (RFC 9112 section 5.2) continues the previous value.
            const std::string_view more = trimSpaces(line);
            // A folded line ahead of the first header has no value to continue and is dropped.
            if (!head.headers.empty() && !more.empty())
                head.headers.continueLast(more);
            continue;
        }
        const auto colon = line.find(':');
        // A line without a colon is skipped rather than failing the reply.
        if (colon == std::string_view::npos)
            continue;
        head.headers.add(trimSpaces(line.substr(0, colon)), trimSpaces(line.substr(colon + 1)));
    }
}

ReplyHead ReplyReader::readHead() {
    ReplyHead head;
    readHead(head);
    return head;
}

void ReplyReader::readHead(ReplyHead& head) {
    for (;;) {
        // Reset on every round, so nothing from a 100 reply, or from the previous use of `head`,
        // shows up in the reply that is returned.
        head.statusCode = -1;
        head.headers.clear();
        head.cutShort = false;
        for (int emptyLines = 0;; ++emptyLines) {
            if (!readLine(head.statusLine))
                throw EIdConnClosedGracefully();
            if (!head.statusLine.empty())
                break;
            // Sixteen empty lines are skipped; the seventeenth finds the counter at 16 and throws.
            if (emptyLines == kMaxEmptyLinesBeforeStatus)
                throw EIdException("Reply has no status line");
        }
        head.statusCode = parseStatusCode(head.statusLine);
        readHeaders(head);
        // Other 1xx replies are returned to the caller. If the stream ends inside the headers of a
        // 100 reply, the next round finds no status line and throws EIdConnClosedGracefully.
        if (head.statusCode != 100)
            return;
    }
}

void ReplyReader::checkBodyRoom(std::uint64_t count) const {
    // Compares with the room left instead of adding, because a huge chunk size could wrap the sum.
    // With a limit of 100 and 90 bytes taken, 10 more pass and 11 throw. The min keeps the
    // subtraction from going below zero.
    if (count > bodyLimit_ - std::min(bodyBytes_, bodyLimit_))
        throw BodyLimitReached();
}

void ReplyReader::handToSink(BodySink& sink, std::size_t count) {
    const char* bytes = buffer_.get() + begin_;
    // A piece that passes the limit is not split: the sink is offered all of it. If it declines,
    // the bytes stay unread in the buffer; either way they are not added to bodyBytes_.
    if (count > bodyLimit_ - std::min(bodyBytes_, bodyLimit_)) {
        if (sink.takePastLimit(bytes, count))
            begin_ += count;
        throw BodyLimitReached();
    }
    sink.take(bytes, count);
    // Consumed only after the sink has returned, so bytes whose take() throws remain unread.
    // `count` may be 0 here.
    begin_ += count;
    bodyBytes_ += count;
}

void ReplyReader::readExactly(std::uint64_t count, BodySink& sink) {
    // A length that cannot fit fails before its bytes are waited for.
    checkBodyRoom(count);
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    handToSink(sink, buffered);
    count -= buffered;
    // If bytes are still missing, the buffer has been emptied, so fill has its full capacity. A
    // stream that ends early leaves the loop without an error.
    while (count > 0 && fill()) {
        const std::size_t taken =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
        handToSink(sink, taken);
        count -= taken;
    }
}

void ReplyReader::readChunked(BodySink& sink) {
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
        readExactly(size, sink);
        // Chunk data is followed by a line end, so this line must be empty. A size of 3 before
        // "abcd" leaves "d" here and is refused. When the stream ended inside the chunk, there is
        // no line and the body ends with what arrived.
        if (!readLine(line))
            return;
        if (!line.empty())
            invalidChunk();
    }
}

void ReplyReader::readUntilClose(BodySink& sink) {
    // Bytes that arrived together with the headers are already buffered and have to go first.
    handToSink(sink, end_ - begin_);
    while (fill())
        handToSink(sink, end_ - begin_);
}

bool ReplyReader::readBodyTo(const BodyFraming& framing, BodySink& sink) {
    // The limit applies to each body separately, not to the connection.
    bodyBytes_ = 0;
    try {
        readFramedBody(framing, sink);
    } catch (const BodyLimitReached&) {
        // Only the limit becomes a result; exceptions from the source, the sink or a bad chunk
        // pass through, also without finish().
        return false;
    }
    sink.finish();
    return true;
}

void ReplyReader::readBody(const BodyFraming& framing, std::string& body) {
    KeptBody sink(body);
    if (!readBodyTo(framing, sink))
        throw EIdException(bodyTooLargeMessage(bodyLimit_));
}

bool ReplyReader::discardBody(const BodyFraming& framing, std::string& kept, std::size_t keep) {
    DiscardedBody sink(kept, keep);
    return readBodyTo(framing, sink);
}

void ReplyReader::readFramedBody(const BodyFraming& framing, BodySink& sink) {
    switch (framing.kind) {
    case BodyFramingKind::None:
        return;
    case BodyFramingKind::Length:
        // Checked before the sink sets anything aside for it.
        checkBodyRoom(framing.length);
        // Only this framing knows the size in advance; for the others the sink gets no expect().
        sink.expect(framing.length);
        readExactly(framing.length, sink);
        return;
    case BodyFramingKind::Chunked:
        readChunked(sink);
        return;
    case BodyFramingKind::UntilClose:
        readUntilClose(sink);
        return;
    }
}

} // namespace web
