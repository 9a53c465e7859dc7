// The HTTP/1.x client instance: fixed request settings, Get and Post, one connection and one
// cookie store per instance. Failures are the exceptions of IdExceptions.h.
#pragma once

#include "IdExceptions.h"
#include "NameLookup.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace web {

// How long each blocking step of a request may take, and how much of a reply is kept. The
// instance's own read time-out is "none"; these limits keep a silent, trickling or endless peer
// from holding the program for ever or filling its memory.
struct TIdHTTPLimits {
    std::chrono::milliseconds lookup{15000};      // host-name lookup
    std::chrono::milliseconds connect{15000};     // TCP connect
    std::chrono::milliseconds idle{30000};        // no byte received at all
    std::chrono::milliseconds headerBlock{60000}; // request sent -> end of reply header block
    std::chrono::milliseconds reply{120000};      // request sent -> end of the reply's body
    std::chrono::milliseconds failingBody{2000};  // stall while reading a failing reply's body
    // Bytes of a successful reply's body; a longer one fails the request as soon as it shows.
    // A failing reply's body is read up to as many bytes and thrown away.
    std::uint64_t body = 64 * 1024 * 1024;
};

// The request settings every instance starts with. Only ContentType ever changes: the first Post
// makes it "application/x-www-form-urlencoded" for good. What the rest means on the wire is said
// where the request is written (RequestWriter.cpp).
struct TIdHTTPRequest {
    std::string ContentType = "text/html";
    std::string Accept = "text/html, */*";
    std::string UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    long long ContentLength = -1; // no "Content-Length" on a Get
};

struct TIdHTTPSettings {
    bool AllowCookies = true;
    std::string ProtocolVersion = "HTTP/1.1"; // for Get; a Post is always sent as HTTP/1.0
    TIdHTTPRequest Request;
};

class TIdHTTP {
public:
    TIdHTTP();
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    // GET over HTTP/1.1; returns the reply body byte for byte.
    std::string Get(const std::string& address);
    // Form POST over HTTP/1.0 of "name=value" lines; returns the reply body byte for byte.
    std::string Post(const std::string& address, const std::vector<std::string>& lines);

    TIdHTTPLimits& limits();
    const TIdHTTPSettings& settings() const;

    // The resolver this instance looks host names up with: the system's unless replaced (tests
    // answer from a table of their own, or fail or hang on purpose).
    void setResolver(web::NameLookup lookup);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace web
