// The platform layer on its own: adapter detection from the video BIOS and the BIOS data area, the
// mouse-event ring, cell routines with nothing to do, and the tick waits.

#include "cui/platform.hpp"

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// Runs the platform routines on the simulated machine and checks their answers and what they leave
// in memory, on the screen and in the clock. The fixture takes a VGA profile by default. Its own
// helpers call INT 10h directly, so the mode and cursor checks do not lean on the layer under
// test.
class CuiPlatform : public CuiTest {
  protected:
    explicit CuiPlatform(const std::string& adapter = "vga") : CuiTest(profile_with(adapter)) {}

    void set_mode(uint8_t mode) {
        pcsim::Regs r;
        r.set_ax(mode);
        pcsim::intr(0x10, r);
    }
    uint16_t cursor() {
        pcsim::Regs r;
        r.set_ah(0x03);
        r.set_bh(0);
        pcsim::intr(0x10, r);
        return r.dx();
    }
};

TEST_F(CuiPlatform, EgaThatIsNotTheActiveDisplayAnswersByTheCrtcPort) {
    EXPECT_EQ(cui::cui_adapter_detect(), kCuiAdapterVga);
    // Bit 3 of the byte at 0040:0087 makes detection pass over the EGA and VGA answers and go by
    // the CRTC port: 3D4h gives CGA, and the 3B4h set below gives mono.
    m().mem().write8(0x487, uint8_t(m().mem().read8(0x487) | 0x08));
    m().mem().write16(0x463, 0x3D4);
    EXPECT_EQ(cui::cui_adapter_detect(), kCuiAdapterCga);
    m().mem().write16(0x463, 0x3B4);
    EXPECT_EQ(cui::cui_adapter_detect(), kCuiAdapterMono);
}

TEST_F(CuiPlatform, VgaInModeZeroAnswersEga) {
    set_mode(0x00);
    ASSERT_EQ(m().mem().read8(0x449), 0x00);
    // Detection tells VGA from EGA by a nonzero mode byte from INT 10h AH=1Bh, so mode 0 reads as
    // no answer. Mode 3 brings VGA back.
    EXPECT_EQ(cui::cui_adapter_detect(), kCuiAdapterEga);
    set_mode(0x03);
    EXPECT_EQ(cui::cui_adapter_detect(), kCuiAdapterVga);
}

TEST_F(CuiPlatform, FullRingKeepsTheMoveAndDropsThePress) {
    ASSERT_EQ(cui_init(kCuiInitNoMouse), 0);
    cui::cui_mouse_reset();
    // Six entries leave one of the seven usable places. The next call has two bits, so 01h takes
    // the place and 02h finds the ring full.
    for (int i = 0; i < 6; ++i) cui::cui_mouse_queue(0x01, 0, int16_t(8 * i), 0);
    cui::cui_mouse_queue(0x03, 1, 80, 16);
    std::vector<uint16_t> bits;
    cui::MouseEvent e;
    while (cui::cui_mouse_take(&e)) bits.push_back(e.bit);
    ASSERT_EQ(bits.size(), 7u) << "a ring of 8 holds 7";
    EXPECT_EQ(bits.back(), 0x01) << "the move, the lower bit, came first";
    // The take that ended the loop failed without writing to e, so e still holds the last entry.
    EXPECT_EQ(e.x, 80);
    EXPECT_EQ(e.y, 16);

    cui::cui_mouse_queue(0x06, 1, 0, 0);
    ASSERT_TRUE(cui::cui_mouse_take(&e));
    EXPECT_EQ(e.bit, 0x02) << "one call with two bits makes two entries in bit order";
    ASSERT_TRUE(cui::cui_mouse_take(&e));
    EXPECT_EQ(e.bit, 0x04);
    EXPECT_FALSE(cui::cui_mouse_take(&e));
}

TEST_F(CuiPlatform, CellRoutinesWithACountOfZeroChangeNothing) {
    ASSERT_EQ(cui_init(0), 0);
    cui::cui_cursor_goto(5, 7);
    const std::string row = text(2);
    const uint8_t a = attr(2, 4);
    cui::cui_cells_attr_bios(0x4F, 2, 4, 0);
    // Row 2, column 4 of an 80-column screen is cell 164, at byte offset 328.
    cui::cui_cells_text_direct("XYZ", {0xB800, uint16_t((2 * 80 + 4) * 2)}, 0, 0x4F);
    cui::cui_cells_text_bios("XYZ", 2, 4, 0, 0x4F);
    EXPECT_EQ(text(2), row);
    EXPECT_EQ(attr(2, 4), a);
    EXPECT_EQ(cursor(), 0x0507) << "the cursor stayed";
    cui::cui_cells_text_bios("XYZ", 2, 4, 3, 0x4F);
    EXPECT_EQ(text(2, 4, 7), "XYZ");
    EXPECT_EQ(attr(2, 6), 0x4F);
    EXPECT_EQ(cursor(), 0x0507) << "the BIOS routines put the cursor back";
}

TEST_F(CuiPlatform, TickWaitsCountChangesOfTheHundredths) {
    ASSERT_EQ(cui_init(0), 0);
    const auto ticks = [this] { return m().mem().read32(0x46C); };
    uint32_t t0 = ticks();
    cui::cui_ticks_wait(0);
    EXPECT_EQ(ticks(), t0) << "a count of 0 returns at once";
    cui::cui_ticks_wait(3);
    // Each change of the hundredths counts as one wait, and the clock behind them moves with the
    // BIOS tick count.
    EXPECT_EQ(ticks() - t0, 3u);
    const uint64_t from = mark();
    cui::cui_error_beep();
    const std::vector<pcsim::Tone> beep = tones(from);
    ASSERT_EQ(beep.size(), 1u);
    EXPECT_NEAR(beep[0].hz, 50, 1);
    // A tick lasts about 55 ms, so two make 110. The wait before the speaker is switched on is not
    // part of the tone.
    EXPECT_NEAR(double(beep[0].duration_ns) / 1e6, 110, 15) << "two ticks";
}

}  // namespace
}  // namespace cuitest
