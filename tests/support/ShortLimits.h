// Time limits short enough that a test of a silent, slow or broken peer takes a fraction of a
// second instead of the minutes the program allows. Each test that waits limits out uses one of
// the sets below; they differ on purpose, and a limit a set leaves out keeps the program's own.
#pragma once

#include "TIdHTTP.h"

#include <chrono>

namespace shortlimits {

using namespace std::chrono_literals;

// Every kind of reply, sent whole and in small pieces: idle and header-block limits with room
// for a reply that comes slowly but steadily.
inline constexpr web::TIdHTTPLimits kReplies{.lookup = 2000ms,
                                             .connect = 2000ms,
                                             .idle = 3000ms,
                                             .headerBlock = 5000ms,
                                             .failingBody = 300ms};

// Connections kept, closed and opened again: a failing reply that stalls ends quickly, and a
// server that never answers a request sent again cannot hold a row long.
inline constexpr web::TIdHTTPLimits kReuse{.lookup = 2000ms,
                                           .connect = 2000ms,
                                           .idle = 2000ms,
                                           .headerBlock = 4000ms,
                                           .failingBody = 300ms};

// Cookies through the client: only reading the reply is shortened; names are looked up and
// connected to with the program's own limits.
inline constexpr web::TIdHTTPLimits kCookies{
    .idle = 2000ms, .headerBlock = 4000ms, .failingBody = 300ms};

// Broken and hostile peers: each row waits out one of these, so they are the shortest that keep
// a well-behaved loopback server inside them, with the whole reply bounded too.
inline constexpr web::TIdHTTPLimits kFaults{.lookup = 1000ms,
                                            .connect = 1000ms,
                                            .idle = 500ms,
                                            .headerBlock = 1500ms,
                                            .reply = 3000ms,
                                            .failingBody = 300ms};

// The same peers when a row must end on a size limit while the peer writes at full speed: the
// size limit has to win, so the time limits only stop a hang. With the short set a loaded
// machine (or a sanitizer build) can hit the header-block or whole-reply limit first.
inline constexpr web::TIdHTTPLimits kFaultsAtFullSpeed{.lookup = 1000ms,
                                                       .connect = 1000ms,
                                                       .idle = 2000ms,
                                                       .headerBlock = 8000ms,
                                                       .reply = 8000ms,
                                                       .failingBody = 300ms};

// A broken peer met through the windows: the error box must show while the test waits, so the
// reading limits are shorter still; lookup and connect keep the program's own.
inline constexpr web::TIdHTTPLimits kWindows{
    .idle = 300ms, .headerBlock = 800ms, .reply = 1500ms, .failingBody = 300ms};

} // namespace shortlimits

// Gives the client the time limits of `limits`; its body limit stays as it is.
inline void useShortLimits(web::TIdHTTP& client, const web::TIdHTTPLimits& limits) {
    web::TIdHTTPLimits& own = client.limits();
    own.lookup = limits.lookup;
    own.connect = limits.connect;
    own.idle = limits.idle;
    own.headerBlock = limits.headerBlock;
    own.reply = limits.reply;
    own.failingBody = limits.failingBody;
}
