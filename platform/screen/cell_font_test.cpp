/*
 * Checks the font lookup in two ways: against the console fonts installed on the host, and against
 * small PSF images built in memory. The first shows that the standard file sets cover code page
 * 437 closely enough; the second pins down the search order and the size rule without depending on
 * real files. The coverage test needs the font files in the default directory, as loading throws
 * without them.
 */
#include "platform/screen/cell_font.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/screen/cp437.hpp"
#include "platform/screen/font_error.hpp"
#include "platform/screen/psf_test_fonts.hpp"

namespace pcsim::screen {
namespace {

using ::testing::HasSubstr;

std::vector<int> missing_cp437_glyphs(const CellFont& font) {
    std::vector<int> missing;
    for (int b = 0; b < 256; ++b) {
        if (!font.glyph_for(cp437_to_unicode(static_cast<uint8_t>(b)))) missing.push_back(b);
    }
    return missing;
}

// Hexadecimal, as code page bytes are usually written: 158 and 169 come out as "9e a9 ".
std::string hex_list(const std::vector<int>& bytes) {
    std::ostringstream out;
    for (int b : bytes) out << std::hex << b << ' ';
    return out.str();
}

TEST(CellFont, StandardFontsCoverCodePage437) {
    struct Case {
        int height;
        size_t most_missing;
    };
    // The limits are upper bounds: 8x16 must be complete, while the two smaller sizes may each
    // lack up to five characters.
    for (const auto& [height, most_missing] : {Case{16, 0}, Case{14, 5}, Case{8, 5}}) {
        const CellFont font = load_cell_font(height);
        EXPECT_EQ(font.width(), 8);
        EXPECT_EQ(font.height(), height);
        const auto missing = missing_cp437_glyphs(font);
        EXPECT_LE(missing.size(), most_missing) << height << " lines, missing: " << hex_list(missing);
        // The characters that the programs draw with must all be there.
        for (int b : {0x00, 0x01, 0x11, 0x20, 0x41, 0x81, 0xB0, 0xB3, 0xBA, 0xC4, 0xC9, 0xCD, 0xD9, 0xDB,
                      0xE1, 0xFE, 0xFF}) {
            EXPECT_TRUE(font.glyph_for(cp437_to_unicode(static_cast<uint8_t>(b))))
                << height << " lines, byte " << std::hex << b;
        }
    }
}

TEST(CellFont, EarlierFontsWin) {
    std::vector<PsfFont> fonts;
    fonts.push_back(PsfFont::parse(psf2_image(1, 8, 8, true, "A\xFF"), "first"));
    // The literal is split because a hex escape takes in every hex digit after it: in "B\xFFA\xFF"
    // the A would become part of the first escape. Here B is glyph 0 and A is glyph 1, so an A
    // wrongly taken from this font would not be glyph 0.
    fonts.push_back(PsfFont::parse(psf2_image(2, 8, 8, true,
                                              "B\xFF"
                                              "A\xFF"),
                                   "second"));
    const CellFont font(std::move(fonts));
    EXPECT_EQ((*font.glyph_for(U'A'))[0], 0);  // glyph 0 of the first font
    EXPECT_EQ((*font.glyph_for(U'B'))[0], 0);  // glyph 0 of the second
    EXPECT_FALSE(font.glyph_for(U'C'));
}

TEST(CellFont, FontsOfOneCellMustAgreeInSize) {
    std::vector<PsfFont> fonts;
    fonts.push_back(PsfFont::parse(psf2_image(1, 8, 8, true, "A\xFF"), "a"));
    // Same width, different height: one differing dimension is enough for the constructor to
    // refuse.
    fonts.push_back(PsfFont::parse(psf2_image(1, 8, 14, true, "A\xFF"), "b"));
    EXPECT_THROW(CellFont(std::move(fonts)), FontError);
    EXPECT_THROW(CellFont({}), FontError);
}

TEST(CellFont, UnknownHeightAndMissingDirectoryAreErrors) {
    // 12 is refused by the table of heights itself, before any file is looked for.
    EXPECT_THROW(standard_font_files(12), FontError);
    try {
        load_cell_font(16, "/nonexistent/fonts");
        FAIL() << "loaded from a missing directory";
    } catch (const FontError& e) {
        // The 16-line set has a single file, so the path in the message is fully determined.
        EXPECT_THAT(e.what(), HasSubstr("font file not found: /nonexistent/fonts/default8x16.psf.gz"));
    }
}

}  // namespace
}  // namespace pcsim::screen
