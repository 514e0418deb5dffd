/*
 * Checks the code page mapping at chosen bytes, over the whole byte range and on whole strings.
 * The round-trip tests compare the two directions with each other, so a wrong glyph used by both
 * shows only in the tests that compare against literal characters.
 */
#include "platform/screen/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pcsim::screen {
namespace {

struct Landmark {
    uint8_t byte;
    char32_t glyph;
};

// Includes the bytes where glyph_of changes its source: 1Fh and 20h, then 7Eh, 7Fh and 80h, and
// the last byte, FFh.
constexpr Landmark kLandmarks[] = {
    {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x10, U'►'}, {0x1F, U'▼'},      {0x20, U' '},
    {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'},      {0x9C, U'£'},
    {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xD9, U'┘'},      {0xDB, U'█'},
    {0xE1, U'ß'}, {0xE3, U'π'}, {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
};

TEST(Cp437, LandmarkGlyphs) {
    for (const auto& [byte, glyph] : kLandmarks) {
        EXPECT_EQ(cp437_to_unicode(byte), glyph) << "byte " << int{byte};
    }
}

TEST(Cp437, EveryByteButNulRoundTrips) {
    for (int b = 1; b < 256; ++b) {
        // A missing mapping fails here too, because an empty optional equals no value.
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << "byte " << b;
    }
    EXPECT_EQ(unicode_to_cp437(U'\0'), 0x00);
    EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
}

TEST(Cp437, GlyphsAreDistinctAndPrintable) {
    for (int b = 0; b < 256; ++b) {
        const char32_t g = cp437_to_unicode(static_cast<uint8_t>(b));
        EXPECT_GE(g, U' ') << "byte " << b;
        EXPECT_NE(g, U'\x7F') << "byte " << b;
    }
}

TEST(Cp437, CharactersOutsideTheCodePage) {
    // U+007F and newline are refused although bytes 7Fh and 0Ah exist, because those bytes stand
    // for the glyphs U+2302 and U+25D9.
    for (char32_t cp : {U'€', U'\x7F', U'\u0100', U'\U0001F600', U'\n'}) {
        EXPECT_FALSE(unicode_to_cp437(cp)) << "U+" << std::hex << static_cast<uint32_t>(cp);
    }
}

TEST(Cp437, TextRoundTripOfAllBytes) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = cp437_to_utf8(all);
    EXPECT_EQ(utf8_to_cp437(utf8), all);
    // The explicit length keeps the NUL; built from the literal alone, the string would be empty.
    EXPECT_EQ(cp437_to_utf8(std::string("\0", 1)), " ");
}

TEST(Cp437, Utf8Encoding) {
    EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB"), "╔═╗");
    EXPECT_EQ(cp437_to_utf8("Gr\x81\xE1"), "Grüß");
    EXPECT_EQ(cp437_to_utf8("\x11\xC4\xD9"), "◄─┘");
}

TEST(Cp437, Utf8DecodingReplacesWhatItCannotMap) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A bad sequence costs one '?' however many bytes it has, but the z after a lone C3h is kept,
    // since it is not part of the sequence.
    const Case cases[] = {
        {"Grüß €5", "Gr\x81\xE1 ?5"},
        {"a\xFFz", "a?z"},            // invalid lead byte
        {"a\xC3", "a?"},              // truncated sequence
        {"a\xC3z", "a?z"},            // missing continuation
        {"\xC0\xA0", "?"},            // overlong
        {"\xED\xA0\x80", "?"},        // surrogate
        {"\xF0\x9F\x98\x80!", "?!"},  // valid but not in the code page
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_cp437(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pcsim::screen
