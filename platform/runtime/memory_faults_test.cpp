// Planted memory faults: their effects on reads and writes, the NMIs they raise, the slots' control
// ports, the block move meeting a parity error, and refused tables.
#include <gtest/gtest.h>

#include "platform/machine/error.hpp"
#include "platform/machine/protected_mode.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

// The first megabyte plus 1024 KB of extended memory ends at 200000h. The fault tables are
// appended after the profile's own text.
std::string two_megabytes(const std::string& faults) {
    return testing::virtual_profile("extended_kb = 15360", "extended_kb = 1024") + faults;
}

// Each call yields one more element of the TOML array of tables, so several results can simply be
// joined. The leading newline keeps the header on a line of its own.
std::string fault(const std::string& fields) {
    return "\n[[faults.memory]]\n" + fields + "\n";
}

TEST(MemoryFaults, EachKindActsOnItsAccesses) {
    testing::TestMachine tm(
        two_megabytes(fault("kind = \"stuck\"\naddress = 0x150001\nbit = 3\nvalue = 1") +
                      fault("kind = \"coupled\"\naddress = 0x160000\nbit = 0\nto = 0x170000") +
                      fault("kind = \"alias\"\nline = 19\nfrom = 0x180000") +
                      fault("kind = \"decay\"\naddress = 0x140000\nbit = 2\nms = 50")));
    Machine& m = tm.m();
    Memory& mem = m.mem();
    mem.write32(0x150000, 0);
    // The fault sits in byte 1, bit 3, which is bit 8 + 3 = 11 of the dword: 800h.
    EXPECT_EQ(mem.read32(0x150000), 0x800u) << "stuck at 1";
    mem.write32(0x170000, 0x11);
    // The 5Ah has bit 0 clear, and the other byte's bit 0 flips all the same, turning its 11h into
    // 10h.
    mem.write8(0x160000, 0x5A);
    EXPECT_EQ(mem.read8(0x160000), 0x5A);
    EXPECT_EQ(mem.read8(0x170000), 0x10) << "the write flipped bit 0 of the coupled byte";
    mem.write32(0x100040, 1);
    mem.write32(0x180040, 2);
    EXPECT_EQ(mem.read32(0x100040), 2u) << "line 19 ignored from 180000h: one cell";
    // The result is the number of dwords that matched before the first difference. The 2 seen
    // through 180040h lies 40h bytes in, which is dword 16.
    EXPECT_EQ(mem.compare32(0x180000, 0x4000, 0), 16u) << "bulk reads take the slow path on those pages";
    mem.write32(0x140000, 0x01);
    EXPECT_EQ(mem.read8(0x140000), 0x01);
    // The times are in nanoseconds. At 49 ms the bit still holds, and the read that checks this
    // must not count as a refresh, since one more millisecond brings the decay.
    m.clock().advance_to(m.now() + 49'000'000);
    EXPECT_EQ(mem.read8(0x140000), 0x01);
    m.clock().advance_to(m.now() + 1'000'000);
    EXPECT_EQ(mem.read8(0x140000), 0x05) << "50 ms without a rewrite of the dword";
    mem.write8(0x140003, 0);
    EXPECT_EQ(mem.read8(0x140000), 0x01) << "a write to any byte of the dword refreshes it";
    // 40000h dwords are the whole second megabyte, so the fill crosses the faulted pages without
    // stopping.
    EXPECT_EQ(mem.fill32(0x100000, 0x40000, 0x12345678), 0x40000u);
    // 14000h dwords are 50000h bytes, so the compare ends right before 150000h, where the stuck
    // bit's page begins. The decaying dword at 140000h is inside the range and matches because it
    // has just been rewritten.
    EXPECT_EQ(mem.compare32(0x100000, 0x14000, 0x12345678), 0x14000u) << "below the first fault page";
}

// Video memory in text mode is the RAM beneath the adapter's window: a fault planted there acts.
TEST(MemoryFaults, AFaultBeneathTheVideoWindowActsWhileTheAdapterLeavesItToRam) {
    testing::TestMachine tm(testing::virtual_profile() +
                            fault("kind = \"stuck\"\naddress = 0xB8002\nbit = 0\nvalue = 1") +
                            fault("kind = \"coupled\"\naddress = 0xB8011\nbit = 7\nto = 0xB8010"));
    Memory& mem = tm.m().mem();
    mem.write8(0xB8002, 0x20);
    EXPECT_EQ(mem.read8(0xB8002), 0x21) << "stuck at 1";
    // The coupled byte is written first; written second, it would cover up the flip that the write
    // to B8011h causes.
    mem.write8(0xB8010, 0x00);
    mem.write8(0xB8011, 0x07);
    EXPECT_EQ(mem.read8(0xB8010), 0x80) << "the write flipped bit 7 of the coupled byte";
    EXPECT_EQ(mem.read8(0xB8011), 0x07);
    mem.write8(0xB8004, 0x41);
    EXPECT_EQ(mem.read8(0xB8004), 0x41) << "the rest of the page is plain";
}

TEST(MemoryFaults, ParityAndChannelCheckLatchAndRaiseNmi) {
    testing::TestMachine tm(two_megabytes(fault("kind = \"parity\"\naddress = 0x150004") +
                                          fault("kind = \"channel_check\"\naddress = 0x160000\nslot = 1")));
    Machine& m = tm.m();
    MachineBinding bind(m);
    int nmis = 0;
    // The CPU takes an NMI through vector 2, so this stub counts the ones delivered.
    m.set_vector(2, m.make_stub([&](Regs&, const Chain&) { ++nmis; }));
    Memory& mem = m.mem();
    // The top digit of the port is the slot number: 1C84h belongs to slot 1 and 3C84h to slot 3.
    EXPECT_EQ(m.in8(0x1C84), 0x01) << "a filled slot's control port: enabled";
    EXPECT_EQ(m.in8(0x3C84), 0xFF) << "an empty slot";
    mem.fill32(0x150000, 4, 7);
    EXPECT_EQ(nmis, 0) << "writes raise nothing";
    // The four dwords start at 150000h and the fault is in the second, at 150004h, so one match is
    // counted.
    EXPECT_EQ(mem.compare32(0x150000, 4, 7), 1u) << "the bulk read stops after the access that raised it";
    EXPECT_TRUE(mem.stopped_for_nmi());
    EXPECT_EQ(nmis, 1);
    // Bit 7 of port 61h latches a parity error; bit 6, tested further down, latches a channel
    // check.
    EXPECT_TRUE(m.in8(0x61) & 0x80);
    // Setting bits 2 and 3 clears both latches and holds the checks off; writing 0 lets them act
    // again for the next fault.
    m.out8(0x61, 0x0C);
    m.out8(0x61, 0x00);
    mem.read8(0x160000);
    EXPECT_EQ(nmis, 2);
    EXPECT_TRUE(m.in8(0x61) & 0x40);
    EXPECT_EQ(m.in8(0x1C84), 0x03) << "the slot saw the channel check";
    m.out8(0x1C84, 0x05);
    EXPECT_EQ(m.in8(0x1C84), 0x01) << "bit 2 clears it; bit 0 kept";
    m.out8(0x1C84, 0x00);
    EXPECT_EQ(m.in8(0x1C84), 0x00) << "disabled";
}

TEST(MemoryFaults, TheBlockMoveEndsOnAParityErrorWithAh01) {
    testing::TestMachine tm(two_megabytes(fault("kind = \"parity\"\naddress = 0x150010")));
    Machine& m = tm.m();
    MachineBinding bind(m);
    const FarPtr table{0x2000, 0};
    // The BIOS block move takes a table of six 8-byte descriptors, 48 bytes, of which the caller
    // fills in the source at 10h and the destination at 18h.
    for (uint16_t i = 0; i < 48; ++i) m.mem().write8(table.linear() + i, 0);
    // Writes a 64 KB data descriptor with the base split over bytes 2 to 4 and byte 7. Byte 6
    // stays zero from the clearing above.
    auto descriptor = [&](uint16_t at, uint32_t base) {
        uint32_t p = table.linear() + at;
        m.mem().write16(p, 0xFFFF);
        m.mem().write16(p + 2, uint16_t(base));
        m.mem().write8(p + 4, uint8_t(base >> 16));
        m.mem().write8(p + 5, 0x93);
        m.mem().write8(p + 7, uint8_t(base >> 24));
    };
    descriptor(0x10, 0x150000);
    descriptor(0x18, 0x30000);
    Regs r;
    r.set_ah(0x87);
    // CX counts words: 100h of them are 200h bytes, so the move meets the bad byte at offset 10h.
    r.set_cx(0x100);
    r.es = table.seg;
    // Interrupts are enabled beforehand so that the check after the call can tell whether the BIOS
    // restored the flag.
    m.sti();
    m.intr(0x15, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x01);
    EXPECT_TRUE(m.interrupts_enabled()) << "IF as the caller had it";
    EXPECT_TRUE(m.in8(0x61) & 0x80) << "the latch stays for the caller";
    EXPECT_FALSE(m.core().cpu.nmi_pending) << "the BIOS took the NMI";
}

// A move across plain pages into a faulted one: the plain pages move whole, and the move still
// stops at the faulting byte with every byte before it moved and none after.
TEST(MemoryFaults, TheBlockMoveStopsAtTheFaultingByteAfterWholePages) {
    testing::TestMachine tm(two_megabytes(fault("kind = \"parity\"\naddress = 0x152010")));
    Machine& m = tm.m();
    MachineBinding bind(m);
    Memory& mem = m.mem();
    const FarPtr table{0x2000, 0};
    for (uint16_t i = 0; i < 48; ++i) mem.write8(table.linear() + i, 0);
    for (uint16_t at : {0x10, 0x18}) mem.write16(table.linear() + at, 0xFFFF);
    mem.write16(table.linear() + 0x12, 0x0000);  // from 150000h
    mem.write8(table.linear() + 0x14, 0x15);
    mem.write16(table.linear() + 0x1A, 0x0800);  // to 30800h: the pages of each side do not line up
    mem.write8(table.linear() + 0x1C, 0x03);
    // Because 7 is odd, the pattern takes 256 different values before it repeats, so a byte moved
    // to a slightly wrong place shows. EEh marks destination bytes not yet touched. Writing over
    // the faulty source byte raises nothing, since parity is checked on reads.
    for (uint32_t i = 0; i < 0x3000; ++i) {
        mem.write8(0x150000 + i, uint8_t(i * 7 + 1));
        mem.write8(0x30800 + i, 0xEE);
    }
    Regs r;
    r.set_ah(0x87);
    // 1800h words are 3000h bytes, three pages. The fault is 2010h bytes in, after two whole pages
    // and 16 bytes of the third.
    r.set_cx(0x1800);
    r.es = table.seg;
    m.intr(0x15, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ah(), 0x01);
    for (uint32_t i = 0; i < 0x2010; ++i)
        ASSERT_EQ(mem.read8(0x30800 + i), uint8_t(i * 7 + 1)) << std::hex << i;
    for (uint32_t i = 0x2010; i < 0x3000; ++i) ASSERT_EQ(mem.read8(0x30800 + i), 0xEE) << std::hex << i;
}

// In order, the cases are an unknown kind, the first address past 2 MB, a bit beyond 7, a key that
// a parity fault does not take, a missing key and a slot without a board.
TEST(MemoryFaults, BadTablesAreRefusedNamingTheKey) {
    struct {
        const char* fields;
        const char* message;
    } cases[] = {
        {"kind = \"sticky\"\naddress = 0", "kind"},
        {"kind = \"stuck\"\naddress = 0x200000\nbit = 0\nvalue = 1", "address"},
        {"kind = \"stuck\"\naddress = 0x100000\nbit = 8\nvalue = 1", "bit"},
        {"kind = \"parity\"\naddress = 0x100000\nbit = 1", "bit"},
        {"kind = \"coupled\"\naddress = 0x100000\nbit = 1", "to"},
        {"kind = \"channel_check\"\naddress = 0x100000\nslot = 5", "no board in slot 5"},
    };
    for (const auto& c : cases) {
        try {
            // The table is checked while the machine is being built, so the constructor itself
            // must throw.
            testing::TestMachine tm(two_megabytes(fault(c.fields)));
            ADD_FAILURE() << c.fields << ": accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.fields << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("machine.toml"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace pcsim
