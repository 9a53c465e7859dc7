// The kept body's storage as it would be written first: the string's own growth, nothing reserved
// and nothing mapped or given back ahead. kvilon-http-plain is the client built with this file in
// place of web/KeptBody.cpp, so that bench/run measures what the tuned storage saves.
#include "KeptBody.h"

namespace web {

void KeptBody::expect(std::uint64_t) {}

void KeptBody::take(const char* bytes, std::size_t count) {
    body_.append(bytes, count);
}

bool KeptBody::takePastLimit(const char*, std::size_t) {
    return false;
}

void KeptBody::finish() {}

} // namespace web
