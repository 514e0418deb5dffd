/*
 * Powers on a test machine and checks the BIOS data area it leaves behind. Some fields are
 * compared with the interrupt that reports them, others with fixed values, and the interrupt
 * controller's masks and the first cell of text memory are read as well. A second machine with a
 * monochrome monitor shows which video fields follow the monitor.
 */
#include <gtest/gtest.h>

#include "platform/bios/bios_test_util.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/vga.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

TEST(DataArea, AfterPowerOn) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    const BiosDataArea& b = bda(m);
    EXPECT_EQ(b.memory_kb, 635) << "640 KB less the 4 KB stub pool and the 1 KB extended data area";
    // Shifting a segment left by 4 gives its physical address: 635 KB is 9EC00h, so the segment is
    // 9EC0h.
    EXPECT_EQ(uint32_t(b.ebda_seg) << 4, m.stub_pool_base() - 1024);
    EXPECT_EQ(testing::call(m, 0x12, 0).ax(), 635);
    EXPECT_EQ(m.mem().read8(uint32_t(b.ebda_seg) << 4), 1) << "its size in KB";
    EXPECT_EQ(m.mem().read8((uint32_t(b.ebda_seg) << 4) + 0x6C), 1) << "the SCSI BIOS serves the drives";
    Regs c = testing::call(m, 0x15, 0xC100);
    EXPECT_FALSE(c.cf());
    EXPECT_EQ(c.es, b.ebda_seg);
    EXPECT_EQ(testing::call(m, 0x11, 0).ax(), b.equipment);
    // Bits 4-5 hold the initial video mode; 10b is 80x25 colour.
    EXPECT_EQ(b.equipment & 0x30, 0x20);
    // 1Eh to 3Eh is 32 bytes, room for 16 two-byte keys; equal head and tail mean an empty buffer.
    EXPECT_EQ(b.kb_start, 0x1E);
    EXPECT_EQ(b.kb_end, 0x3E);
    EXPECT_EQ(b.kb_head, 0x1E);
    EXPECT_EQ(b.kb_tail, 0x1E);
    EXPECT_EQ(b.video_mode, 3);
    EXPECT_EQ(b.video_cols, 80);
    EXPECT_EQ(b.video_page_size, 0x1000);
    EXPECT_EQ(b.video_page_start, 0);
    EXPECT_EQ(b.cursor_pos[0], 0);
    EXPECT_EQ(b.cursor_type, 0x0607);
    EXPECT_EQ(b.active_page, 0);
    EXPECT_EQ(b.crtc_port, vga::kColourCrtcPort);
    EXPECT_EQ(b.rows_minus_one, 24);
    EXPECT_EQ(b.char_height, 16);
    EXPECT_EQ(b.video_flags & 0x04, 0) << "colour monitor";
    EXPECT_EQ(b.video_options & 0x08, 0) << "the VGA is the active display";
    EXPECT_EQ(b.lpt_timeout[0], 0x14);
    EXPECT_EQ(b.com_timeout[0], 0x01);
    EXPECT_EQ(m.mem().read16(0xB8000), 0x0720);
    // Only the timer, the keyboard, the cascade and the diskette controller are open, and IRQ 9 (the
    // bus's IRQ 2) and the PS/2 mouse's IRQ 12 behind it.
    EXPECT_EQ(m.in8(pic::kMasterDataPort), 0xB8);
    // Bit 0 is left out of the comparison; ECh has bits 1 and 4 clear, which opens IRQ 9 and IRQ
    // 12.
    EXPECT_EQ(m.in8(pic::kSlaveDataPort) & 0xFE, 0xEC);
    EXPECT_EQ(b.equipment & 0x04, 0x04) << "a pointing device";
    EXPECT_TRUE(m.interrupts_enabled());
}

TEST(DataArea, MonochromeMonitor) {
    testing::TestMachine tm(testing::virtual_profile("monitor = \"color\"", "monitor = \"mono\""));
    const BiosDataArea& b = bda(tm.m());
    EXPECT_EQ(b.video_flags & 0x04, 0x04);
    EXPECT_EQ(b.video_mode, 7);
    EXPECT_EQ(b.crtc_port, vga::kMonoCrtcPort);
    EXPECT_EQ(b.cursor_type, 0x0B0C);
}

}  // namespace
}  // namespace pcsim
