/*
 * Renders a few characters at a time and checks the resulting pixels, mostly cell by cell on an
 * 80-column screen with 16-line characters. The helpers turn a cell position into pixel positions
 * and compare with one colour, so many tests write a space or a full block, whose cell should have
 * a single colour. Other tests cover picture sizes, glyph details, a trip through a PNG file and
 * rejected arguments.
 */
#include "platform/screen/text_render.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/screen/png_test_reader.hpp"
#include "platform/screen/png_writer.hpp"
#include "platform/screen/psf_test_fonts.hpp"
#include "platform/screen/temp_dir.hpp"
#include "platform/screen/test_screen.hpp"
#include "platform/screen/text_colours.hpp"

namespace pcsim::screen {
namespace {

// These do not hold at 40 columns, where a cell is 16 pixels wide.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

// Pixels of the cell at (row, col) of an 80-column, 16-line picture that differ from `colour`.
int cell_mismatches(const Image& image, int row, int col, uint32_t colour) {
    int mismatches = 0;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            // Each comparison adds 0 or 1, so a result of 0 means all 144 pixels match.
            mismatches += pixel_at(image, col * kCellWidth + x, row * kCellHeight + y) != colour;
        }
    }
    return mismatches;
}

// Covers all nine dots, so a cursor or underline that left out the ninth would fail.
bool line_is(const Image& image, int row, int col, int line, uint32_t colour) {
    for (int x = 0; x < kCellWidth; ++x) {
        if (pixel_at(image, col * kCellWidth + x, row * kCellHeight + line) != colour) return false;
    }
    return true;
}

class TextRenderTest : public ::testing::Test {
  protected:
    // Loaded anew for each test, as the framework constructs one fixture per test.
    CellFont font = load_cell_font(16);
};

TEST(TextRenderSize, FollowsColumnsRowsAndCellHeight) {
    struct Case {
        int cols, rows, char_height, width, height;
    };
    const Case cases[] = {
        {80, 25, 16, 720, 400}, {40, 25, 16, 640, 400}, {80, 50, 8, 720, 400},
        {80, 43, 8, 720, 344},  {80, 28, 14, 720, 392},
    };
    for (const auto& c : cases) {
        const TestScreen screen(c.cols, c.rows, c.char_height);
        // The font is loaded per case because rendering rejects one whose height differs from the
        // screen's.
        const Image image = render_text_screen(screen.view(), load_cell_font(c.char_height));
        EXPECT_EQ(image.width, c.width) << c.cols << "x" << c.rows;
        EXPECT_EQ(image.height, c.height) << c.cols << "x" << c.rows;
        EXPECT_EQ(image.rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
    }
}

TEST_F(TextRenderTest, FullBlockAndBlankCellTakeTheirAttributeColours) {
    TestScreen screen(80, 25);
    // DBh is in the line-drawing range, so its ninth dot is lit too and the whole cell takes
    // foreground 0Eh.
    screen.put(2, 5, "\xDB", 0x1E);
    screen.put(3, 7, " ", 0x4F);
    const Image image = render_text_screen(screen.view(), font);
    EXPECT_EQ(cell_mismatches(image, 2, 5, 0xFFFF55), 0);
    EXPECT_EQ(cell_mismatches(image, 3, 7, 0xAA0000), 0);
    EXPECT_EQ(cell_mismatches(image, 0, 0, 0x000000), 0);
}

TEST_F(TextRenderTest, NinthDotRepeatsOnlyForLineDrawingCharacters) {
    TestScreen screen(80, 25);
    // The literal is split because A is a hex digit and would otherwise become part of the B2h
    // escape.
    screen.put(0, 0,
               "\xC4\xDA\xB2"
               "A",
               0x0F);
    const Image image = render_text_screen(screen.view(), font);
    for (int col : {0, 1}) {  // C4h, DAh: the ninth dot copies the eighth, and is lit somewhere
        int lit = 0;
        for (int y = 0; y < kCellHeight; ++y) {
            const uint32_t eighth = pixel_at(image, col * kCellWidth + 7, y);
            EXPECT_EQ(pixel_at(image, col * kCellWidth + 8, y), eighth) << "col " << col << " line " << y;
            // Counting lit dots keeps the comparison from passing on a column that is background
            // throughout.
            lit += eighth == 0xFFFFFF;
        }
        EXPECT_GT(lit, 0) << "col " << col;
    }
    int b2_eighth_lit = 0;
    for (int y = 0; y < kCellHeight; ++y) {  // B2h and 'A': the ninth dot is background
        // The eighth dot of B2h must be lit somewhere, or a dark ninth dot would prove nothing.
        b2_eighth_lit += pixel_at(image, 2 * kCellWidth + 7, y) == 0xFFFFFF;
        EXPECT_EQ(pixel_at(image, 2 * kCellWidth + 8, y), 0x000000u) << "B2h line " << y;
        EXPECT_EQ(pixel_at(image, 3 * kCellWidth + 8, y), 0x000000u) << "'A' line " << y;
    }
    EXPECT_GT(b2_eighth_lit, 0);
}

TEST_F(TextRenderTest, BlinkBitShowsVisiblePhaseOrBrightBackground) {
    TestScreen screen(80, 25);
    screen.put(0, 0, " ", 0x9E);
    screen.put(0, 1, "\xDB", 0x9E);
    TextScreenView view = screen.view();
    const Image blinking = render_text_screen(view, font);
    EXPECT_EQ(cell_mismatches(blinking, 0, 0, 0x0000AA), 0);
    EXPECT_EQ(cell_mismatches(blinking, 0, 1, 0xFFFF55), 0);
    // Only the view changes; its cells still belong to the screen. Background 9 now replaces 1.
    view.blink_enabled = false;
    EXPECT_EQ(cell_mismatches(render_text_screen(view, font), 0, 0, 0x5555FF), 0);
}

TEST_F(TextRenderTest, CursorCoversItsScanLinesInTheForegroundColour) {
    struct Case {
        bool visible;
        uint8_t start, end;
        std::set<int> lines;
    };
    std::set<int> all;
    for (int i = 0; i < 16; ++i) all.insert(i);
    const Case cases[] = {
        {true, 0x0E, 0x0F, {14, 15}},     {true, 0x00, 0x0F, all},
        {true, 0x0D, 0x1F, {13, 14, 15}},                          // past the cell: cut at its last line
        {false, 0x0E, 0x0F, {}},          {true, 0x2E, 0x0F, {}},  // disabled by bit 5
        {true, 0x0F, 0x0E, {}},                                    // start after end
    };
    TestScreen screen(80, 25);
    // A space has no lit dots of its own, so foreground pixels in this cell can come only from the
    // cursor.
    screen.put(1, 2, " ", 0x1E);
    for (const auto& c : cases) {
        TextScreenView view = screen.view();
        view.cursor_row = 1;
        view.cursor_col = 2;
        view.cursor_visible = c.visible;
        view.cursor_start = c.start;
        view.cursor_end = c.end;
        const Image image = render_text_screen(view, font);
        // Lines outside the expected set are checked as well, so a cursor that covers too much
        // also fails.
        for (int line = 0; line < kCellHeight; ++line) {
            const uint32_t expected = c.lines.count(line) ? 0xFFFF55 : 0x0000AA;
            EXPECT_TRUE(line_is(image, 1, 2, line, expected))
                << "start " << int{c.start} << " end " << int{c.end} << " line " << line;
        }
    }
}

TEST_F(TextRenderTest, MonochromeAttributesInGrey) {
    TestScreen screen(80, 25);
    screen.put(0, 0, " ", 0x01);
    screen.put(0, 1, " ", 0x70);
    // A full block in 00h must vanish: its dots are lit, but foreground and background are both
    // black.
    screen.put(0, 2, "\xDB", 0x00);
    screen.put(0, 3, "\xDB", 0x0F);
    TextScreenView view = screen.view();
    view.mono = true;
    const Image image = render_text_screen(view, font);
    for (int line = 0; line < kCellHeight - 1; ++line) EXPECT_TRUE(line_is(image, 0, 0, line, kMonoBlack));
    EXPECT_TRUE(line_is(image, 0, 0, kCellHeight - 1, kMonoNormal));  // underline
    EXPECT_EQ(cell_mismatches(image, 0, 1, kMonoNormal), 0);
    EXPECT_EQ(cell_mismatches(image, 0, 2, kMonoBlack), 0);
    EXPECT_EQ(cell_mismatches(image, 0, 3, kMonoBright), 0);
}

TEST(TextRenderGlyphs, MissingGlyphIsAFilledBox) {
    std::vector<PsfFont> fonts;
    // The font has one 8 x 16 glyph with every byte 0, and its table assigns it to the space; FFh
    // ends the entry. 'B' thus has no glyph, while the space in the untouched cell beside it does.
    fonts.push_back(PsfFont::parse(psf2_image(1, 8, 16, true, " \xFF"), "blank only"));
    const CellFont font(std::move(fonts));
    TestScreen screen(80, 25);
    screen.put(0, 0, "B", 0x02);
    const Image image = render_text_screen(screen.view(), font);
    EXPECT_EQ(cell_mismatches(image, 0, 0, 0x00AA00), 0);
    EXPECT_EQ(cell_mismatches(image, 0, 1, 0x000000), 0);
}

TEST_F(TextRenderTest, FortyColumnsDoubleEachDot) {
    TestScreen wide(40, 25);
    TestScreen narrow(80, 25);
    wide.put(0, 0, "A", 0x07);
    narrow.put(0, 0, "A", 0x07);
    const Image doubled = render_text_screen(wide.view(), font);
    const Image single = render_text_screen(narrow.view(), font);
    for (int y = 0; y < kCellHeight; ++y) {
        // Only eight dots are compared, as the 80-column cell's ninth has no counterpart at 40
        // columns.
        for (int dot = 0; dot < 8; ++dot) {
            EXPECT_EQ(pixel_at(doubled, 2 * dot, y), pixel_at(single, dot, y)) << dot << "," << y;
            EXPECT_EQ(pixel_at(doubled, 2 * dot + 1, y), pixel_at(single, dot, y)) << dot << "," << y;
        }
    }
}

TEST_F(TextRenderTest, PictureSurvivesPngRoundTrip) {
    TestScreen screen(80, 25);
    screen.put(0, 0, "\xC9\xCD\xCD\xBB Test", 0x1F);
    screen.put(2, 5, "\xDB", 0x1E);
    screen.put(3, 7, " ", 0x4F);
    const Image image = render_text_screen(screen.view(), font);
    TempDir dir;
    const auto path = dir.path() / "screen.png";
    write_png(path, image);
    const Image back = read_png_rgb(path);
    // A wrong size ends the test here, before the pixel reads below use positions such as (49,
    // 40).
    ASSERT_EQ(back.width, 720);
    ASSERT_EQ(back.height, 400);
    EXPECT_EQ(pixel_at(back, 5 * kCellWidth + 4, 2 * kCellHeight + 8), 0xFFFF55u);
    EXPECT_EQ(pixel_at(back, 7 * kCellWidth + 4, 3 * kCellHeight + 8), 0xAA0000u);
    EXPECT_EQ(back.rgb, image.rgb);
}

TEST_F(TextRenderTest, ViewAndFontMustMatch) {
    const TestScreen screen(80, 25, 8);
    EXPECT_THROW(render_text_screen(screen.view(), font), std::invalid_argument);
    // The temporary screen is gone after this statement; the view keeps its sizes, and its cell
    // pointer is replaced by null before use.
    TextScreenView empty = TestScreen(80, 25).view();
    empty.cells = nullptr;
    EXPECT_THROW(render_text_screen(empty, font), std::invalid_argument);
}

}  // namespace
}  // namespace pcsim::screen
