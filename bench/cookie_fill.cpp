// Times storing cookies as the cookie store fills: 300 cookies into an empty store, the 300 that
// bring it to its 3,000 limit, and 300 more into the full store (each dropping the oldest). The
// cookies come from 60 hosts in turns, 50 each at most, as "Set-Cookie" values with a path.
// Prints the milliseconds of the chosen 300, summed over 20 fills, first; then what it stored.
//
//   cookie_fill first|last|full
#include "CookieStore.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kHosts = 60;
constexpr int kBatch = 300;
constexpr int kRounds = 20;

struct Cookie {
    std::string host;
    std::string setCookie;
};

std::vector<Cookie> cookies(int count) {
    std::vector<Cookie> list;
    for (int i = 0; i < count; ++i) {
        Cookie cookie;
        cookie.host.append("h").append(std::to_string(i % kHosts)).append(".bench.test");
        cookie.setCookie.append("session")
            .append(std::to_string(i))
            .append("=0123456789abcdef0123456789abcdef; Path=/; HttpOnly");
        list.push_back(std::move(cookie));
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: cookie_fill first|last|full\n", stderr);
        return 2;
    }
    int timedFrom = 0;
    if (std::strcmp(argv[1], "last") == 0)
        timedFrom = 3000 - kBatch;
    else if (std::strcmp(argv[1], "full") == 0)
        timedFrom = 3000;
    else if (std::strcmp(argv[1], "first") != 0)
        return 2;
    const std::vector<Cookie> list = cookies(timedFrom + kBatch);
    const auto now = web::CookieStore::Clock::now();
    std::chrono::steady_clock::duration timed{};
    std::size_t kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        web::CookieStore store;
        for (int i = 0; i < timedFrom; ++i)
            store.store(list[i].setCookie, list[i].host, "/", now);
        const auto start = std::chrono::steady_clock::now();
        for (int i = timedFrom; i < timedFrom + kBatch; ++i)
            store.store(list[i].setCookie, list[i].host, "/", now);
        timed += std::chrono::steady_clock::now() - start;
        kept = store.cookies().size();
    }
    std::printf("%.3f ms for %d cookies stored %d times, %zu kept\n",
                std::chrono::duration<double, std::milli>(timed).count(), kBatch, kRounds, kept);
    return 0;
}
