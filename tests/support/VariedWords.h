// Text that looks like words but never repeats as a whole, the same on every run: for the memo's
// long lines, the block cuts and the memo's benchmark. No Qt, so the benchmarks can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testtext {

// `size` bytes of Windows-1251 text: words of Latin or Cyrillic letters (one alphabet a word), up
// to `longestWord` letters long, with runs of up to `spaces` spaces between them.
inline std::string variedWords(std::size_t size, int spaces = 1, int longestWord = 10) {
    std::string text;
    text.reserve(size + std::size_t(longestWord) + std::size_t(spaces));
    std::uint32_t random = 2024;
    auto next = [&random](int below) {
        random = random * 1664525u + 1013904223u;
        return int((random >> 8) % std::uint32_t(below));
    };
    while (text.size() < size) {
        const bool cyrillic = next(2) == 0;
        for (int n = 1 + next(longestWord); n > 0; --n)
            text += cyrillic ? char(0xe0 + next(32)) : char('a' + next(26));
        text.append(std::size_t(1 + next(spaces)), ' ');
    }
    text.resize(size);
    return text;
}

} // namespace testtext
