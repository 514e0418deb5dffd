/*
 * Translates between code page 437 bytes and Unicode, for single characters and for whole texts.
 * The byte-to-glyph direction picks from two fixed tables or passes ASCII through. The reverse
 * direction binary-searches a sorted table that is computed at compile time from that same forward
 * mapping, so a changed glyph carries over to it. The text functions loop over the
 * single-character ones and leave the UTF-8 work to append_utf8 and decode_utf8.
 */
#include "platform/screen/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace pcsim::screen {
namespace {

// Glyphs of the control range 00h-1Fh.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Glyphs of 80h-FFh.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// 20h-7Eh are their own code points and need no table. B0h, for example, reads kHigh[30h], which
// is U+2591.
constexpr char32_t glyph_of(unsigned byte) {
    if (byte < 0x20) return kLow[byte];
    if (byte == 0x7F) return 0x2302;
    if (byte >= 0x80) return kHigh[byte - 0x80];
    return byte;
}

using Entry = std::pair<char32_t, uint8_t>;

// Every glyph with its byte, sorted by code point; 00h is listed as U+0000 so that U+0020 stays 20h.
constexpr std::array<Entry, 256> make_reverse() {
    std::array<Entry, 256> table{};
    // Pairs sort by code point and then by byte, so if 00h were listed under U+0020 too, a search
    // for the space would find 00h first.
    for (unsigned b = 0; b < 256; ++b) table[b] = {b == 0 ? 0 : glyph_of(b), static_cast<uint8_t>(b)};
    std::sort(table.begin(), table.end());
    return table;
}

constexpr std::array<Entry, 256> kReverse = make_reverse();

constexpr uint8_t kUnknown = '?';

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
    return glyph_of(byte);
}

std::optional<uint8_t> unicode_to_cp437(char32_t cp) {
    // Space and U+007F are left to the search: the first finds 20h, the second has no entry, as
    // byte 7Fh shows U+2302.
    if (cp > 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
    const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                                     [](const Entry& e, char32_t key) { return e.first < key; });
    // lower_bound stops at the first entry not below cp, which may be another glyph: U+0100 lands
    // on U+0192 and is refused here.
    if (it == kReverse.end() || it->first != cp) return std::nullopt;
    return it->second;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    // Only a starting size, since a glyph can take several bytes: B0h becomes three.
    out.reserve(bytes.size());
    for (char c : bytes) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
    return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        // The loop ends only because decode_utf8 moves pos forward, past malformed input as well.
        const auto cp = decode_utf8(utf8, pos);
        const auto byte = cp ? unicode_to_cp437(*cp) : std::nullopt;
        out += static_cast<char>(byte.value_or(kUnknown));
    }
    return out;
}

}  // namespace pcsim::screen
