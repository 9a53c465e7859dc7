// Fuzz target: where the memo cuts a long paragraph into blocks. Every cut, whether made for a
// whole paragraph, proven from the text near a place, or left after mending given cuts, must be a
// place where a wrapped line of the whole paragraph starts. The wrap is the fixed-width one of the
// tests, both ways it treats words longer than a line, with small block lengths.
//
// Input: [line width] [choices] [cuts: n, then n bytes] [text: bytes, each a character of a small
// alphabet of letters, spaces, a tab and a surrogate pair, or of Latin-1 with choice bit 1]
#include "FixedWidthWrap.h"
#include "LineCuts.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, qsizetype at) {
    std::fprintf(stderr, "line_cuts: %s (%lld)\n", what, static_cast<long long>(at));
    std::abort();
}

QString textOf(std::string_view bytes, bool latin1) {
    if (latin1)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    static constexpr char16_t kAlphabet[] = u"  ab cde\txyzжщ!";
    constexpr qsizetype kLetters = sizeof(kAlphabet) / sizeof(char16_t) - 1;
    QString text;
    for (const char byte : bytes) {
        const auto choice = std::uint8_t(byte) % (kLetters + 1);
        if (choice == kLetters)
            text += QStringLiteral("\U0001F600");
        else
            text += QChar(kAlphabet[choice]);
    }
    return text;
}

void checkLineStarts(const std::set<qsizetype>& starts, const std::vector<qsizetype>& cuts,
                     const char* what) {
    for (size_t i = 0; i < cuts.size(); ++i) {
        if (!starts.count(cuts[i]))
            fail(what, cuts[i]);
        if (i > 0 && cuts[i] <= cuts[i - 1])
            fail("cuts out of order", cuts[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    if (input.size() < 3)
        return 0;
    const int lineWidth = 4 + std::uint8_t(input[0]) % 60;
    const auto choices = std::uint8_t(input[1]);
    const std::size_t cutCount = std::min<std::size_t>(std::uint8_t(input[2]), input.size() - 3);
    const std::string_view cutBytes = input.substr(3, cutCount);
    const QString paragraph = textOf(input.substr(3 + cutCount), choices & 2);

    const FixedWidthWrap wrap(lineWidth, choices & 1);
    text::linecuts::CutLengths lengths;
    lengths.longParagraph = 64 << (choices >> 2 & 3);
    lengths.blockLength = lengths.longParagraph / 2;
    lengths.layoutWindow = 16;
    lengths.lineWindow = 8;
    lengths.proofFirstLook = 8;
    lengths.proofLookBack = 256;
    lengths.checkBack = 30;

    const std::vector<qsizetype> all = wrap.lineStarts(paragraph);
    const std::set<qsizetype> starts(all.begin() + 1, all.end());

    const std::vector<qsizetype> cuts = text::linecuts::exactCuts(paragraph, wrap, lengths);
    checkLineStarts(starts, cuts, "an exact cut is no line start");
    for (size_t i = 0; i < cuts.size(); ++i)
        if (cuts[i] - (i ? cuts[i - 1] : 0) < lengths.blockLength)
            fail("a block shorter than the block length", cuts[i]);

    // Given cuts anywhere in the paragraph, in order, mended as after an edit of all of it.
    std::vector<qsizetype> given;
    for (const char byte : cutBytes)
        given.push_back(given.empty() ? 0 : given.back() + std::uint8_t(byte));
    if (!given.empty())
        given.erase(given.begin());
    given.erase(std::remove_if(given.begin(), given.end(),
                               [&](qsizetype cut) { return cut > paragraph.size(); }),
                given.end());
    const text::linecuts::Mending mending =
        text::linecuts::mendCuts(paragraph, given, LLONG_MAX, wrap, lengths);
    std::vector<qsizetype> mended;
    for (size_t i = 0; i < given.size(); ++i)
        if (!std::binary_search(mending.removed.begin(), mending.removed.end(), i))
            mended.push_back(given[i]);
    mended.insert(mended.end(), mending.added.begin(), mending.added.end());
    std::sort(mended.begin(), mended.end());
    checkLineStarts(starts, mended, "a mended cut is no line start");

    for (const char byte : cutBytes.substr(0, 4)) {
        const qsizetype from = paragraph.size() * std::uint8_t(byte) / 256;
        const qsizetype start = text::linecuts::provenLineStart(paragraph, from, wrap, lengths);
        if (start >= 0 && (start < from || (start > 0 && !starts.count(start))))
            fail("a proven line start is none", start);
    }
    return 0;
}
