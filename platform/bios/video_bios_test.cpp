/*
 * Drives INT 10h as a program would and checks the outcome in video memory, the BIOS data area,
 * the adapter's registers and the text screen view. Simple output calls are table-driven, each
 * from a freshly cleared screen; mode, font, page and adapter behaviour have tests of their own.
 * Several build extra machines from altered profiles, because the adapter and monitor are chosen
 * when a machine is made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/bios_test_util.hpp"
#include "platform/bios/text_screen.hpp"
#include "platform/devices/vga.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;
using testing::cell;

// The registers of one INT 10h call, with the function in AH.
struct Call {
    uint16_t ax, bx, cx, dx;
};

struct CellCheck {
    int row, col;
    // Attribute in the high byte, character in the low one: 1E41h is 'A' with attribute 1Eh.
    uint16_t word;
};

struct VideoCase {
    const char* name;
    // Made in order, each building on the cursor and cells the earlier ones left. In
    // WriteCharRunsOnIntoTheNextRow, DX=004Fh puts the cursor at row 0, column 79, and AH=09h with
    // CX=2 then fills that cell and the first of row 1, while the cursor stays at column 79.
    std::vector<Call> calls;
    std::vector<CellCheck> cells;
    int cursor_row, cursor_col;  // page 0, 0040:0050
};

// Each case starts from mode 3 with the screen blank (0720h) and the cursor at 0,0.
const VideoCase kCases[] = {
    {"WriteCharAttrNeverMovesTheCursor",
     {{0x0200, 0, 0, 0x0305}, {0x0941, 0x001E, 3, 0}},
     {{3, 5, 0x1E41}, {3, 7, 0x1E41}, {3, 8, 0x0720}},
     3,
     5},
    {"WriteCharKeepsTheAttribute",
     {{0x0200, 0, 0, 0x0000}, {0x0941, 0x0070, 1, 0}, {0x0A42, 0x001E, 2, 0}},
     {{0, 0, 0x7042}, {0, 1, 0x0742}},
     0,
     0},
    {"WriteCharRunsOnIntoTheNextRow",
     {{0x0200, 0, 0, 0x004F}, {0x0958, 0x0017, 2, 0}},
     {{0, 79, 0x1758}, {1, 0, 0x1758}},
     0,
     79},
    {"TeletypeWritesAndMoves",
     {{0x0E48, 0, 0, 0}, {0x0E69, 0, 0, 0}},
     {{0, 0, 0x0748}, {0, 1, 0x0769}},
     0,
     2},
    {"TeletypeCrLfBs",
     {{0x0E41, 0, 0, 0},
      {0x0E42, 0, 0, 0},
      {0x0E08, 0, 0, 0},
      {0x0E43, 0, 0, 0},
      {0x0E0D, 0, 0, 0},
      {0x0E0A, 0, 0, 0},
      {0x0E44, 0, 0, 0}},
     {{0, 0, 0x0741}, {0, 1, 0x0743}, {1, 0, 0x0744}},
     1,
     1},
    {"TeletypeBackspaceStopsAtColumnZero", {{0x0E08, 0, 0, 0}}, {}, 0, 0},
    {"TeletypeBellWritesNothing", {{0x0E07, 0, 0, 0}}, {{0, 0, 0x0720}}, 0, 0},
    {"TeletypeWrapsAtTheRowEnd", {{0x0200, 0, 0, 0x054F}, {0x0E5A, 0, 0, 0}}, {{5, 79, 0x075A}}, 6, 0},
    {"LineFeedOnTheLastRowScrollsWithTheCursorCellsAttribute",
     {{0x0200, 0, 0, 0x0000},
      {0x0931, 0x0007, 1, 0},
      {0x0200, 0, 0, 0x1803},
      {0x0920, 0x004E, 1, 0},
      {0x0E0A, 0, 0, 0}},
     {{0, 0, 0x0720}, {23, 3, 0x4E20}, {24, 0, 0x4E20}, {24, 79, 0x4E20}},
     24,
     3},
    {"WrapOnTheLastRowScrolls",
     {{0x0200, 0, 0, 0x184F}, {0x0E21, 0, 0, 0}},
     {{23, 79, 0x0721}, {24, 79, 0x0720}},
     24,
     0},
    {"ScrollUpWindow",
     {{0x0200, 0, 0, 0x0202},
      {0x0941, 0x0007, 1, 0},
      {0x0200, 0, 0, 0x0302},
      {0x0942, 0x0007, 1, 0},
      {0x0601, 0x1F00, 0x0202, 0x0304}},
     {{2, 2, 0x0742}, {3, 2, 0x1F20}, {3, 4, 0x1F20}, {3, 5, 0x0720}},
     3,
     2},
    {"ScrollDownWindow",
     {{0x0200, 0, 0, 0x0202}, {0x0941, 0x0007, 1, 0}, {0x0701, 0x2F00, 0x0202, 0x0404}},
     {{2, 2, 0x2F20}, {3, 2, 0x0741}, {4, 4, 0x0720}},
     2,
     2},
    {"ScrollWithZeroLinesClearsTheWindow",
     {{0x0200, 0, 0, 0x0A0A}, {0x0941, 0x0007, 1, 0}, {0x0600, 0x3000, 0x0909, 0x0B0B}},
     {{10, 10, 0x3020}, {8, 10, 0x0720}, {11, 11, 0x3020}, {11, 12, 0x0720}},
     10,
     10},
    {"ScrollClipsTheWindowToTheScreen",
     {{0x0600, 0x4700, 0x1800, 0x30FF}},
     {{24, 79, 0x4720}, {23, 79, 0x0720}},
     0,
     0},
};

// Test names carry the case rather than its bytes.
void PrintTo(const VideoCase& c, std::ostream* os) {
    *os << c.name;
}

class VideoCalls : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoCalls, CellsAndCursor) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    // Setting mode 3 clears the screen and homes the cursor, which the expected cells rely on: a
    // blank there reads 0720h.
    call(m, 0x10, 0x0003);
    for (const Call& c : GetParam().calls) call(m, 0x10, c.ax, c.bx, c.cx, c.dx);
    for (const CellCheck& c : GetParam().cells)
        EXPECT_EQ(cell(m, c.row, c.col), c.word) << "row " << c.row << " col " << c.col;
    // AH=03h reports the cursor of the page in BH, here page 0, with the row in DH and the column
    // in DL.
    Regs r = call(m, 0x10, 0x0300);
    EXPECT_EQ(r.dh(), GetParam().cursor_row);
    EXPECT_EQ(r.dl(), GetParam().cursor_col);
}

INSTANTIATE_TEST_SUITE_P(Int10, VideoCalls, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class VideoBios : public ::testing::Test {
  protected:
    testing::TestMachine tm;
    Machine& m = tm.m();
    // The pointer is dereferenced at once, so the default profile has to include this adapter.
    // Like m, the reference depends on tm being constructed first.
    Vga& vga = *m.find_device<Vga>();
    // Goes through the colour ports, so it suits only modes that put the CRTC there; mode 7 uses
    // the monochrome port.
    uint8_t crtc(uint8_t reg) {
        m.out8(vga::kColourCrtcPort, reg);
        return m.in8(vga::kColourCrtcDataPort);
    }
};

TEST_F(VideoBios, CursorTypeIsKeptAsSetAndHiddenWith2000h) {
    call(m, 0x10, 0x0003);
    struct {
        uint16_t cx;
        uint8_t crtc_start, crtc_end;
        bool visible;
    } cases[] = {
        {0x0607, 0x0D, 0x0E, true},  // the underline, scaled to 16 lines
        {0x0007, 0x00, 0x0E, true}, {0x2000, 0x20, 0x00, false},
        {0x0307, 0x06, 0x0E, true}, {0x0C0D, 0x0C, 0x0D, true},  // beyond 8 lines: as given
    };
    for (const auto& c : cases) {
        call(m, 0x10, 0x0100, 0, c.cx);
        // The caller must get back the unscaled value, although the CRTC holds the scaled one.
        EXPECT_EQ(call(m, 0x10, 0x0300).cx(), c.cx);
        EXPECT_EQ(bda(m).cursor_type, c.cx);
        EXPECT_EQ(crtc(vga::kCrtcCursorStart), c.crtc_start) << std::hex << c.cx;
        EXPECT_EQ(crtc(vga::kCrtcCursorEnd), c.crtc_end) << std::hex << c.cx;
        EXPECT_EQ(current_text_screen(m).cursor_visible, c.visible) << std::hex << c.cx;
    }
    call(m, 0x10, 0x0003);
    EXPECT_EQ(call(m, 0x10, 0x0300).cx(), 0x0607) << "a mode set restores the default cursor";
}

TEST_F(VideoBios, ModeSetClearsUnlessBit7) {
    call(m, 0x10, 0x0003);
    call(m, 0x10, 0x0941, 0x001E, 1);
    // Bit 7 of AL asks for the mode without clearing memory, so the cell written before must
    // survive. The bit is remembered in the video options and comes back in AL from AH=0Fh.
    call(m, 0x10, 0x0083);
    EXPECT_EQ(cell(m, 0, 0), 0x1E41);
    EXPECT_EQ(call(m, 0x10, 0x0F00).al(), 0x83);
    EXPECT_EQ(bda(m).video_options & 0x80, 0x80);
    call(m, 0x10, 0x0003);
    EXPECT_EQ(cell(m, 0, 0), 0x0720);
    Regs r = call(m, 0x10, 0x0F00);
    EXPECT_EQ(r.al(), 0x03);
    // AH=0Fh returns the columns in AH and the active page in BH.
    EXPECT_EQ(r.ah(), 80);
    EXPECT_EQ(r.bh(), 0);
}

// Where text memory is not plain RAM, the cells are written byte by byte in address order, each
// character before its attribute: through a planted fault that couples the bytes, and through the
// planes while the graphics controller puts its window over B8000h.
TEST(VideoMemory, CellsAndTheModeSetsClearKeepTheByteOrderWhereMemoryIsNotPlain) {
    // The EGA keeps B8000h as RAM alone, where a planted fault acts.
    testing::TestMachine ega(
        testing::virtual_profile("adapter = \"vga\"", "adapter = \"ega\"") +
        "\n[[faults.memory]]\nkind = \"coupled\"\naddress = 0xB8001\nbit = 0\nto = 0xB8000\n");
    Machine& m = ega.m();
    call(m, 0x10, 0x0003);
    // The fault lets a write to the attribute at B8001h disturb bit 0 of the character at B8000h:
    // 20h followed by 07h reads back as 21h, and below 41h followed by 1Eh as 40h. With the
    // attribute written first, the character would have covered the effect, so these values prove
    // the order.
    EXPECT_EQ(cell(m, 0, 0), 0x0721) << "the clear's attribute flipped its character";
    EXPECT_EQ(cell(m, 24, 79), 0x0720);
    call(m, 0x10, 0x0941, 0x001E, 2);
    EXPECT_EQ(cell(m, 0, 0), 0x1E40);
    // The second cell lies outside the fault and shows the undisturbed value.
    EXPECT_EQ(cell(m, 0, 1), 0x1E41);
    call(m, 0x10, 0x0A42, 0, 1);
    EXPECT_EQ(cell(m, 0, 0), 0x1E42) << "a character alone writes no attribute";

    testing::TestMachine tm;
    Machine& v = tm.m();
    Vga& vga = *v.find_device<Vga>();
    // Selects the graphics controller's miscellaneous register by index and then writes it; its
    // bit 0 separates graphics from text, and bits 2 and 3 place the memory window.
    auto gc_misc = [&](uint8_t value) {
        v.out8(vga::kGcIndexPort, vga::kGcMisc);
        v.out8(vga::kGcDataPort, value);
    };
    call(v, 0x10, 0x0003);
    call(v, 0x10, 0x0941, 0x001E, 1);
    gc_misc(0x0F);  // graphics, the window at B8000h
    // Cell 1 is at B8002h. Two 'C' with attribute 71h go to cells 1 and 2, then a single 'D'
    // replaces the character of cell 1 alone, so its attribute in plane 1 must remain 71h.
    call(v, 0x10, 0x0200, 0, 0, 0x0001);
    call(v, 0x10, 0x0943, 0x0071, 2);
    call(v, 0x10, 0x0A44, 0, 1);
    // Odd/even: characters in plane 0, attributes in plane 1, at the even offset of the cell.
    EXPECT_EQ(vga.plane(0)[2], 'D');
    EXPECT_EQ(vga.plane(1)[2], 0x71);
    EXPECT_EQ(vga.plane(0)[4], 'C');
    EXPECT_EQ(vga.plane(1)[4], 0x71);
    // With bit 0 clear the adapter is back in text mode, and the cells can be read from RAM again.
    gc_misc(0x0E);
    EXPECT_EQ(cell(v, 0, 0), 0x1E41) << "RAM under the window is untouched";
    EXPECT_EQ(cell(v, 0, 1), 0x0720);
}

TEST_F(VideoBios, FortyColumnMode) {
    call(m, 0x10, 0x0001);
    EXPECT_EQ(bda(m).video_cols, 40);
    // A page of 40 by 25 cells needs 2000 bytes and is given 2048.
    EXPECT_EQ(bda(m).video_page_size, 0x800);
    // DX=0127h is row 1, column 39, the last of the row. The character goes there and the cursor
    // wraps to row 2, column 0, which reads as 0200h.
    call(m, 0x10, 0x0200, 0, 0, 0x0127);
    call(m, 0x10, 0x0E41);
    // The last two arguments are the memory's base and the 40 cells of a row, needed to find the
    // cell in this narrower mode.
    EXPECT_EQ(cell(m, 1, 39, 0xB8000, 40), 0x0741);
    EXPECT_EQ(call(m, 0x10, 0x0300).dx(), 0x0200);
}

TEST_F(VideoBios, BlinkOrBrightBackground) {
    call(m, 0x10, 0x0003);
    EXPECT_TRUE(current_text_screen(m).blink_enabled);
    // BL=0 turns attribute bit 7 into a bright background, BL=1 makes it blink. The register and
    // the view must both follow.
    call(m, 0x10, 0x1003, 0x0000);
    EXPECT_FALSE(vga.blink_enabled());
    EXPECT_FALSE(current_text_screen(m).blink_enabled);
    call(m, 0x10, 0x1003, 0x0001);
    EXPECT_TRUE(vga.blink_enabled());
}

TEST_F(VideoBios, FontSizeSelectsRows) {
    struct {
        const char* profile_from;
        const char* profile_to;
        std::vector<uint16_t> calls;  // AX values; 1201h with BL=30h where listed
        // Rows are the scan lines divided by the character height, rounded down: 400 / 8 is 50,
        // 350 / 8 is 43, and both 400 / 16 and 350 / 14 give 25. AX=1201h chooses 350 lines for
        // the next mode set; the EGA has 350 anyway.
        int rows, height;
        // Start line in the high byte, end line in the low one. The default cursor 0607h is
        // rescaled with the font: 0D0Eh at 16 lines, 0B0Ch at 14, and unchanged at 8.
        uint16_t cursor_crtc;
    } cases[] = {
        {"", "", {0x0003, 0x1112}, 50, 8, 0x0607},
        {"", "", {0x0003, 0x1102}, 50, 8, 0x0607},
        {"", "", {0x0003, 0x1112, 0x1114}, 25, 16, 0x0D0E},
        {"", "", {0x1201, 0x0003, 0x1112}, 43, 8, 0x0607},
        {"", "", {0x1201, 0x0003}, 25, 14, 0x0B0C},
        {"adapter = \"vga\"", "adapter = \"ega\"", {0x0003, 0x1112}, 43, 8, 0x0607},
        {"adapter = \"vga\"", "adapter = \"ega\"", {0x0003, 0x1111}, 25, 14, 0x0B0C},
    };
    for (const auto& c : cases) {
        testing::TestMachine t(testing::virtual_profile(c.profile_from, c.profile_to));
        Machine& mm = t.m();
        // AX=1201h is meant for the scan lines only with BL=30h; the other calls take BX=0.
        for (uint16_t ax : c.calls) call(mm, 0x10, ax, ax == 0x1201 ? 0x30 : 0);
        EXPECT_EQ(bda(mm).rows_minus_one + 1, c.rows);
        EXPECT_EQ(bda(mm).char_height, c.height);
        screen::TextScreenView v = current_text_screen(mm);
        EXPECT_EQ(v.rows, c.rows);
        EXPECT_EQ(v.char_height, c.height);
        EXPECT_EQ(v.cursor_start << 8 | v.cursor_end, c.cursor_crtc);
        // The teletype scrolls at the new last row.
        call(mm, 0x10, 0x0200, 0, 0, uint16_t((c.rows - 1) << 8));
        // A line feed on the last row has to scroll and leave the cursor there. A row count that
        // still said 25 would fail this with 43 or 50 rows.
        call(mm, 0x10, 0x0E0A);
        EXPECT_EQ(call(mm, 0x10, 0x0300).dh(), c.rows - 1);
    }
}

TEST_F(VideoBios, ActivePageMovesTheStartAddress) {
    call(m, 0x10, 0x0003);
    // BH=1 places the cursor of page 1 while page 0 is still shown; each page keeps its own
    // position, and showing page 1 picks it up.
    call(m, 0x10, 0x0200, 0x0100, 0, 0x0203);
    call(m, 0x10, 0x0501);
    // The CRTC counts cells and the BIOS data area counts bytes, so the same page start is 800h in
    // one and 1000h in the other.
    EXPECT_EQ(vga.start_address(), 0x800);
    EXPECT_EQ(bda(m).video_page_start, 0x1000);
    call(m, 0x10, 0x0E41);
    EXPECT_EQ(m.mem().read16(0xB8000 + 0x1000 + (2 * 80 + 3) * 2), 0x0741);
    screen::TextScreenView v = current_text_screen(m);
    // The view's cells begin at the page being shown, so the index has no page offset, unlike the
    // physical address above.
    EXPECT_EQ(v.cells[(2 * 80 + 3) * 2], 'A');
    EXPECT_EQ(v.cursor_row, 2);
    EXPECT_EQ(v.cursor_col, 4);
    EXPECT_EQ(call(m, 0x10, 0x0F00).bh(), 1);
}

TEST_F(VideoBios, CursorBelowTheScreenIsHidden) {
    call(m, 0x10, 0x0003);
    // Row 19h is 25, the first below a 25-row screen. The BIOS keeps the position as given and
    // only the view hides the cursor; row 18h, the last one, shows it again.
    call(m, 0x10, 0x0200, 0, 0, 0x1900);
    screen::TextScreenView v = current_text_screen(m);
    EXPECT_FALSE(v.cursor_visible);
    EXPECT_EQ(call(m, 0x10, 0x0300).dx(), 0x1900);
    call(m, 0x10, 0x0200, 0, 0, 0x1800);
    EXPECT_TRUE(current_text_screen(m).cursor_visible);
}

TEST_F(VideoBios, ReadCharAttr) {
    call(m, 0x10, 0x0003);
    call(m, 0x10, 0x0200, 0, 0, 0x0405);
    call(m, 0x10, 0x09C9, 0x004F, 1);
    // AH=08h returns the attribute in AH and the character in AL, in the same order as a cell's
    // word.
    EXPECT_EQ(call(m, 0x10, 0x0800).ax(), 0x4FC9);
}

TEST_F(VideoBios, UnknownFunctionsLeaveRegisters) {
    // AA0Eh announces a maker's status report. It only sets a flag in the BIOS area, so the
    // registers stay as they were whether or not the machine has that service.
    for (uint16_t ax : {0x0400, 0x1D00, 0x5000, 0xAA0E, 0x1234}) {
        Regs r = call(m, 0x10, ax, 0x1111, 0x2222, 0x3333);
        EXPECT_EQ(r.ax(), ax);
        EXPECT_EQ(r.bx(), 0x1111);
        EXPECT_EQ(r.cx(), 0x2222);
        EXPECT_EQ(r.dx(), 0x3333);
    }
}

TEST_F(VideoBios, EgaInformationDisplayCombinationAndState) {
    Regs r = call(m, 0x10, 0x1200, 0x0010);
    EXPECT_EQ(r.bh(), 0);
    // BH=0 stands for a colour mode and BL=3 for 256 KB of video memory.
    EXPECT_EQ(r.bl(), 3);
    r = call(m, 0x10, 0x1A00);
    EXPECT_EQ(r.al(), 0x1A);
    // Display code 08h is a VGA with a colour monitor.
    EXPECT_EQ(r.bl(), 0x08);
    Regs s;
    s.set_ax(0x1B00);
    s.es = 0x2000;
    // Cleared first, so that the 3 read back below must come from the call. The state block at
    // 2000:0000 holds the mode at offset 4, the columns at 5, the rows at 22h and the character
    // height at 23h.
    m.mem().write8(0x20004, 0);
    m.intr(0x10, s);
    EXPECT_EQ(s.al(), 0x1B);
    EXPECT_EQ(m.mem().read8(0x20004), 3);
    EXPECT_EQ(m.mem().read16(0x20005), 80);
    EXPECT_EQ(m.mem().read8(0x20022), 25);
    EXPECT_EQ(m.mem().read16(0x20023), 16);
    // The block opens with a far pointer to the static functionality table; its segment word must
    // name the BIOS ROM.
    EXPECT_EQ(m.mem().read16(0x20002), 0xF000);

    testing::TestMachine cga(testing::virtual_profile("adapter = \"vga\"", "adapter = \"cga\""));
    r = call(cga.m(), 0x10, 0x1200, 0x0010);
    // BL comes back as it went in, which is how a program notices that the function is absent.
    EXPECT_EQ(r.bl(), 0x10) << "no EGA BIOS";
    EXPECT_EQ(call(cga.m(), 0x10, 0x1A00).al(), 0x00);
}

TEST_F(VideoBios, MonochromeAdapters) {
    // Mode 7 is reached in two ways: by an adapter that has nothing else, and by a VGA with a
    // monochrome monitor.
    const std::pair<const char*, const char*> profiles[] = {
        {"adapter = \"vga\"", "adapter = \"mda\""},
        {"monitor = \"color\"", "monitor = \"mono\""},
    };
    for (const auto& [from, to] : profiles) {
        testing::TestMachine t(testing::virtual_profile(from, to));
        Machine& mm = t.m();
        EXPECT_EQ(bda(mm).video_mode, 7);
        EXPECT_EQ(bda(mm).crtc_port, vga::kMonoCrtcPort);
        // Bits 4 and 5 of the equipment word, both set, mean a monochrome display.
        EXPECT_EQ(bda(mm).equipment & 0x30, 0x30);
        call(mm, 0x10, 0x0E41);
        EXPECT_EQ(mm.mem().read16(0xB0000), 0x0741);
        screen::TextScreenView v = current_text_screen(mm);
        EXPECT_TRUE(v.mono);
        EXPECT_EQ(v.cells[0], 'A');
        EXPECT_EQ(v.cursor_col, 1);
    }
}

TEST_F(VideoBios, RetraceFollowsMachineTime) {
    // 70 Hz: a vertical retrace begins once every 14.27 ms of machine time.
    auto wait_edge = [&] {
        // First leaves a retrace already in progress, then waits for the next to begin, so the
        // time returned is that of an edge. The loops do nothing but read the port, so they end
        // only because port reads take machine time.
        while (m.in8(vga::kColourStatus1Port) & vga::kStatus1Retrace) {
        }
        while (!(m.in8(vga::kColourStatus1Port) & vga::kStatus1Retrace)) {
        }
        return m.now();
    };
    uint64_t a = wait_edge();
    uint64_t b = wait_edge();
    // One frame at 70.09 Hz is about 14267 microseconds; the margin is 20.
    EXPECT_NEAR(double(b - a), 1e9 / 70.09, 20000.0);
}

TEST_F(VideoBios, AttributeFlipFlopResetByStatusRead) {
    m.in8(vga::kColourStatus1Port);
    m.out8(vga::kAttrPort, 0x11);  // the overscan colour
    m.out8(vga::kAttrPort, 0x05);
    // The port takes index and data in turn. This write leaves it expecting data, so the status
    // read is what makes the next write count as an index; without the reset it would land in
    // register 12h.
    m.out8(vga::kAttrPort, 0x12);  // index again
    m.in8(vga::kColourStatus1Port);
    m.out8(vga::kAttrPort, vga::kAttrPaletteSource | 0x11);
    EXPECT_EQ(m.in8(vga::kAttrReadPort), 0x05);
    EXPECT_EQ(m.in8(vga::kAttrPort), vga::kAttrPaletteSource | 0x11);
}

}  // namespace
}  // namespace pcsim
