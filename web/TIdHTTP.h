// The HTTP/1.x client instance: fixed request settings, Get and Post, one connection and one
// cookie store per instance. Failures are the exceptions of IdExceptions.h.
#pragma once

#include "IdExceptions.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// How long each blocking step of a request may take. The instance's own read time-out is "none";
// these limits keep a silent or trickling peer from holding the program for ever.
struct TIdHTTPLimits {
    std::chrono::milliseconds lookup{15000};      // host-name lookup
    std::chrono::milliseconds connect{15000};     // TCP connect
    std::chrono::milliseconds idle{30000};        // no byte received at all
    std::chrono::milliseconds headerBlock{60000}; // request sent -> end of reply header block
    std::chrono::milliseconds failingBody{2000};  // stall while reading a failing reply's body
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

private:
    struct State;
    std::unique_ptr<State> state_;
};
