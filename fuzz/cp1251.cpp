// Fuzz target: the one crossing between single-byte text and Qt's strings. Reply bytes from a
// peer decode to one character each and come back unchanged; any text a user can type (here any
// UTF-16, unpaired surrogates included) encodes without failing, to no more bytes than it has
// code units, and encodes the same again after a round trip.
#include "Cp1251.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "cp1251: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(bytes), size);
    const QString text = text::cp1251::decode(reply);
    if (std::size_t(text.size()) != reply.size())
        fail("a byte did not decode to exactly one character");
    if (text::cp1251::encode(text) != reply)
        fail("decoded bytes did not encode back unchanged");

    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), bytes, units.size() * 2);
    const QString typed = QString::fromStdU16String(units);
    const std::string encoded = text::cp1251::encode(typed);
    if (encoded.size() > std::size_t(typed.size()))
        fail("more bytes than code units");
    if (text::cp1251::encode(text::cp1251::decode(encoded)) != encoded)
        fail("encoded text did not survive a round trip");
    return 0;
}
