// The scan-out: graphics frames from the BIOS's modes, their colours, blanking, the direct display.

#include "platform/bios/graphics_screen.hpp"

#include <gtest/gtest.h>

#include "platform/bios/bios_test_util.hpp"
#include "platform/devices/vga.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;
using testing::TestMachine;
using testing::virtual_profile;

// Sets each mode, plots one pixel through INT 10h and reads it back from the frame. The pixel's
// number and its shown colour are checked apart: in mode 04h number 2 stays 2 but is shown as
// FF55FFh.
TEST(Scanout, ModesGiveTheirSizeColourNumbersAndColours) {
    struct Case {
        uint8_t mode;
        int w, h, x, y;
        uint8_t colour;
        uint32_t rgb;
    } cases[] = {
        {0x04, 320, 200, 3, 1, 2, 0xFF55FF},     {0x06, 640, 200, 639, 199, 1, 0xFFFFFF},
        {0x0D, 320, 200, 0, 199, 12, 0xFF5555},  {0x0E, 640, 200, 7, 3, 1, 0x0000AA},
        {0x10, 640, 350, 639, 349, 6, 0xAA5500}, {0x12, 640, 480, 320, 479, 15, 0xFFFFFF},
        {0x13, 320, 200, 319, 0, 40, 0xFF0000},  {0x72, 1024, 768, 1023, 767, 9, 0x5555FF},
        {0x79, 640, 480, 639, 479, 2, 0x00AA00},
    };
    TestMachine tm;
    Machine& m = tm.m();
    EXPECT_FALSE(current_graphics_frame(m).has_value()) << "text mode 3";
    for (const Case& c : cases) {
        call(m, 0x10, c.mode);
        // AH=0Ch writes a pixel with the colour in AL, the column in CX and the row in DX, on page
        // 0.
        call(m, 0x10, uint16_t(0x0C00 | c.colour), 0, uint16_t(c.x), uint16_t(c.y));
        auto f = current_graphics_frame(m);
        ASSERT_TRUE(f.has_value()) << int(c.mode);
        EXPECT_EQ(f->width, c.w) << int(c.mode);
        EXPECT_EQ(f->height, c.h) << int(c.mode);
        EXPECT_EQ(f->at(c.x, c.y), c.colour) << int(c.mode);
        EXPECT_EQ(f->shown(c.x, c.y), c.rgb) << int(c.mode);
        // Another pixel in the same row, column 0 or else column 1, must stay 0, which would catch
        // a write that spills over.
        EXPECT_EQ(f->at(c.x == 0 ? 1 : 0, c.y), 0) << int(c.mode);
    }
}

// Follows one pixel of mode 13h through the DAC, the pixel mask and the sequencer's blanking bit
// on a monochrome monitor.
TEST(Scanout, BlankingPixelMaskAndAMonoMonitorsGreen) {
    TestMachine tm(virtual_profile("monitor = \"color\"", "monitor = \"mono\""));
    Machine& m = tm.m();
    call(m, 0x10, 0x0013);
    // A green ramp in entries 64-127, then a pixel of entry 100.
    m.out8(vga::kDacWriteIndexPort, 100);
    m.out8(vga::kDacDataPort, 0x00);
    m.out8(vga::kDacDataPort, 0x24);
    m.out8(vga::kDacDataPort, 0x00);
    call(m, 0x10, 0x0C64, 0, 10, 10);
    // The DAC holds six bits a channel: 24h widens to 24h << 2 | 24h >> 4 = 92h. Red and blue were
    // loaded with 0, so equal channels show that green alone sets the brightness.
    EXPECT_EQ(current_graphics_frame(m)->shown(10, 10), 0x929292u);
    m.out8(vga::kDacMaskPort, 0x0F);  // the mask leaves entry 4
    EXPECT_EQ(current_graphics_frame(m)->shown(10, 10), current_graphics_frame(m)->colour[4]);
    m.out8(vga::kSeqIndexPort, 1);
    // Sets bit 5, screen off, and keeps the register's other bits, which also govern the timing.
    m.out8(vga::kSeqDataPort, uint8_t(m.in8(vga::kSeqDataPort) | 0x20));
    EXPECT_TRUE(screen_blanked(m));
    EXPECT_EQ(current_graphics_frame(m)->shown(10, 10), 0u);
}

TEST(Scanout, DirectDisplayShowsTheFrameBuffer) {
    TestMachine tm;
    Machine& m = tm.m();
    call(m, 0x10, 0x0013);
    // The frame buffer has one byte a pixel and 1024 bytes a row, so this is row 5, column 7.
    m.mem().write8(0xD0000000 + 5 * 1024 + 7, 0x01);
    m.out8(0x2880, 0x05);
    auto f = current_graphics_frame(m);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->width, 1024);
    EXPECT_EQ(f->height, 768);
    EXPECT_EQ(f->at(7, 5), 1);
    EXPECT_EQ(f->shown(7, 5), 0x0000AAu);
    // The frame must vanish although no port write undid the one to 2880h.
    call(m, 0x10, 0x0003);
    EXPECT_FALSE(current_graphics_frame(m).has_value()) << "the mode set turns the direct display off";
}

}  // namespace
}  // namespace pcsim
