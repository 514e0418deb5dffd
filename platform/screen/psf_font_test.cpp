/*
 * Parses fonts built in memory by psf1_image and psf2_image and checks their sizes, lookups by
 * character and bitmap bytes. Damaged variants of those images must raise FontError. The last
 * tests go through PsfFont::load, with plain and gzip files written to a temporary directory, a
 * missing file, and a console font from kDefaultFontDir.
 */
#include "platform/screen/psf_font.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "platform/screen/cell_font.hpp"
#include "platform/screen/font_error.hpp"
#include "platform/screen/psf_test_fonts.hpp"
#include "platform/screen/temp_dir.hpp"

namespace pcsim::screen {
namespace {

using ::testing::HasSubstr;

// Glyph 2 lists é and the sequence e + combining acute; glyph 3 lists 'A' before glyph 41h does.
std::vector<uint8_t> psf1_table_with_sequence() {
    std::vector<uint8_t> t;
    for (int g = 0; g < 256; ++g) {
        if (g == 2) {
            // In order: é as a plain character, the sequence marker, then the two members of the
            // sequence.
            for (uint16_t v : {0x00E9, 0xFFFE, 0x0065, 0x0301}) append_le16(t, v);
        } else {
            // Other glyphs list their own number as code point, so 'B' belongs to glyph 42h.
            append_le16(t, static_cast<uint16_t>(g));
            if (g == 3) append_le16(t, 'A');
        }
        append_le16(t, 0xFFFF);
    }
    return t;
}

TEST(PsfFont, Psf1UnicodeTable) {
    const auto data = psf1_image(14, true, psf1_table_with_sequence());
    const PsfFont font = PsfFont::parse(data, "test");
    EXPECT_EQ(font.width(), 8);
    EXPECT_EQ(font.height(), 14);
    EXPECT_EQ(font.glyph_count(), 256u);
    EXPECT_TRUE(font.has_unicode_table());
    EXPECT_EQ(font.glyph_index(U'é'), 2u);
    EXPECT_EQ(font.glyph_index(U'e'), 0x65u);   // not taken from glyph 2's sequence
    EXPECT_FALSE(font.glyph_index(U'\u0301'));  // only inside a sequence
    EXPECT_EQ(font.glyph_index(U'A'), 3u);      // first glyph that lists it
    EXPECT_EQ(font.glyph_index(U'B'), 0x42u);
    EXPECT_FALSE(font.glyph_index(U'\u0100'));
    const auto glyph = font.glyph_for(U'é');
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->size(), 14u);
    // The last of the 14 rows is expected to hold the glyph's number, which shows that the span
    // covers glyph 2 to its end.
    EXPECT_EQ((*glyph)[13], 2);
}

TEST(PsfFont, Psf2UnicodeTableAndWideGlyphs) {
    // Glyph 0 is 'A', glyph 1 is é plus a sequence, and glyph 2 serves two characters. The literal
    // is split because a hex escape takes in every hex digit after it: the e would become part of
    // \xFE.
    const std::string table =
        "A\xFF"
        "\xC3\xA9\xFE"
        "e\xCC\x81\xFF"
        "\xE2\x98\xBA\xE2\x98\xBB\xFF";
    const auto data = psf2_image(3, 12, 4, true, table);
    const PsfFont font = PsfFont::parse(data, "test");
    EXPECT_EQ(font.width(), 12);
    EXPECT_EQ(font.bytes_per_row(), 2);
    EXPECT_EQ(font.glyph_index(U'A'), 0u);
    EXPECT_EQ(font.glyph_index(U'é'), 1u);
    EXPECT_FALSE(font.glyph_index(U'e'));
    EXPECT_EQ(font.glyph_index(U'☺'), 2u);
    EXPECT_EQ(font.glyph_index(U'☻'), 2u);
    const auto glyph = font.glyph_for(U'☻');
    ASSERT_TRUE(glyph);
    // 12 pixels need 2 bytes per row, times 4 rows.
    EXPECT_EQ(glyph->size(), 8u);
    EXPECT_EQ((*glyph)[7], 2);
}

TEST(PsfFont, FontWithoutTableFindsNothingByCharacter) {
    const PsfFont font = PsfFont::parse(psf1_image(8, false), "test");
    EXPECT_FALSE(font.has_unicode_table());
    EXPECT_FALSE(font.glyph_for(U'A'));
    // Access by index works without a table; 256 is the first index past the end.
    EXPECT_EQ(font.glyph(0x41)[0], 0x41);
    EXPECT_THROW(font.glyph(256), std::out_of_range);
}

// Overwrites one little-endian header field. The offsets used below are those of Psf2Header: 8
// headersize, 16 length, 20 charsize, 28 width.
std::vector<uint8_t> with_u32(std::vector<uint8_t> data, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return data;
}

std::vector<uint8_t> truncated(std::vector<uint8_t> data, size_t size) {
    data.resize(size);
    return data;
}

TEST(PsfFont, MalformedFontsAreRefused) {
    const auto psf1 = psf1_image(16, true, psf1_identity_table());
    const auto psf2 = psf2_image(2, 8, 8, true,
                                 "A\xFF"
                                 "B\xFF");
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // Damage is kept to one rule where possible. The zero-width case also sets charsize to 0,
    // which then agrees with the width, so only the size limit can refuse it. The first PSF1 cut
    // keeps the 4-byte header and 255 of the 256 glyphs.
    const Case cases[] = {
        {"empty", {}},
        {"not a font", {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {"psf1 glyphs cut", truncated(psf1, 4 + 255 * 16)},
        {"psf1 table cut", truncated(psf1, psf1.size() - 1)},
        {"psf1 zero height", psf1_image(0, false)},
        {"psf2 header too small", with_u32(psf2, 8, 16)},
        {"psf2 header beyond file", with_u32(psf2, 8, 4096)},
        {"psf2 charsize mismatch", with_u32(psf2, 20, 9)},
        {"psf2 no glyphs", with_u32(psf2, 16, 0)},
        {"psf2 huge glyph count", with_u32(psf2, 16, 0xFFFFFFFF)},
        {"psf2 zero width", with_u32(with_u32(psf2, 28, 0), 20, 0)},
        {"psf2 table cut", truncated(psf2, psf2.size() - 1)},
        {"psf2 bad UTF-8", psf2_image(1, 8, 8, true, "\xC3(\xFF")},
    };
    for (const auto& c : cases) {
        try {
            PsfFont::parse(c.data, "font.psf");
            // ADD_FAILURE records the problem and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FontError& e) {
            // The message has to name the origin given to parse, so that a user can tell which
            // font is bad.
            EXPECT_THAT(e.what(), HasSubstr("font.psf")) << c.name;
        }
    }
}

TEST(PsfFont, LoadsPlainAndGzipFiles) {
    TempDir dir;
    const auto data = psf2_image(2, 8, 8, true,
                                 "A\xFF"
                                 "B\xFF");
    const auto plain = dir.path() / "plain.psf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    const auto packed = dir.path() / "packed.psf.gz";
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    // gzclose writes out what is still buffered, so it must come before the load.
    ASSERT_EQ(gzclose(gz), Z_OK);
    // Both files hold the same font, so the lookup must not depend on the compression.
    for (const auto& path : {plain, packed}) {
        const PsfFont font = PsfFont::load(path);
        EXPECT_EQ(font.glyph_index(U'B'), 1u) << path;
    }
}

TEST(PsfFont, MissingFileIsAClearError) {
    TempDir dir;
    const auto path = dir.path() / "absent.psf.gz";
    try {
        PsfFont::load(path);
        FAIL() << "loaded a missing file";
    } catch (const FontError& e) {
        // Compares the whole text, so a change to the wording in read_font_file must be made here
        // as well.
        EXPECT_EQ(std::string(e.what()), "font file not found: " + path.string());
    }
}

TEST(PsfFont, ConsoleFontFindsGlyphsByCharacter) {
    const PsfFont font = PsfFont::load(kDefaultFontDir / "default8x16.psf.gz");
    ASSERT_EQ(font.height(), 16);
    ASSERT_EQ(font.width(), 8);
    const auto block = font.glyph_for(U'█');
    ASSERT_TRUE(block);
    // The full block has every pixel set and the space below has none, which pins both extremes
    // without tying the test to letter shapes.
    for (uint8_t line : *block) EXPECT_EQ(line, 0xFF);
    const auto space = font.glyph_for(U' ');
    ASSERT_TRUE(space);
    for (uint8_t line : *space) EXPECT_EQ(line, 0x00);
    const auto letter = font.glyph_for(U'A');
    ASSERT_TRUE(letter);
    EXPECT_NE(std::vector<uint8_t>(letter->begin(), letter->end()), std::vector<uint8_t>(16, 0));
    // Also fails if neither letter is found, since two empty optionals are equal.
    EXPECT_NE(font.glyph_index(U'A'), font.glyph_index(U'B'));
    EXPECT_FALSE(font.glyph_for(U'\U0001F600'));
}

}  // namespace
}  // namespace pcsim::screen
