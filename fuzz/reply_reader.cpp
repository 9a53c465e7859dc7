// Fuzz target: reading replies as the client reads them, from the status line to the end of the
// body, several replies in a row as on a kept-alive connection: a success's body kept up to the
// body limit, a failing reply's body thrown away. The first bytes of an input choose the reader's
// buffer size, its body limit and the sizes of the pieces the peer's bytes arrive in; the rest is
// what the peer sent. Every input is read twice, split as chosen and whole, and both
// reads must agree: the network's way of cutting a reply must never change what it reads as.
//
// Input: [buffer and limit choice] [piece count n] [n piece sizes, 0 = as much as asked for]
// [peer bytes]
#include "IdExceptions.h"
#include "ReplyHead.h"
#include "ReplyReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace {

constexpr std::size_t kBufferSizes[] = {16, 61, 4096, web::ReplyReader::kDefaultBufferSize};
// The client's own limit, and one that short inputs can pass.
constexpr std::uint64_t kBodyLimits[] = {web::ReplyReader::kDefaultBodyLimit, 100};
// The start of a failing reply's body that is kept.
constexpr std::size_t kKeptFailingBody = 32;
constexpr int kMaxReplies = 16;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "reply_reader: %s\n", what);
    std::abort();
}

// Hands out the peer's bytes in pieces of the chosen sizes, in turn.
class SplitSource final : public web::ByteSource {
public:
    SplitSource(std::string_view data, std::vector<std::size_t> pieces)
        : data_(data), pieces_(std::move(pieces)) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        if (capacity == 0)
            fail("read() asked for 0 bytes, which reads as the end of the stream");
        std::size_t count = std::min(capacity, data_.size() - position_);
        if (!pieces_.empty()) {
            const std::size_t piece = pieces_[next_++ % pieces_.size()];
            if (piece > 0)
                count = std::min(count, piece);
        }
        if (count == 0 && ++readsAfterEnd_ > 1000)
            fail("the reader keeps reading after the end of the stream");
        std::memcpy(buffer, data_.data() + position_, count);
        position_ += count;
        return count;
    }

    std::size_t handedOut() const { return position_; }

private:
    std::string_view data_;
    std::vector<std::size_t> pieces_;
    std::size_t next_ = 0;
    std::size_t position_ = 0;
    int readsAfterEnd_ = 0;
};

void appendField(std::string& transcript, std::string_view name, std::string_view value) {
    transcript.append(name).append("=").append(std::to_string(value.size())).append(":");
    transcript.append(value).append("\n");
}

// Reads replies the way the client does and writes down everything it learns, checking on the
// way that nothing holds more than has been handed over.
std::string readReplies(std::string_view data, std::size_t bufferSize, std::uint64_t bodyLimit,
                        std::vector<std::size_t> pieces) {
    SplitSource source(data, std::move(pieces));
    web::ReplyReader reader(source, bufferSize);
    reader.setBodyLimit(bodyLimit);
    std::string transcript;
    try {
        for (int replies = 0; replies < kMaxReplies && !reader.reachedEndOfStream(); ++replies) {
            const web::ReplyHead head = reader.readHead();
            if (head.statusLine.size() > web::ReplyReader::kMaxLineLength)
                fail("status line longer than the line limit");
            std::size_t held = head.statusLine.size();
            transcript += "reply " + std::to_string(head.statusCode) + "\n";
            appendField(transcript, "status", head.statusLine);
            for (const auto& [name, value] : head.headers) {
                held += name.size() + value.size();
                appendField(transcript, "name", name);
                appendField(transcript, "value", value);
            }
            if (held > source.handedOut())
                fail("the head holds more bytes than were received");
            if (held > web::ReplyReader::kMaxHeaderBlockSize)
                fail("the head holds more than the header block limit");

            const bool success = web::isSuccess(head);
            transcript += std::to_string(success) + std::to_string(web::isRedirect(head)) +
                          std::to_string(web::replyAllowsKeepAlive(true, head)) +
                          std::to_string(web::replyAllowsKeepAlive(false, head)) +
                          std::to_string(head.cutShort) + "\n";
            if (success && head.cutShort) {
                transcript += "undefined situation\n";
                break;
            }
            const web::BodyFraming framing = web::statusHasNoBody(head.statusCode)
                                                 ? web::BodyFraming{}
                                                 : web::bodyFramingOf(head);
            transcript += "framing " + std::to_string(int(framing.kind)) + " " +
                          std::to_string(framing.length) + "\n";
            std::string body;
            if (!success) {
                const bool whole = reader.discardBody(framing, body, kKeptFailingBody);
                if (body.size() > kKeptFailingBody)
                    fail("a failing reply's body kept more than asked");
                appendField(transcript, "failing body", body);
                if (!whole) {
                    transcript += "failing body over the limit\n";
                    break;
                }
                if (head.cutShort || framing.kind == web::BodyFramingKind::UntilClose)
                    break;
                continue;
            }
            reader.readBody(framing, body);
            if (body.size() > bodyLimit)
                fail("the body holds more than the body limit");
            if (body.size() > source.handedOut())
                fail("the body holds more bytes than were received");
            if (framing.kind == web::BodyFramingKind::Length && body.size() > framing.length)
                fail("the body is longer than its Content-Length");
            // One capped reservation for a declared length, otherwise growth by doubling.
            if (body.capacity() > 2 * 1024 * 1024 + 2 * body.size() + bufferSize)
                fail("the body reserved far more than it holds");
            appendField(transcript, "body", body);
            if (head.cutShort || framing.kind == web::BodyFramingKind::UntilClose)
                break;
        }
    } catch (const web::EIdException& failure) {
        transcript += std::string("failure ") + typeid(failure).name() + "\n";
        appendField(transcript, "message", failure.message());
    }
    return transcript;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(bytes), size);
    if (input.size() < 2)
        return 0;
    const std::size_t bufferSize = kBufferSizes[std::uint8_t(input[0]) % std::size(kBufferSizes)];
    const std::uint64_t bodyLimit =
        kBodyLimits[std::uint8_t(input[0]) / std::size(kBufferSizes) % std::size(kBodyLimits)];
    const std::size_t pieceCount =
        std::min<std::size_t>(std::uint8_t(input[1]) % 8, input.size() - 2);
    std::vector<std::size_t> pieces;
    for (std::size_t i = 0; i < pieceCount; ++i)
        pieces.push_back(std::uint8_t(input[2 + i]));
    const std::string_view data = input.substr(2 + pieceCount);

    const std::string split = readReplies(data, bufferSize, bodyLimit, pieces);
    const std::string whole =
        readReplies(data, web::ReplyReader::kDefaultBufferSize, bodyLimit, {});
    if (split != whole) {
        std::fprintf(stderr, "split read:\n%s\nwhole read:\n%s\n", split.c_str(), whole.c_str());
        fail("the same bytes read differently when split differently");
    }
    return 0;
}
