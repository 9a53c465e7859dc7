// Fuzz target: cutting the digest out of the digest page's reply. The page is a peer's, so any
// bytes may come; the cut is compared with a slow, literal reading of the rule, byte by byte with
// 1-based positions, which shares no code with the one the window uses.
#include "DigestText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The reply as lines joined with CR LF after each: a line ends at CR LF, a lone CR or a lone LF,
// and a zero byte ends the text.
std::string normalised(std::string_view reply) {
    std::string text;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < reply.size() && reply[i] != '\0'; ++i) {
        const char c = reply[i];
        if (c == '\r' || c == '\n') {
            text += line + "\r\n";
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        text += line + "\r\n";
    return text;
}

// 1-based position of the first `needle` at or after 1-based `from`; 0 when there is none.
long long firstAt(const std::string& text, std::string_view needle, long long from) {
    for (long long p = from;
         p + static_cast<long long>(needle.size()) - 1 <= static_cast<long long>(text.size());
         ++p) {
        bool same = true;
        for (std::size_t k = 0; k < needle.size() && same; ++k)
            same = text[static_cast<std::size_t>(p - 1) + k] == needle[k];
        if (same)
            return p;
    }
    return 0;
}

std::string literalDigest(std::string_view reply) {
    const std::string text = normalised(reply);
    const long long p = firstAt(text, "<textarea", 1);
    const long long start = p == 0 ? 1 : p;
    const long long a = firstAt(text, "</", start);
    const long long b = firstAt(text, ">", start);
    const long long count = a - b - 1;
    std::string result;
    for (long long i = b + 1; i < b + 1 + count && i <= static_cast<long long>(text.size()); ++i)
        result += text[static_cast<std::size_t>(i - 1)];
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(bytes), size);
    const std::string digest = text::digestText(reply);
    const std::string expected = literalDigest(reply);
    if (digest != expected) {
        std::fprintf(stderr, "digest_text: got %zu bytes, the rule gives %zu\n", digest.size(),
                     expected.size());
        std::abort();
    }
    return 0;
}
