/*
 * Runs the wrappers against an emulated machine and checks their effect in text memory, in the
 * BIOS data area and in the values they return. The fixture gives each video and keyboard test its
 * own machine and skips it when no video BIOS is installed. Screen tests first fill the screen
 * with a known pattern, so a cell that was wrongly touched, or wrongly left alone, shows up.
 */
#include "dosbios/dosbios.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/key_script_feed.hpp"
#include "platform/input/key_script.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/stub_ids.hpp"
#include "platform/runtime/test_machine.hpp"

namespace {

using namespace dosbios;

// Page 0 of the colour text screen, two bytes per cell: the character, then its attribute.
constexpr pcsim::FarPtr kText{0xB800, 0};

struct Cell {
    uint8_t ch;
    uint8_t attr;
    friend bool operator==(Cell, Cell) = default;
};

class BiosWrappers : public ::testing::Test {
  protected:
    void SetUp() override {
        // Vector 10h still pointing at the built-in IRET stub means that no video service would
        // answer, so the tests could not say anything about the wrappers.
        if (tm_.m().vector(0x10) == tm_.m().builtin_stub(pcsim::kBuiltinIret))
            GTEST_SKIP() << "the video BIOS is not installed on this machine";
    }
    Cell cell(int row, int col) {
        // Row 5, column 10 lies at (5 * 80 + 10) * 2 = byte 820.
        auto at = kText + uint16_t((row * 80 + col) * 2);
        return {pcsim::peekb(at), pcsim::peekb(at + 1)};
    }
    void put(int row, int col, Cell c) {
        auto at = kText + uint16_t((row * 80 + col) * 2);
        pcsim::pokeb(at, c.ch);
        pcsim::pokeb(at + 1, c.attr);
    }
    // Every cell different: the character names the row, the attribute the column.
    static Cell pattern(int row, int col) { return {uint8_t('A' + row), uint8_t(col + 1)}; }
    // Rows run from 'A' to 'Y' and attributes from 1 to 80, so neither byte wraps and a moved cell
    // tells where it came from.
    void fill_pattern() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) put(r, c, pattern(r, c));
    }

    pcsim::testing::TestMachine tm_;
};

TEST_F(BiosWrappers, WriteAttrCharAndWriteCharLeaveTheCursorAndWriteCountCells) {
    fill_pattern();
    SetPositionCursor(10, 5, 0);
    WriteAttrChar('\xDB', 0x1E, 0, 3);
    // The neighbours on both sides of the three cells must keep the pattern, which catches a count
    // that is off by one.
    EXPECT_EQ(cell(5, 9), pattern(5, 9));
    for (int c = 10; c < 13; ++c) EXPECT_EQ(cell(5, c), (Cell{0xDB, 0x1E})) << c;
    EXPECT_EQ(cell(5, 13), pattern(5, 13));

    WriteChar('b', 0, 2);  // keeps the attributes just written
    EXPECT_EQ(cell(5, 10), (Cell{'b', 0x1E}));
    EXPECT_EQ(cell(5, 11), (Cell{'b', 0x1E}));
    EXPECT_EQ(cell(5, 12), (Cell{0xDB, 0x1E}));

    uint8_t col = 0, row = 0;
    ReadCursorPosition(col, row, 0);
    EXPECT_EQ(col, 10);
    EXPECT_EQ(row, 5);
}

TEST_F(BiosWrappers, CursorPositionAndShapeRoundTrip) {
    struct Case {
        uint8_t col, row, start, end;
    };
    for (Case k : {Case{0, 0, 6, 7}, Case{79, 24, 0, 7}, Case{17, 3, 0x26, 7}, Case{40, 12, 13, 14}}) {
        SetPositionCursor(k.col, k.row, 0);
        SetSizeCursor(k.start, k.end);
        // Starting from FFh, a value no case uses, shows that the wrapper really stored both
        // results.
        uint8_t col = 0xFF, row = 0xFF;
        uint16_t shape = ReadCursorPosition(col, row, 0);
        EXPECT_EQ(col, k.col);
        EXPECT_EQ(row, k.row);
        EXPECT_EQ(shape, uint16_t(k.start << 8 | k.end));
        EXPECT_EQ(pcsim::peekb(kS40Base + uint16_t(0x50)), k.col);
        EXPECT_EQ(pcsim::peekb(kS40Base + uint16_t(0x51)), k.row);
    }
}

TEST_F(BiosWrappers, ScrollsMoveOnlyTheWindowAndFillWithTheAttribute) {
    struct Case {
        bool up;
        uint8_t lines, left, top, right, bottom;
    };
    // Windows are left, top, right, bottom, all inclusive; they cover the full screen, a single
    // cell, both directions and the zero line count.
    const Case cases[] = {
        {true, 1, 2, 3, 5, 6},      {false, 1, 2, 3, 5, 6},  {true, 2, 0, 0, 79, 24},
        {false, 3, 10, 20, 70, 24}, {true, 0, 30, 8, 31, 9}, {false, 0, 1, 1, 1, 1},
    };
    for (const Case& k : cases) {
        fill_pattern();
        (k.up ? ScrollUp : ScrollDown)(k.lines, 0x47, k.left, k.top, k.right, k.bottom);
        const int height = k.bottom - k.top + 1;
        // Zero lines stands for the whole height, so every source row below falls outside the
        // window and only blanks are expected.
        const int n = k.lines == 0 ? height : k.lines;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                Cell want = pattern(r, c);
                if (r >= k.top && r <= k.bottom && c >= k.left && c <= k.right) {
                    // The row whose content should have arrived here. Scrolling rows 3 to 6 up by
                    // 1, row 3 expects the old row 4, while row 6 would need row 7 and so expects
                    // a blank.
                    int from = k.up ? r + n : r - n;
                    want = (from >= k.top && from <= k.bottom) ? pattern(from, c) : Cell{' ', 0x47};
                }
                // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
                ASSERT_EQ(cell(r, c), want)
                    << (k.up ? "up " : "down ") << int(k.lines) << " at " << r << "," << c;
            }
        }
    }
}

TEST_F(BiosWrappers, ClearScreenBlanksEveryCellInAttribute07) {
    fill_pattern();
    ClearScreen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(cell(r, c), (Cell{' ', 0x07})) << r << "," << c;
}

TEST_F(BiosWrappers, VideoStateOfTheDefaultMachine) {
    uint8_t page = 0xFF;
    uint16_t mode = ReadVideoMode(page);
    EXPECT_EQ(mode & 0xFF, 3);
    EXPECT_EQ(mode >> 8, 80);
    EXPECT_EQ(page, 0);

    uint8_t active = 0, alternate = 0xFF;
    uint16_t ax = ReadVGAdisplayCC(active, alternate);
    EXPECT_EQ(ax & 0xFF, 0x1A);
    EXPECT_EQ(active, 0x08);  // VGA with a colour monitor

    s40 area = ReadS40();
    EXPECT_EQ(area.S40crtCols, 80);
    EXPECT_EQ(area.S40addr6845, 0x3D4);
    EXPECT_EQ(area.S40crtMode, 3);
}

TEST_F(BiosWrappers, ReadKBReturnsTheKeyWordAndItsScanCode) {
    auto parsed = pcsim::input::parse_key_script("a Enter F10 Shift+Tab Shift+A", "keys");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    pcsim::input::load_into(pcsim::key_script_store(tm_.m()), parsed.script());
    tm_.m().core().run_flags |= pcsim::kRunHeadless;
    // The words follow the order of the script. 'a' and Shift+A share scan code 1Eh and differ in
    // the character byte; F10 and Shift+Tab have character 0.
    for (uint16_t want : {0x1E61, 0x1C0D, 0x4400, 0x0F00, 0x1E41}) {
        uint8_t scan = 0;
        EXPECT_EQ(ReadKB(scan), want);
        EXPECT_EQ(scan, want >> 8);
    }
}

TEST(S40Record, FieldsReadTheBiosDataAreaLittleEndian) {
    pcsim::testing::TestMachine tm;
    // Each byte holds its own offset, so a field's value proves its place: the word at 10h reads
    // 1110h, and keyScan[15] at 1Eh + 30 = 3Ch reads 3D3Ch.
    for (uint16_t i = 0; i < sizeof(s40); ++i) pcsim::pokeb(kS40Base + i, uint8_t(i));
    s40 area = ReadS40();
    EXPECT_EQ(area.S40rs232Base[1], 0x0302);
    EXPECT_EQ(area.S40eqpFlag, 0x1110);
    EXPECT_EQ(area.S40memorySize, 0x1413);
    EXPECT_EQ(area.S40kbFlag, 0x17);
    EXPECT_EQ(area.S40keyScan[15], 0x3D3C);
    EXPECT_EQ(area.S40crtMode, 0x49);
    EXPECT_EQ(area.S40crtCols, 0x4B4A);
    EXPECT_EQ(area.S40rowCol[0], 0x5150);
    EXPECT_EQ(area.S40addr6845, 0x6463);
    EXPECT_EQ(area.S40timerLow, 0x6D6C);
    EXPECT_EQ(area.S40fontSize, 0x8685);
    EXPECT_EQ(area.S40vState, 0x89);
}

}  // namespace
