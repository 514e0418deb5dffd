#pragma once
// Test helper: finds byte sequences that are valid multi-byte UTF-8, which in a code page 437
// text means that UTF-8 slipped in where single CP437 bytes were meant.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cltest {

inline bool has_utf8_multibyte(std::string_view text) {
    auto cont = [&](size_t i) { return i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80; };
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t b = uint8_t(text[i]);
        size_t extra = b >= 0xC2 && b <= 0xDF   ? 1
                       : b >= 0xE0 && b <= 0xEF ? 2
                       : b >= 0xF0 && b <= 0xF4 ? 3
                                                : 0;
        if (extra == 0) continue;
        bool all = true;
        for (size_t k = 1; k <= extra; ++k) all = all && cont(i + k);
        if (all) return true;
    }
    return false;
}

}  // namespace cltest
