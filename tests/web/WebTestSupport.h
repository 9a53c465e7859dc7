// Helpers shared by the web layer's tests: naming a failure's kind, bytes for QCOMPARE, a
// byte source that hands out a fixed reply in pieces, and a resolver that knows a few names.
#pragma once

#include "AsciiText.h"
#include "ByteSource.h"
#include "IdExceptions.h"
#include "NameLookup.h"
#include "SocketApi.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace webtest {

// A resolver that answers 127.0.0.1 for these names, in any letter case, and knows no other, so
// that no query leaves the machine.
inline web::NameLookup loopbackNames(std::set<std::string> names) {
    std::set<std::string> lowered;
    for (const std::string& name : names)
        lowered.insert(web::asciiLowerCase(name));
    return [lowered](const std::string& name) {
        web::LookupReply reply;
        if (lowered.count(web::asciiLowerCase(name)))
            reply.addresses.push_back({127, 0, 0, 1});
        else
            reply.result = EAI_NONAME;
        return reply;
    };
}

inline QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// The most derived failure kind, by the names users' reports use.
inline QString kindOf(const web::EIdException& failure) {
    if (dynamic_cast<const web::EIdSocketError*>(&failure))
        return "EIdSocketError";
    if (dynamic_cast<const web::EIdConnClosedGracefully*>(&failure))
        return "EIdConnClosedGracefully";
    if (dynamic_cast<const web::EIdHTTPProtocolException*>(&failure))
        return "EIdHTTPProtocolException";
    if (dynamic_cast<const web::EIdReadTimeout*>(&failure))
        return "EIdReadTimeout";
    if (dynamic_cast<const web::EIdReadLnMaxLineLengthExceeded*>(&failure))
        return "EIdReadLnMaxLineLengthExceeded";
    if (dynamic_cast<const web::EIdIOHandlerPropInvalid*>(&failure))
        return "EIdIOHandlerPropInvalid";
    if (dynamic_cast<const web::EIdUnknownProtocol*>(&failure))
        return "EIdUnknownProtocol";
    return "EIdException";
}

// What a call ended with: "ok" or the failure's kind, and its message.
struct Result {
    QString kind = "ok";
    QByteArray message;
};

inline Result failureOf(const std::function<void()>& call) {
    Result result;
    try {
        call();
    } catch (const web::EIdException& failure) {
        result.kind = kindOf(failure);
        result.message = bytes(failure.message());
    }
    return result;
}

// Hands out `data` in pieces of at most `pieceSize` bytes (0: as much as asked for), then 0 for
// the end of the stream.
class PieceSource final : public web::ByteSource {
public:
    PieceSource(std::string data, std::size_t pieceSize)
        : data_(std::move(data)), pieceSize_(pieceSize) {}

    std::size_t read(char* buffer, std::size_t capacity) override {
        std::size_t count = std::min(capacity, data_.size() - position_);
        if (pieceSize_ > 0)
            count = std::min(count, pieceSize_);
        std::memcpy(buffer, data_.data() + position_, count);
        position_ += count;
        return count;
    }
    std::size_t remaining() const { return data_.size() - position_; }

private:
    std::string data_;
    std::size_t pieceSize_;
    std::size_t position_ = 0;
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when there is none.
inline long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Lets VmHWM measure the peak from now on (Linux 4.0 and later).
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace webtest
