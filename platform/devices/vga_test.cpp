// The VGA's DAC, CPU path to the planes, extension registers, CRTC protection and vertical
// interrupt, and the maker's video board.

#include "platform/devices/vga.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/device_test_support.hpp"
#include "platform/devices/video_board.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::TestMachine;
using testing::virtual_profile;

// The index has to be written before the data, because the data port acts on whichever register
// was selected last. The helpers below work the same way.
void seq(Machine& m, uint8_t i, uint8_t v) {
    m.out8(vga::kSeqIndexPort, i);
    m.out8(vga::kSeqDataPort, v);
}
void gc(Machine& m, uint8_t i, uint8_t v) {
    m.out8(vga::kGcIndexPort, i);
    m.out8(vga::kGcDataPort, v);
}
void ext(Machine& m, uint8_t i, uint8_t v) {
    m.out8(vga::kExtIndexPort, i);
    m.out8(vga::kExtDataPort, v);
}
uint8_t ext_read(Machine& m, uint8_t i) {
    m.out8(vga::kExtIndexPort, i);
    return m.in8(vga::kExtDataPort);
}
// These go to 3D4h and 3D5h, so they reach the CRTC only while miscellaneous output bit 0 is set.
void crtc(Machine& m, uint8_t i, uint8_t v) {
    m.out8(vga::kColourCrtcPort, i);
    m.out8(vga::kColourCrtcDataPort, v);
}
uint8_t crtc_read(Machine& m, uint8_t i) {
    m.out8(vga::kColourCrtcPort, i);
    return m.in8(vga::kColourCrtcDataPort);
}

// Planar graphics at A0000h, 64 KB: what modes 0Dh-12h program.
void planar_mode(Machine& m) {
    seq(m, vga::kSeqMapMask, 0x0F);
    // Bit 2 turns odd/even off and bit 3 leaves chain-4 off, so a CPU offset is used unchanged in
    // every plane the map mask allows.
    seq(m, vga::kSeqMemoryMode, 0x06);
    gc(m, vga::kGcMode, 0x00);
    // Bit 0 selects graphics and bits 3-2 are 01b, the 64 KB window at A0000h. Set/reset, rotate
    // and read map are not touched here, so a test that changes them must put them back where
    // later steps depend on them.
    gc(m, vga::kGcMisc, 0x05);
    gc(m, vga::kGcBitMask, 0xFF);
}

// GoogleTest builds a new fixture for each test, so register and plane contents do not carry over.
// Expectations made through vga() look at the state directly and leave the latches and port
// indexes undisturbed.
class VgaTest : public ::testing::Test {
  protected:
    Machine& m() { return tm_.m(); }
    Vga& vga() { return *m().find_device<Vga>(); }
    TestMachine tm_;
};

TEST_F(VgaTest, DacIndexesStateAndData) {
    // The counter is an int so that shifting 80h gives 100h and ends the loop; in a uint8_t it
    // would wrap to 0 and never stop.
    for (int v = 1; v <= 0x80; v <<= 1) {
        m().out8(vga::kDacWriteIndexPort, uint8_t(v));
        EXPECT_EQ(m().in8(vga::kDacWriteIndexPort), v) << "write index " << v;
        m().out8(vga::kDacReadIndexPort, uint8_t(v));
        EXPECT_EQ(m().in8(vga::kDacWriteIndexPort), uint8_t(v + 1)) << "read index " << v;
        m().out8(vga::kDacMaskPort, uint8_t(v));
        EXPECT_EQ(m().in8(vga::kDacMaskPort), v) << "pixel mask " << v;
    }
    m().out8(vga::kDacWriteIndexPort, 0);
    EXPECT_EQ(m().in8(vga::kDacReadIndexPort) & 3, 0);
    m().out8(vga::kDacReadIndexPort, 0);
    EXPECT_EQ(m().in8(vga::kDacReadIndexPort) & 3, 3);
    // Three components an entry, auto-incremented, each keeping its low 6 bits.
    m().out8(vga::kDacWriteIndexPort, 0xFE);
    // Six bytes fill entries FEh and FFh. The top two bits are dropped, so 42h reads back as 02h
    // and FFh as 3Fh.
    for (uint8_t v : {0x01, 0x42, 0xFF, 0x3F, 0x20, 0x10}) m().out8(vga::kDacDataPort, v);
    m().out8(vga::kDacReadIndexPort, 0xFE);
    for (uint8_t want : {0x01, 0x02, 0x3F, 0x3F, 0x20, 0x10}) EXPECT_EQ(m().in8(vga::kDacDataPort), want);
    // The fifth byte written is component 1 of entry FFh, which shows that the index moved on
    // after three components.
    EXPECT_EQ(vga().state().dac[0xFF * 3 + 1], 0x20);
}

TEST_F(VgaTest, WriteModesSetResetFunctionAndBitMaskThroughTheLatches) {
    planar_mode(m());
    const uint32_t a = 0xA0010;
    m().mem().write8(a, 0xF0);  // write mode 0, no set/reset: every plane F0h
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane(p)[0x10], 0xF0);
    // Set/reset on planes 0 and 2 (colour 5), the bit mask keeping the low nibble from the latches.
    (void)m().mem().read8(a);
    gc(m(), vga::kGcSetReset, 0x05);
    gc(m(), vga::kGcEnableSetReset, 0x0F);
    gc(m(), vga::kGcBitMask, 0x0F);
    // The CPU byte is ignored because all four planes take set/reset. Plane 0 becomes (FFh & 0Fh)
    // | (F0h & F0h) = FFh; plane 1 becomes 00h | F0h = F0h.
    m().mem().write8(a, 0x00);
    EXPECT_EQ(vga().plane(0)[0x10], 0xFF);
    EXPECT_EQ(vga().plane(1)[0x10], 0xF0);
    EXPECT_EQ(vga().plane(2)[0x10], 0xFF);
    // Rotate by 4 and XOR with the latches.
    gc(m(), vga::kGcEnableSetReset, 0x00);
    gc(m(), vga::kGcBitMask, 0xFF);
    // Bits 4-3 hold the function, 3 for XOR, and bits 2-0 the rotate count. The read that follows
    // is needed because the latches still hold the bytes from before the set/reset write.
    gc(m(), vga::kGcDataRotate, 0x18 | 4);
    (void)m().mem().read8(a);
    // Plane 0's latch is FFh, so it stores F0h ^ FFh = 0Fh; plane 1's is F0h, so it stores 00h.
    m().mem().write8(a, 0x0F);  // rotated F0h XOR latch
    EXPECT_EQ(vga().plane(0)[0x10], 0x0F);
    EXPECT_EQ(vga().plane(1)[0x10], 0x00);
    // Cleared because the function also applies in write modes 2 and 3 and the rotate count shapes
    // mode 3's mask, so the steps below would give other bytes.
    gc(m(), vga::kGcDataRotate, 0x00);
    // Write mode 1 copies the latches; the read map select chooses the plane read back.
    gc(m(), vga::kGcMode, 0x01);
    (void)m().mem().read8(a);
    // The CPU byte plays no part in this mode; each plane at 20h receives the latch loaded from
    // 10h.
    m().mem().write8(0xA0020, 0x00);
    gc(m(), vga::kGcReadMap, 0x02);
    EXPECT_EQ(m().mem().read8(0xA0020), vga().plane(2)[0x10]);
    // Write mode 2: the data's low bits are the colour; mode 3: set/reset under the rotated data.
    gc(m(), vga::kGcMode, 0x02);
    // 09h is 1001b, so planes 0 and 3 get FFh and planes 1 and 2 get 00h.
    m().mem().write8(0xA0030, 0x09);
    EXPECT_EQ(vga().plane(0)[0x30], 0xFF);
    EXPECT_EQ(vga().plane(1)[0x30], 0x00);
    EXPECT_EQ(vga().plane(3)[0x30], 0xFF);
    gc(m(), vga::kGcMode, 0x03);
    gc(m(), vga::kGcSetReset, 0x02);
    (void)m().mem().read8(0xA0030);
    // The effective mask is FFh & 0Fh = 0Fh. Plane 0 has set/reset 0 and latch FFh, giving F0h;
    // plane 1 has set/reset 1 and latch 00h, giving 0Fh.
    m().mem().write8(0xA0030, 0x0F);
    EXPECT_EQ(vga().plane(0)[0x30], 0xF0);
    EXPECT_EQ(vga().plane(1)[0x30], 0x0F);
    // Read mode 1: colour compare 9 over all planes.
    gc(m(), vga::kGcMode, 0x08);
    gc(m(), vga::kGcColourCompare, 0x09);
    gc(m(), vga::kGcColourDontCare, 0x0F);
    EXPECT_EQ(vga().plane(3)[0x30], 0xF0);
    // Colour 9 wants FFh, 00h, 00h and FFh from planes 0 to 3. The differences are 0Fh, 0Fh, 00h
    // and 0Fh; their OR is 0Fh and the inverted result F0h.
    EXPECT_EQ(m().mem().read8(0xA0030), 0xF0);  // planes F0h, 0Fh, 00h, F0h
    gc(m(), vga::kGcColourCompare, 0x06);
    // A set bit in this register makes the plane take part. Plane 1 holds 0Fh against a wanted
    // FFh, so it differs in F0h and the read returns 0Fh.
    gc(m(), vga::kGcColourDontCare, 0x02);  // plane 1 alone, compared with 1
    EXPECT_EQ(m().mem().read8(0xA0030), 0x0F);
}

TEST_F(VgaTest, MapMaskChainFourOddEvenAndWindows) {
    planar_mode(m());
    seq(m(), vga::kSeqMapMask, 0x04);
    m().mem().write8(0xA0001, 0x77);
    EXPECT_EQ(vga().plane(2)[1], 0x77);
    EXPECT_EQ(vga().plane(0)[1], 0x00);
    // Outside the 64 KB window nothing is written, and text RAM at B8000h is not plane memory.
    m().mem().write8(0xB0000, 0x55);
    // Graphics mode claims all of A0000h-BFFFFh, so this access reaches the adapter, fails the
    // window check and reads FFh; RAM would have returned the 55h.
    EXPECT_EQ(m().mem().read8(0xB0000), 0xFF);
    // Chain-4: byte n goes to plane n mod 4 at n / 4.
    seq(m(), vga::kSeqMapMask, 0x0F);
    seq(m(), vga::kSeqMemoryMode, 0x0E);
    // Chain-4 follows the sequencer bit alone in plane_read and plane_write; this value just keeps
    // write mode 0 and read mode 0.
    gc(m(), vga::kGcMode, 0x40);
    for (uint32_t n = 0; n < 8; ++n) m().mem().write8(0xA0100 + n, uint8_t(n + 1));
    // Offset 105h has low bits 01b, so it selects plane 1, and 105h / 4 is 41h. It was the sixth
    // byte written, hence 6.
    EXPECT_EQ(vga().plane(1)[0x41], 6);
    EXPECT_EQ(m().mem().read8(0xA0105), 6);
    // Odd/even: even bytes to planes 0 and 2, odd ones to 1 and 3.
    seq(m(), vga::kSeqMemoryMode, 0x02);
    gc(m(), vga::kGcMode, 0x10);
    gc(m(), vga::kGcMisc, 0x0F);  // B8000h, 32 KB
    // Offset 3 is odd, so the map mask narrows to planes 1 and 3, and bit 0 is cleared to give
    // plane offset 2.
    m().mem().write8(0xB8003, 0xAB);
    EXPECT_EQ(vga().plane(1)[2], 0xAB);
    EXPECT_EQ(vga().plane(0)[2], 0x00);
    // The 128 KB window reaches B0000h; text mode leaves the whole range to RAM again.
    seq(m(), vga::kSeqMemoryMode, 0x06);
    gc(m(), vga::kGcMode, 0x00);
    gc(m(), vga::kGcMisc, 0x01);
    m().mem().write8(0xB7FFF, 0x3C);
    // B7FFFh - A0000h is 17FFFh, past the first 64 KB of the plane. This needs the 82C452's 128 KB
    // planes; with a smaller chip the write would be dropped.
    EXPECT_EQ(vga().plane(0)[0x17FFF], 0x3C);
    // Clearing bit 0 makes mmio_claims return false, so B8000h goes to RAM whatever the window
    // bits say.
    gc(m(), vga::kGcMisc, 0x0E);
    m().mem().write8(0xB8000, 0x41);
    EXPECT_EQ(m().mem().read8(0xB8000), 0x41);
    EXPECT_EQ(m().mem().raw(0xB8000, 2).size(), 2u);
}

TEST_F(VgaTest, ExtensionsPageTheWindowInSixteenKilobyteBanks) {
    planar_mode(m());
    ext(m(), vga::kExtPaging, 0x05);
    // Four units of 4000h add 10000h, so A0002h lands at plane offset 10002h.
    ext(m(), vga::kExtBank, 0x04);  // bank 1: 64 KB on
    m().mem().write8(0xA0002, 0x99);
    EXPECT_EQ(vga().plane(0)[0x10002], 0x99);
    ext(m(), vga::kExtPaging, 0x04);  // paging off
    // The bank register still holds 4, but with paging bit 0 clear window_offset does not add it.
    m().mem().write8(0xA0002, 0x11);
    EXPECT_EQ(vga().plane(0)[0x00002], 0x11);
}

TEST(VgaChips, ExtensionRegistersKeepTheChipsBits) {
    // Every row writes FFh, so want is the set of bits that read back as ones. For "none" the FFh
    // is what an unanswered port reads, not a stored value.
    struct Case {
        const char* chip;
        uint8_t reg, want;
    } cases[] = {
        {"82c452", 0x02, 0xFF},  // 7Fh written, bit 7 reads as the chip pleases
        {"82c452", 0x05, 0x7B}, {"82c451", 0x05, 0x00}, {"82c452", 0x10, 0x3F}, {"82c451", 0x10, 0x00},
        {"82c452", 0x14, 0x73}, {"82c452", 0x18, 0xFF}, {"82c452", 0x20, 0x03}, {"82c451", 0x20, 0x00},
        {"82c451", 0x28, 0x0F}, {"82c451", 0x29, 0x3F}, {"82c452", 0x2A, 0x1F}, {"82c451", 0x2A, 0x00},
        {"82c452", 0x33, 0x8F}, {"82c452", 0x3A, 0xFF}, {"82c452", 0x7F, 0xFF}, {"none", 0x10, 0xFF},
    };
    // A new machine for each row keeps one chip's registers from affecting the next.
    for (const Case& c : cases) {
        TestMachine tm(virtual_profile("chip = \"82c452\"", std::string("chip = \"") + c.chip + "\""));
        Machine& m = tm.m();
        ext(m, c.reg, 0xFF);
        EXPECT_EQ(ext_read(m, c.reg), c.want) << c.chip << " register " << int(c.reg);
        if (std::string(c.chip) == "none") {
            EXPECT_EQ(m.in8(vga::kExtIndexPort), 0xFF);
        }
        EXPECT_EQ(m.find_device<Vga>()->plane_bytes(), std::string(c.chip) == "82c452" ? 0x20000u : 0x10000u);
    }
}

TEST(VgaChips, MalformedFaultsAreRefused) {
    // Each entry breaks a single rule. The check below accepts any std::exception, so an entry
    // with a second mistake would no longer prove its own rule. Index 25 is one past the highest
    // CRTC index accepted, 24.
    for (const char* fault : {"vga_stuck = { group = \"dac\", index = 0, bit = 1, value = 0 }",
                              "vga_stuck = { group = \"crtc\", index = 25, bit = 1, value = 0 }",
                              "vga_dac_stuck = { entry = 17, component = 3, bit = 5, value = 0 }",
                              "vga_plane_stuck = { plane = 4, bit = 0, value = 1 }",
                              "vga_plane_stuck = { plane = 1, bit = 0, value = 1, bytes = \"some\" }",
                              "vga_retrace = \"slow\"", "vga_frame_counts = 5"}) {
        EXPECT_THROW(TestMachine(virtual_profile() + "\n[faults]\n" + fault + "\n"), std::exception) << fault;
    }
}

TEST(VgaChips, AnUnknownChipIsRefused) {
    EXPECT_THROW(TestMachine(virtual_profile("chip = \"82c452\"", "chip = \"82c455\"")), std::exception);
    // The chip stays valid and an unknown key is added beside it, so it is the key that must be
    // refused.
    EXPECT_THROW(TestMachine(virtual_profile("chip = \"82c452\"", "chip = \"82c452\"\nchips = 1")),
                 std::exception);
}

TEST_F(VgaTest, AWordAtTheCrtcIndexPortIsTheIndexAndTheDataInOneAccess) {
    m().trace().set_enabled(true);
    const uint64_t before = m().trace().total();
    // The low byte 0Eh is the index and the high byte 12h the data.
    m().out16(vga::kColourCrtcPort, 0x120E);
    EXPECT_EQ(m().trace().total(), before + 1) << "one access";
    EXPECT_EQ(vga().crtc(vga::kCrtcCursorHigh), 0x12);
    EXPECT_EQ(m().in16(vga::kColourCrtcPort), 0x120E) << "the index and the register read back";
    m().out16(vga::kColourCrtcDataPort, 0x340F);  // a word at the data port: 3D5h, then 3D6h
    // Index 0Eh is still selected, so the low byte 0Fh replaces 12h there, while 34h goes to the
    // extension index at 3D6h.
    EXPECT_EQ(vga().crtc(vga::kCrtcCursorHigh), 0x0F);
    // One word write, one word read and two byte writes make four.
    EXPECT_EQ(m().trace().total(), before + 4) << "split into its two bytes";
}

TEST_F(VgaTest, CrtcElevenBitSevenProtectsTheFirstEightButLineCompareBitEight) {
    // Protection is lifted first so that the two starting values below are really stored.
    crtc(m(), vga::kCrtcRetraceEnd, 0x00);
    crtc(m(), 0x01, 0x4F);
    crtc(m(), vga::kCrtcOverflow, 0x00);
    crtc(m(), vga::kCrtcRetraceEnd, vga::kCrtcProtect);
    crtc(m(), 0x01, 0x22);
    crtc(m(), vga::kCrtcOverflow, 0xFF);
    crtc(m(), 0x08, 0x1F);
    EXPECT_EQ(crtc_read(m(), 0x01), 0x4F);
    // The register held 00h, and of the FFh written only bit 4 gets through, leaving 10h.
    EXPECT_EQ(crtc_read(m(), vga::kCrtcOverflow), vga::kOverflowLineCompare8);
    EXPECT_EQ(crtc_read(m(), 0x08), 0x1F);
}

TEST_F(VgaTest, VerticalInterruptSetsAtRetraceRaisesIrqNineAndClearsThroughCrtcEleven) {
    // IRQ 9 is input 1 of the slave PIC, hence bit 1. The request register shows a request even
    // while its line is masked.
    auto irq9_requested = [this] {
        m().out8(0xA0, 0x0A);  // OCW3: read the request register
        return (m().in8(0xA0) & 0x02) != 0;
    };
    m().out8(0xA1, uint8_t(m().in8(0xA1) | 0x02));  // the request stays pending, unserved
    crtc(m(), vga::kCrtcRetraceEnd, 0x00);
    // Register 11h is written twice because bit 4 clear resets the flip-flop, and bit 4 set lets
    // the next retrace set it.
    crtc(m(), vga::kCrtcRetraceEnd, vga::kVintEnable);  // enabled, flip-flop free to set
    EXPECT_EQ(m().in8(vga::kStatus0Port) & 0x80, 0);
    EXPECT_FALSE(irq9_requested());
    uint64_t start = vga().retrace_start_after(m().now());
    // The extra 1000 ns carries the machine past the retrace start, so its event has been handled
    // before the status is read.
    testing::idle_until(m(), start + 1000);
    EXPECT_EQ(m().in8(vga::kStatus0Port) & 0x80, 0x80);
    EXPECT_TRUE(irq9_requested());
    crtc(m(), vga::kCrtcRetraceEnd, 0x00);
    EXPECT_EQ(m().in8(vga::kStatus0Port) & 0x80, 0);
    // Bit 5 set disables the line but lets the flip-flop set.
    crtc(m(), vga::kCrtcRetraceEnd, vga::kVintEnable | vga::kVintOff);
    // The machine stands just after a retrace start, so this waits for the following one.
    testing::idle_until(m(), vga().retrace_start_after(m().now()) + 1000);
    EXPECT_EQ(m().in8(vga::kStatus0Port) & 0x80, 0x80);
    // Bit 4 clear resets the flip-flop again, and bit 5 keeps the line down.
    crtc(m(), vga::kCrtcRetraceEnd, vga::kVintOff);
}

TEST(VideoBoard, ControlRegisterMonitorIdAndFrameBuffer) {
    for (const char* monitor : {"color", "mono"}) {
        TestMachine tm(virtual_profile("monitor = \"color\"", std::string("monitor = \"") + monitor + "\""));
        Machine& m = tm.m();
        const bool colour = std::string(monitor) == "color";
        // Bits 4-6 carry the monitor ID: 100b for colour and 000b for mono.
        EXPECT_EQ(m.in8(0x2880), colour ? 0x40 : 0x00) << monitor;
        m.out8(0x2880, 0xFF);
        // The ID bits ignore the write: FFh keeps 8Fh outside them, and colour adds 40h to make
        // CFh.
        EXPECT_EQ(m.in8(0x2880), colour ? 0xCF : 0x8F) << monitor;
        m.out8(0x2884, 0x5A);
        EXPECT_EQ(m.in8(0x2884), 0x5A);
        EXPECT_TRUE(m.find_device<VideoBoard>()->direct_display());
        // This is the last byte of 768 rows of 1024, the same offset as 1024 * 768 - 1 below, so
        // the mapping is checked at the far end of the picture.
        m.mem().write8(kVideoBoardFrameBuffer + 1024 * 767 + 1023, 0x77);
        EXPECT_EQ(m.find_device<VideoBoard>()->frame_buffer()[1024 * 768 - 1], 0x77);
        EXPECT_EQ(m.mem().read8(kVideoBoardFrameBuffer + 1024 * 767 + 1023), 0x77);
    }
}

TEST(VideoBoard, ASecondVideoBoardIsRefused) {
    // The base profile already has a video board, whose ports the test above finds at 2880h, so
    // the appended slot makes a second one and building the machine must throw.
    std::string p = virtual_profile() + "\n[[slot]]\nnumber = 3\nboard = \"video\"\nid = \"KES1011\"\n";
    EXPECT_THROW(TestMachine{p}, std::exception);
}

}  // namespace
}  // namespace pcsim
