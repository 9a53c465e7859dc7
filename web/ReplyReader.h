// Reading a reply from a byte source: lines, the status line and header block (skipping 100
// replies), and the body by its framing, handed to a sink as its bytes arrive and counted against
// the body limit. Holds at most one buffer and one unfinished line of at most the line limit;
// what the body's bytes cost is the sink's (KeptBody, DiscardedBody).
#pragma once

#include "BodySink.h"
#include "ByteSource.h"
#include "ReplyHead.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace web {

class ReplyReader {
public:
    static constexpr std::size_t kMaxLineLength = 16384;
    // The status line and header lines of one reply together, two bytes counted for each line
    // end. Every stored header costs far more memory than a short line's bytes, so a peer
    // sending endless short lines must be stopped by size, not only by time.
    static constexpr std::size_t kMaxHeaderBlockSize = 1024 * 1024;
    static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
    // Empty lines skipped before a status line, at the start of a reply or after a 100 reply:
    // some servers send a stray line end there.
    static constexpr int kMaxEmptyLinesBeforeStatus = 16;
    static constexpr std::uint64_t kDefaultBodyLimit = 64 * 1024 * 1024;

    explicit ReplyReader(ByteSource& source, std::size_t bufferSize = kDefaultBufferSize);

    // Reads one line: up to LF, without the LF and without a CR just before it. A line of more
    // than kMaxLineLength bytes before its LF throws EIdReadLnMaxLineLengthExceeded. At the end of
    // the stream the unfinished line, if any, is the last line; returns false when there is none.
    bool readLine(std::string& line);

    // Reads status lines and header blocks until a status other than 100, skipping up to
    // kMaxEmptyLinesBeforeStatus empty lines before each status line. Throws
    // EIdConnClosedGracefully when the stream ends before a status line, and EIdException when
    // a header block is larger than kMaxHeaderBlockSize or the empty lines go on past their limit.
    ReplyHead readHead();
    // The same into `head`, whose storage a large block reuses instead of growing anew.
    void readHead(ReplyHead& head);

    // The most body bytes a sink takes; the bytes that pass it are offered to the sink once
    // (BodySink::takePastLimit) and reading stops there.
    void setBodyLimit(std::uint64_t limit) { bodyLimit_ = limit; }
    std::uint64_t bodyLimit() const { return bodyLimit_; }

    // Hands the body to `sink` by its framing and tells it when the body has ended. A stream
    // that ends early ends the body with what arrived. Returns false, without finishing the sink,
    // as soon as the body's length or its bytes pass the body limit: the rest of the body is left
    // unread. A bad chunk-size line throws EIdException.
    bool readBodyTo(const BodyFraming& framing, BodySink& sink);

    // Appends the body to `body` (KeptBody). A body longer than the body limit throws
    // EIdException (bodyTooLargeMessage).
    void readBody(const BodyFraming& framing, std::string& body);

    // Reads a body that nobody will use and throws it away as it comes, keeping only its first
    // `keep` bytes in `kept` (DiscardedBody). Returns false when it stopped at the body limit.
    bool discardBody(const BodyFraming& framing, std::string& kept, std::size_t keep);

    // Bytes received but not consumed: the connection is out of step with its replies.
    bool hasUnreadBytes() const { return begin_ != end_; }
    std::size_t unreadByteCount() const { return end_ - begin_; }
    // The peer closed the connection.
    bool reachedEndOfStream() const { return endOfStream_; }
    std::size_t bytesReceived() const { return bytesReceived_; }

private:
    bool fill();
    // A line as readLine reads it: a view of the buffer when the whole line is in it, else of
    // `spill`, which then holds it. Valid until the next read. Empty when the stream ended with
    // no line.
    std::optional<std::string_view> readLineView(std::string& spill);
    void readHeaders(ReplyHead& head);
    void readExactly(std::uint64_t count, BodySink& sink);
    void readChunked(BodySink& sink);
    void readUntilClose(BodySink& sink);
    void readFramedBody(const BodyFraming& framing, BodySink& sink);
    // Throws BodyLimitReached unless `count` more body bytes fit in the limit.
    void checkBodyRoom(std::uint64_t count) const;
    // Hands `count` buffered bytes to the sink.
    void handToSink(BodySink& sink, std::size_t count);

    ByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool endOfStream_ = false;
    std::size_t bytesReceived_ = 0;
    std::uint64_t bodyLimit_ = kDefaultBodyLimit;
    // Body bytes handed to the sink so far.
    std::uint64_t bodyBytes_ = 0;
};

// The message of a reply body over `limit` bytes, in the program's words; names the limit.
std::string bodyTooLargeMessage(std::uint64_t limit);

// The size on a chunk-size line: hexadecimal up to the first space, tab or ";" (extensions are
// ignored). Throws EIdException when it is not hexadecimal or does not fit in 64 bits.
std::uint64_t parseChunkSize(std::string_view line);

} // namespace web
