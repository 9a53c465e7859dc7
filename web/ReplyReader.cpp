// Reply reading. Every loop ends when the source ends or throws, and every allocation is bounded
// by bytes already received: at most four times as many, plus one capped reservation for a
// declared length.
#include "ReplyReader.h"

#include "AsciiText.h"
#include "IdExceptions.h"
#include "MemoryPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace web {
namespace {

// A declared length is reserved for at once up to this size, so that a body is received into its
// final storage without being copied on the way; a peer that lies about the length makes the
// client set this much aside and no more (pages are touched only as bytes arrive, and a body that
// ends short is shrunk). A longer body grows with the bytes that arrive, and is given its whole
// declared length as soon as that is at most four times what it holds: one copy on the way
// rather than a series of doublings. (Under AddressSanitizer a reservation is not free: freeing
// it writes shadow memory for the whole of it.)
constexpr std::size_t maxReservation = 32 * 1024 * 1024;
// The string has to be resized (zero-filled) before a read straight into it: it is resized this
// much ahead of the bytes received at most, each byte once. The body's pages are mapped in steps
// of the same size.
constexpr std::size_t maxDirectRead = 256 * 1024;

[[noreturn]] void invalidChunk() {
    throw EIdException("Invalid chunked body in reply");
}

// Moves the body into storage of `capacity` bytes, with the pages the copy lands on mapped in
// one go first.
void regrow(std::string& body, std::size_t capacity) {
    std::string grown;
    grown.reserve(capacity);
    mapPagesForWriting(grown.data(), body.size());
    grown.append(body);
    body.swap(grown);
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

void ReplyReader::makeRoom(std::string& body, std::size_t count) {
    if (body.capacity() - body.size() < count) {
        std::size_t capacity =
            std::max({body.size() * 2, body.size() + count, body.size() + capacity_});
        if (declaredEnd_ > 0) {
            // declaredEnd_ covers `count`: the framing never asks for bytes past it.
            capacity =
                declaredEnd_ / 4 <= body.size() ? declaredEnd_ : std::min(capacity, declaredEnd_);
        }
        regrow(body, capacity);
    }
    if (body.data() != mappedStorage_) {
        mappedStorage_ = body.data();
        mappedEnd_ = body.size();
    }
    const std::size_t needed = body.size() + count;
    if (needed > mappedEnd_) {
        const std::size_t end =
            std::min(body.capacity(), std::max(needed, mappedEnd_ + maxDirectRead));
        mapPagesForWriting(body.data() + mappedEnd_, end - mappedEnd_);
        mappedEnd_ = end;
    }
}

void ReplyReader::appendToBody(std::string& body, std::size_t count) {
    makeRoom(body, count);
    body.append(buffer_.get() + begin_, count);
    begin_ += count;
}

std::uint64_t ReplyReader::readDirect(std::string& body, std::uint64_t wanted) {
    std::size_t filled = body.size();
    std::uint64_t taken = 0;
    try {
        while (taken < wanted) {
            if (filled == body.size()) {
                const std::size_t step = static_cast<std::size_t>(
                    std::min<std::uint64_t>(wanted - taken, maxDirectRead));
                makeRoom(body, step);
                body.resize(body.size() + step);
            }
            const std::size_t received = source_.read(body.data() + filled, body.size() - filled);
            if (received == 0) {
                endOfStream_ = true;
                break;
            }
            filled += received;
            taken += received;
            bytesReceived_ += received;
        }
    } catch (...) {
        body.resize(filled);
        throw;
    }
    body.resize(filled);
    return taken;
}

void ReplyReader::readExactly(std::uint64_t count, std::string& body) {
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    appendToBody(body, buffered);
    count -= buffered;
    if (count >= capacity_ / 2) {
        // Large remainders skip the buffer: one copy fewer.
        readDirect(body, count);
        return;
    }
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
    begin_ = end_ = 0;
    readDirect(body, UINT64_MAX);
}

void ReplyReader::readBody(const BodyFraming& framing, std::string& body) {
    mappedStorage_ = nullptr;
    declaredEnd_ = 0;
    switch (framing.kind) {
    case BodyFramingKind::None:
        return;
    case BodyFramingKind::Length: {
        const std::size_t room = SIZE_MAX - body.size();
        declaredEnd_ =
            body.size() + static_cast<std::size_t>(std::min<std::uint64_t>(framing.length, room));
        body.reserve(body.size() + std::min(declaredEnd_ - body.size(), maxReservation));
        readExactly(framing.length, body);
        declaredEnd_ = 0;
        // A body that ended well short of its declared length does not keep the storage.
        if (body.size() < body.capacity() / 2)
            body.shrink_to_fit();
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
