// INT 15h AH=87h: the block move between physical addresses.
#include <gtest/gtest.h>

#include "platform/bios/bios_test_util.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

// Builds a descriptor table in simulated memory, asks INT 15h to move a block and checks the bytes
// that arrive. Source bytes count up from a seed, so a byte's expected value follows from its
// offset. The cases cover bases on both sides of 1 MB and 16 MB, overlapping blocks, ROM as source
// and target, and requests that are refused whole.
constexpr FarPtr kTable{0x2000, 0x0100};

class BlockMove : public ::testing::Test {
  protected:
    // 18 MB, so that a base above 16 MB reaches memory.
    testing::TestMachine tm{testing::virtual_profile("extended_kb = 15360", "extended_kb = 17408")};
    // Must stay declared after tm, because members are initialised in that order.
    Machine& m = tm.m();

    // The base is split over bytes 2-4 and 7: 1080000h stores 0000h, 08h and, in byte 7, 01h.
    void descriptor(uint16_t at, uint32_t base, uint16_t limit = 0xFFFF) {
        uint32_t p = kTable.linear() + at;
        m.mem().write16(p, limit);
        m.mem().write16(p + 2, uint16_t(base));
        m.mem().write8(p + 4, uint8_t(base >> 16));
        m.mem().write8(p + 5, 0x93);
        m.mem().write8(p + 6, 0xC0);
        m.mem().write8(p + 7, uint8_t(base >> 24));
    }
    // Clears all six 8-byte descriptors first, so nothing of an earlier move remains; the source
    // is the third, the target the fourth.
    Regs move(uint32_t from, uint32_t to, uint16_t words, uint16_t limit = 0xFFFF) {
        for (uint16_t i = 0; i < 48; ++i) m.mem().write8(kTable.linear() + i, 0);
        descriptor(0x10, from, limit);
        descriptor(0x18, to, limit);
        Regs r;
        r.set_ah(0x87);
        r.set_cx(words);
        r.es = kTable.seg;
        r.set_si(kTable.off);
        m.intr(0x15, r);
        return r;
    }
    void fill(uint32_t at, uint32_t n, uint8_t seed) {
        for (uint32_t i = 0; i < n; ++i) m.mem().write8(at + i, uint8_t(seed + i));
    }
};

TEST_F(BlockMove, MovesWordsBetweenPhysicalAddresses) {
    struct {
        uint32_t from, to;
        uint16_t words;
    } cases[] = {
        {0x30000, 0x100000, 8192},   // conventional to the first megabyte above
        {0x100000, 0x40000, 8192},   // and back
        {0x30000, 0x1080000, 4096},  // a base above 16 MB: byte 7 holds bits 24-31
        {0x1080000, 0x50000, 1},
    };
    for (const auto& c : cases) {
        fill(c.from, uint32_t(c.words) * 2, uint8_t(c.from >> 12));
        Regs r = move(c.from, c.to, c.words);
        EXPECT_FALSE(r.cf()) << std::hex << c.to;
        EXPECT_EQ(r.ah(), 0x00);
        for (uint32_t i = 0; i < uint32_t(c.words) * 2; i += 511)
            ASSERT_EQ(m.mem().read8(c.to + i), uint8_t(uint8_t(c.from >> 12) + i))
                << std::hex << c.to << " +" << i;
    }
}

TEST_F(BlockMove, LeavesTheA20GateAndTheTableAsTheyWere) {
    bool a20 = m.mem().a20();
    fill(0x30000, 64, 1);
    move(0x30000, 0x100000, 32);
    EXPECT_EQ(m.mem().a20(), a20);
    EXPECT_EQ(m.mem().read8(0x100000), 1) << "the destination is physical, not wrapped to 0";
    EXPECT_EQ(m.mem().read8(kTable.linear() + 0x10), 0xFF) << "the table is not written";
    EXPECT_EQ(m.mem().read8(kTable.linear() + 0x00), 0x00);
}

TEST_F(BlockMove, MovesAsAByteLoopOverOverlapsAndProtectedPages) {
    fill(0x30000, 0x2000, 3);
    Regs r = move(0x30000, 0x30001, 0x1000);  // a target one above the source repeats its first byte
    EXPECT_FALSE(r.cf());
    // The 2000h bytes end at 32000h, so the check includes offset 2000h.
    for (uint32_t i = 0; i <= 0x2000; i += 97) ASSERT_EQ(m.mem().read8(0x30000 + i), 3) << std::hex << i;
    fill(0x40000, 0x2000, 5);
    move(0x40001, 0x40000, 0x1000);  // one below: a plain shift down
    // Offset i receives the byte from i + 1, which is 5 + i + 1.
    for (uint32_t i = 0; i < 0x2000; i += 97) ASSERT_EQ(m.mem().read8(0x40000 + i), uint8_t(6 + i)) << i;
    const uint8_t rom = m.mem().read8(0xF0000);
    // The seed differs from the ROM's first byte, so a write that got through would show.
    fill(0x50000, 0x2000, uint8_t(rom + 1));
    EXPECT_FALSE(move(0x50000, 0xF0000, 0x1000).cf());
    EXPECT_EQ(m.mem().read8(0xF0000), rom) << "ROM keeps its bytes";
    move(0xF0000, 0x60000, 0x1000);
    EXPECT_EQ(m.mem().read8(0x60000), rom) << "and reads out";
}

TEST_F(BlockMove, RefusesWhatItCannotMove) {
    fill(0x30000, 64, 7);
    m.mem().write8(0x100000, 0xAA);
    struct {
        uint16_t words;
        uint16_t limit;
    } cases[] = {{0x8001, 0xFFFF}, {32, 62}};
    for (const auto& c : cases) {
        Regs r = move(0x30000, 0x100000, c.words, c.limit);
        EXPECT_TRUE(r.cf()) << c.words;
        EXPECT_EQ(r.ah(), 0x02);
        EXPECT_EQ(m.mem().read8(0x100000), 0xAA) << "nothing moved";
    }
    EXPECT_FALSE(move(0x30000, 0x100000, 32, 63).cf()) << "64 bytes fit a limit of 63";
}

}  // namespace
}  // namespace pcsim
