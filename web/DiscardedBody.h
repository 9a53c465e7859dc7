// The sink of a body nobody will use (a failing reply's): its bytes are read only to keep the
// connection in step, and thrown away as they come but for the first few, kept for the error.
#pragma once

#include "BodySink.h"

#include <string>

namespace web {

class DiscardedBody final : public BodySink {
public:
    // Keeps the body's first `keep` bytes in `kept` (emptied first), which must outlive the sink.
    DiscardedBody(std::string& kept, std::size_t keep);

    void expect(std::uint64_t length) override;
    void take(const char* bytes, std::size_t count) override;
    // The bytes past the limit cost nothing to look at: their start is kept like any other, so
    // that the error shows the body's first bytes however they came.
    bool takePastLimit(const char* bytes, std::size_t count) override;
    void finish() override;

private:
    std::string& kept_;
    std::size_t keep_;
};

} // namespace web
