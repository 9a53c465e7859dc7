// Where the reply reader hands a body's bytes as they arrive. The reader reads the framing and
// counts the bytes against the body limit; what becomes of the bytes is the sink's business:
// KeptBody keeps the body, DiscardedBody throws it away.
#pragma once

#include <cstddef>
#include <cstdint>

namespace web {

class BodySink {
public:
    virtual ~BodySink() = default;

    // The body's declared length, before any of its bytes; never more than the body limit. The
    // bytes that follow may stop short of it, when the stream ends early.
    virtual void expect(std::uint64_t length) = 0;

    // The next `count` bytes of the body, all within the body limit.
    virtual void take(const char* bytes, std::size_t count) = 0;

    // Bytes that would carry the body past its limit; the reader stops after them. Returns true
    // when the sink has used them up, and they are then read; false leaves them unread. A sink
    // that stores the body must not store them.
    virtual bool takePastLimit(const char* bytes, std::size_t count) = 0;

    // The body has ended within its limit: at the end its framing gives, or where the stream
    // ended.
    virtual void finish() = 0;
};

} // namespace web
