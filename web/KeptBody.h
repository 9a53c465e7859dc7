// The sink that keeps a reply's body in a string. Its storage follows the body's bytes: a
// declared length is reserved for up front, up to a cap, and given back when the body ends well
// short of it; otherwise the storage doubles as it fills, and the storage it outgrows is given
// back as it is copied. Pages are mapped as the bytes reach them. bench/plain_kept_body.cpp
// defines this class once more, plainly, for a build of the client that bench/run measures beside
// this one.
#pragma once

#include "BodySink.h"

#include <string>

namespace web {

class KeptBody final : public BodySink {
public:
    // Appends the body's bytes to `body`, which must outlive the sink.
    explicit KeptBody(std::string& body) : body_(body) {}

    void expect(std::uint64_t length) override;
    void take(const char* bytes, std::size_t count) override;
    // Never stores bytes past the limit: they stay unread.
    bool takePastLimit(const char* bytes, std::size_t count) override;
    void finish() override;

private:
    std::string& body_;
    // Storage was reserved for a declared length.
    bool reserved_ = false;
};

} // namespace web
