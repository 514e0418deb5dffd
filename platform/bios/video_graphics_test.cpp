// INT 10h's graphics side: the chip query, the mode set's registers, pixels in every graphics mode,
// characters drawn there and kept for the read-back.

#include <gtest/gtest.h>

#include <string>

#include "platform/bios/bios_test_util.hpp"
#include "platform/bios/graphics_text.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/vga.hpp"
#include "platform/devices/video_board.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;
using testing::TestMachine;
using testing::virtual_profile;

// Swaps the chip line of the default profile, so the rest of the machine stays the same between
// cases.
std::string chip_profile(const std::string& chip) {
    return virtual_profile("chip = \"82c452\"", "chip = \"" + chip + "\"");
}

// The query is checked with two chips and with none, where the call must come back as if nobody
// had handled it.
TEST(GraphicsBios, ChipQueryAnswersByChip) {
    struct Case {
        const char* chip;
        uint16_t ax;
        uint8_t bl_high;
    } cases[] = {{"82c452", 0x005F, 1}, {"82c451", 0x005F, 0}, {"none", 0x5F00, 0xF}};
    for (const Case& c : cases) {
        TestMachine tm(chip_profile(c.chip));
        // BX goes in as F0F0h, so BL's high half is Fh unless the BIOS replaces it. That tells an
        // untouched register from an answer of 0 or 1.
        Regs r = call(tm.m(), 0x10, 0x5F00, 0xF0F0);
        EXPECT_EQ(r.al(), c.ax & 0xFF) << c.chip;
        if (c.ax == 0x5F00) {
            EXPECT_EQ(r.ax(), 0x5F00) << "unchanged without extensions";
        }
        EXPECT_EQ(r.bl() >> 4, c.bl_high) << c.chip;
    }
}

TEST(GraphicsBios, ExtendedModesNeedTheEightyTwoC452) {
    TestMachine tm(chip_profile("82c451"));
    // The refused mode must leave the start-up text mode in the data area, not a half-made change.
    call(tm.m(), 0x10, 0x0072);
    EXPECT_EQ(bda(tm.m()).video_mode, 0x03);
    // The default profile has the 82C452, so the same call succeeds here.
    TestMachine t2;
    call(t2.m(), 0x10, 0x0072);
    EXPECT_EQ(bda(t2.m()).video_mode, 0x72);
}

// Fills the registers with values a mode set must replace, then asks for mode 3 and compares with
// the state at start-up.
TEST(GraphicsBios, ModeThreeUndoesWhatRegisterTestsLeave) {
    TestMachine tm;
    Machine& m = tm.m();
    // The reference follows the live device, while the copy below freezes the registers as they
    // were before the damage.
    const VgaState& s = m.find_device<Vga>()->state();
    const VgaState before = s;
    for (uint8_t i = 0; i < 5; ++i) {
        m.out8(vga::kSeqIndexPort, i);
        m.out8(vga::kSeqDataPort, 0x20);
    }
    for (uint8_t i = 0; i < 9; ++i) {
        m.out8(vga::kGcIndexPort, i);
        m.out8(vga::kGcDataPort, 0x0A);
    }
    // Clearing this register lifts the write protection, so that the loop below reaches CRTC
    // registers 00h-07h too.
    m.out8(vga::kColourCrtcPort, vga::kCrtcRetraceEnd);
    m.out8(vga::kColourCrtcDataPort, 0x00);
    for (uint8_t i = 0; i < 25; ++i) {
        m.out8(vga::kColourCrtcPort, i);
        m.out8(vga::kColourCrtcDataPort, 0x55);
    }
    // Puts the attribute flip-flop in its index state; otherwise the loop's indexes and values
    // could be swapped.
    m.in8(vga::kColourStatus1Port);
    for (uint8_t i = 0; i < 21; ++i) {
        m.out8(vga::kAttrPort, i);
        m.out8(vga::kAttrPort, 0x2A);
    }
    m.out8(vga::kDacMaskPort, 0x0F);
    m.out8(vga::kDacWriteIndexPort, 0x07);
    // A single byte leaves the DAC in the middle of entry 7. The mode set must rewrite the index
    // to start cleanly at entry 0.
    m.out8(vga::kDacDataPort, 0x11);
    m.out8(vga::kExtIndexPort, vga::kExtBank);
    m.out8(vga::kExtDataPort, 0x3F);
    m.out8(vga::kExtIndexPort, vga::kExtPaging);
    m.out8(vga::kExtDataPort, 0x07);
    // The port of the video board in slot 2. Bit 0 is the one that direct_display reports and that
    // the mode set must clear.
    m.out8(0x2880, 0x05);
    call(m, 0x10, 0x0003);
    // The strings are built with explicit lengths, so zero bytes are compared too rather than
    // ending the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.seq), 5),
              std::string(reinterpret_cast<const char*>(before.seq), 5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.gc), 9),
              std::string(reinterpret_cast<const char*>(before.gc), 9));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.crtc), 25),
              std::string(reinterpret_cast<const char*>(before.crtc), 25));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.attr), 21),
              std::string(reinterpret_cast<const char*>(before.attr), 21));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.dac), 768),
              std::string(reinterpret_cast<const char*>(before.dac), 768));
    EXPECT_EQ(s.dac_mask, 0xFF);
    EXPECT_EQ(s.ext[vga::kExtBank], 0);
    EXPECT_EQ(s.ext[vga::kExtPaging], 0);
    EXPECT_FALSE(m.find_device<VideoBoard>()->direct_display());
    // Without this bit the display would remain cut off from the palette, even with the other
    // registers right.
    EXPECT_EQ(s.attr_index & vga::kAttrPaletteSource, vga::kAttrPaletteSource);
    EXPECT_EQ(s.seq[vga::kSeqClocking] & 0x20, 0);  // screen on
}

// Mode 13h loads the 256-colour table, and a mono monitor must receive equal red, green and blue.
TEST(GraphicsBios, DefaultDacIsGreySummedOnAMonoMonitor) {
    TestMachine tm(virtual_profile("monitor = \"color\"", "monitor = \"mono\""));
    Machine& m = tm.m();
    call(m, 0x10, 0x0013);
    const VgaState& s = m.find_device<Vga>()->state();
    for (int e : {1, 4, 40, 200}) {
        EXPECT_EQ(s.dac[e * 3], s.dac[e * 3 + 1]) << e;
        EXPECT_EQ(s.dac[e * 3 + 1], s.dac[e * 3 + 2]) << e;
    }
    // 11 * 63 = 693, plus 50 for rounding, divided by 100 gives 7.
    EXPECT_EQ(s.dac[32 * 3], 0x07);  // blue 3Fh alone: 11 % of it
}

// The positions favour corners and odd offsets, where errors in interleave, bit order or banking
// would show. The modes run in turn on one machine, so leftovers of one could also upset the next.
TEST(GraphicsBios, PixelsReadBackInEveryGraphicsMode) {
    struct Case {
        uint8_t mode;
        int x, y;
        uint8_t colour, want;
    } cases[] = {
        {0x04, 319, 199, 0x03, 3},    {0x04, 1, 1, 0x02, 2},         {0x06, 639, 199, 0x01, 1},
        {0x0D, 5, 7, 0x0C, 0x0C},     {0x0E, 639, 0, 0x0F, 0x0F},    {0x0F, 10, 349, 0x01, 1},
        {0x10, 100, 300, 0x09, 9},    {0x11, 639, 479, 0x01, 1},     {0x12, 320, 240, 0x0E, 0x0E},
        {0x13, 319, 199, 0xC7, 0xC7}, {0x72, 1023, 767, 0x0B, 0x0B}, {0x79, 639, 479, 0xFE, 0xFE},
        {0x12, 700, 10, 0x05, 0},  // outside the screen: nothing
    };
    TestMachine tm;
    Machine& m = tm.m();
    for (const Case& c : cases) {
        call(m, 0x10, c.mode);
        ASSERT_EQ(bda(m).video_mode, c.mode);
        // AH=0Ch takes the colour in AL, the column in CX and the line in DX.
        call(m, 0x10, uint16_t(0x0C00 | c.colour), 0, uint16_t(c.x), uint16_t(c.y));
        EXPECT_EQ(call(m, 0x10, 0x0D00, 0, uint16_t(c.x), uint16_t(c.y)).al(), c.want) << int(c.mode);
        // In the two 256-colour modes bit 7 is part of the colour, so they have no XOR to test.
        // The off-screen case has nothing to clear.
        if (c.want && c.mode != 0x13 && c.mode != 0x79) {
            call(m, 0x10, uint16_t(0x0C80 | c.colour), 0, uint16_t(c.x), uint16_t(c.y));  // XOR clears it
            EXPECT_EQ(call(m, 0x10, 0x0D00, 0, uint16_t(c.x), uint16_t(c.y)).al(), 0) << int(c.mode);
        }
    }
}

TEST(GraphicsBios, CharactersAreDrawnAndKeptForTheReadBack) {
    TestMachine tm;
    Machine& m = tm.m();
    call(m, 0x10, 0x0012);
    call(m, 0x10, 0x0200, 0, 0, 0x0203);  // row 2, column 3
    // Two letters at columns 3 and 4, with the cursor left at column 3. The teletype's B therefore
    // replaces the first A and moves the cursor to column 4.
    call(m, 0x10, 0x0941, 0x000E, 2);
    call(m, 0x10, 0x0E42, 0x0007);
    GraphicsText& t = graphics_text(m);
    EXPECT_EQ(t.cols, 80);
    EXPECT_EQ(t.rows, 30);
    EXPECT_EQ(t.cells[(2 * 80 + 3) * 2], 'B');  // the teletype writes at the cursor AH=09h left there
    EXPECT_EQ(t.cells[(2 * 80 + 4) * 2], 'A');
    EXPECT_EQ(t.cells[(2 * 80 + 4) * 2 + 1], 0x0E);
    EXPECT_EQ(bda(m).cursor_pos[0], 0x0204);
    int lit = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The second A, at column 4 and row 2, covers pixels 32-39 across and 32-47 down.
            uint8_t p = get_pixel(m, 0, 4 * 8 + x, 2 * 16 + y);
            // Normal drawing sets background pixels to 0, so no third colour may appear in the
            // cell.
            EXPECT_TRUE(p == 0 || p == 0x0E);
            lit += p != 0;
        }
    }
    EXPECT_GT(lit, 10) << "the A drawn in colour 0Eh";
    // Page selection in a mode of several pages moves the CRTC's start.
    call(m, 0x10, 0x000D);
    call(m, 0x10, 0x0503);
    EXPECT_EQ(bda(m).active_page, 3);
    // Page 3 of 2000h bytes starts at 6000h.
    EXPECT_EQ(m.find_device<Vga>()->start_address(), 3 * 0x2000);
}

}  // namespace
}  // namespace pcsim
