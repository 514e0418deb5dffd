// The maker's system board on test machines: its registers, the configuration EEPROM, the map SRAM's
// window and effects, the on-board ports' moves, the fail-safe timer, the clock's PIE edge, and the
// profile's refusals.
#include "platform/devices/sysboard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/device_states.hpp"
#include "platform/devices/device_test_support.hpp"
#include "platform/machine/error.hpp"
#include "platform/runtime/test_machine.hpp"

namespace {

using pcsim::Machine;
using pcsim::testing::TestMachine;
using pcsim::testing::virtual_profile;

// The table header comes after a newline, so the fault lines land in [faults] whatever table ends
// the base profile.
std::string with_faults(const std::string& faults) {
    return virtual_profile() + "\n[faults]\n" + faults + "\n";
}

// Each entry answers at the first byte of its own stride in the window. These accesses go through
// memory, so they reach the entry only while C00h bit 6 is set.
uint8_t map_entry(Machine& m, int n) {
    return m.mem().read8(pcsim::kMapWindowBase + uint32_t(n) * pcsim::kMapStride);
}
void set_map_entry(Machine& m, int n, uint8_t v) {
    m.mem().write8(pcsim::kMapWindowBase + uint32_t(n) * pcsim::kMapStride, v);
}
// Changes bit 6 alone, so the serial port and speed bits survive: 01h becomes 41h and then 01h
// again. A set bit 7 is written back too, which the board ignores.
void open_map(Machine& m, bool open) {
    m.out8(0xC00, uint8_t(open ? m.in8(0xC00) | 0x40 : m.in8(0xC00) & ~0x40));
}

TEST(SystemBoard, RegistersAtPowerOn) {
    // Swaps the profile's commented-out line for an active one, so bit 7 reads as 1.
    TestMachine tm(virtual_profile("# c00_bit7 = false", "c00_bit7 = true"));
    Machine& m = tm.m();
    // The stored 01h with the profile's bit 7 on top.
    EXPECT_EQ(m.in8(0xC00), 0x81);
    EXPECT_EQ(m.in8(0xC01), 0x02);
    m.out8(0xC00, 0x05);
    EXPECT_EQ(m.in8(0xC00), 0x85);  // bit 7 is read-only
    m.out8(0xC03, 0x5A);
    EXPECT_EQ(m.in8(0xC03), 0x5A);
    // 21h keeps serial port 1 and sets the speed bits to 10b, slowed.
    m.out8(0xC00, 0x21);
    EXPECT_TRUE(m.core().cpu.slowed);
    m.out8(0xC00, 0x01);
    EXPECT_FALSE(m.core().cpu.slowed);
}

TEST(SystemBoard, EepromTakesWritesOnlyWhileC00Bit6IsSet) {
    TestMachine tm;
    Machine& m = tm.m();
    m.out8(0xC03, 7);
    EXPECT_EQ(m.in8(0xC25), 0xFF);  // a new machine's
    // The window is closed, so this write to byte 5 of page 7 has to be lost.
    m.out8(0xC25, 0x12);
    EXPECT_EQ(m.in8(0xC25), 0xFF);
    open_map(m, true);
    m.out8(0xC25, 0x12);
    open_map(m, false);
    EXPECT_EQ(m.in8(0xC25), 0x12);
    // The same offset on the next page is still blank, so the write went to page 7 alone.
    m.out8(0xC03, 8);
    EXPECT_EQ(m.in8(0xC25), 0xFF);
}

TEST(SystemBoard, EepromFaults) {
    // Each value written differs from what the fault makes of it or where it lands: 00h with bit 0
    // stuck at 1 reads 01h, a dead write leaves the blank FFh, and page 8 without bit 3 is page 0.
    struct Case {
        const char* fault;
        uint8_t page, written, read_back;
    } cases[] = {
        {"eeprom_stuck = { page = 3, byte = 0, bit = 0, value = 1 }", 3, 0x00, 0x01},
        {"eeprom_write_dead = true", 3, 0x00, 0xFF},
        {"eeprom_page_bit_ignored = 3", 8, 0x44, 0x44},  // page 8 is page 0
    };
    for (const Case& c : cases) {
        TestMachine tm(with_faults(c.fault));
        Machine& m = tm.m();
        open_map(m, true);
        m.out8(0xC03, c.page);
        m.out8(0xC20, c.written);
        open_map(m, false);
        EXPECT_EQ(m.in8(0xC20), c.read_back) << c.fault;
        // Reading back through page 8 alone would also pass without the fault; page 0 must show
        // the byte too.
        if (c.page == 8) {
            m.out8(0xC03, 0);
            EXPECT_EQ(m.in8(0xC20), c.written) << c.fault;
        }
    }
}

TEST(MapSram, WindowLaneAndStride) {
    TestMachine tm;
    Machine& m = tm.m();
    EXPECT_EQ(map_entry(m, 40), 0xFF);  // closed
    open_map(m, true);
    EXPECT_EQ(map_entry(m, 40), 0x00);
    // Entries 24 to 31 cover C0000h-FFFFFh in 32 KB blocks. Their 98h includes bit 3, write
    // protect, and bit 4, not cacheable.
    EXPECT_EQ(map_entry(m, 24), 0x98);
    EXPECT_EQ(map_entry(m, 31), 0x98);
    set_map_entry(m, 40, 0x5A);
    // Only the first byte of a stride reaches the entry. The next one drops writes and reads 00h
    // while the window is open.
    m.mem().write8(pcsim::kMapWindowBase + 40 * pcsim::kMapStride + 1, 0x77);  // dropped
    EXPECT_EQ(map_entry(m, 40), 0x5A);
    EXPECT_EQ(m.mem().read8(pcsim::kMapWindowBase + 40 * pcsim::kMapStride + 1), 0x00);
    EXPECT_EQ(map_entry(m, 41), 0x00);
    open_map(m, false);
    EXPECT_EQ(map_entry(m, 40), 0xFF);
}

TEST(MapSram, ProtectBitDropsWritesAndTheShadowOpens) {
    TestMachine tm;
    Machine& m = tm.m();
    const uint32_t block2 = 2 * pcsim::kMapStride;
    // Puts a known byte in the block before it is protected, so that a dropped write can be told
    // from one that landed.
    m.mem().write8(block2, 0x11);
    open_map(m, true);
    // Bit 3 is the protect bit; clearing it below lets the same write through.
    set_map_entry(m, 2, 0x08);
    m.mem().write8(block2, 0x22);
    EXPECT_EQ(m.mem().read8(block2), 0x11);
    set_map_entry(m, 2, 0x00);
    m.mem().write8(block2, 0x22);
    EXPECT_EQ(m.mem().read8(block2), 0x22);

    uint8_t rom = m.mem().read8(0xFF700);
    // The complement differs from the ROM byte whatever that is, so a write that got through would
    // show.
    m.mem().write8(0xFF700, uint8_t(~rom));
    EXPECT_EQ(m.mem().read8(0xFF700), rom);  // entry 31 protects the shadow at power-on
    // FF700h / 8000h rounds down to 31, the entry that governs this address.
    set_map_entry(m, 31, 0x00);
    m.mem().write8(0xFF700, uint8_t(~rom));
    EXPECT_EQ(m.mem().read8(0xFF700), uint8_t(~rom));
}

TEST(MapSram, FaultsOfTheEntries) {
    {
        TestMachine tm(with_faults("map_stuck = { entry = 40, bit = 2, value = 1 }"));
        open_map(tm.m(), true);
        // The entry is 00h at power-on, so the stuck bit 2 alone makes 04h.
        EXPECT_EQ(map_entry(tm.m(), 40), 0x04);
    }
    {
        // 40 is 101000b and 56 is 111000b. They differ only in bit 4, so with that bit ignored
        // they are one entry.
        TestMachine tm(with_faults("map_alias_bit = 4"));
        open_map(tm.m(), true);
        set_map_entry(tm.m(), 40, 0xFF);
        EXPECT_EQ(map_entry(tm.m(), 56), 0xFF);
    }
    {
        TestMachine tm(with_faults("map_protect_dead = true"));
        Machine& m = tm.m();
        open_map(m, true);
        // The entry takes the protect bit as usual, but the write below still lands.
        set_map_entry(m, 2, 0x08);
        m.mem().write8(2 * pcsim::kMapStride, 0x33);
        EXPECT_EQ(m.mem().read8(2 * pcsim::kMapStride), 0x33);
    }
}

TEST(MapSram, CacheModelOfTimedReads) {
    TestMachine tm;
    Machine& m = tm.m();
    pcsim::SystemBoard& b = *m.find_device<pcsim::SystemBoard>();
    // 70000h / 8000h = 14, the entry changed below.
    const uint32_t at = 0x70000;
    // The first read misses and fills the line, so the next address in it is a hit.
    EXPECT_EQ(b.timed_read_ns(at), pcsim::kUncachedReadNs);  // the line's first read
    EXPECT_EQ(b.timed_read_ns(at + 1), pcsim::kCachedReadNs);
    open_map(m, true);
    set_map_entry(m, 14, 0x10);  // not cacheable; the write invalidates
    // Two reads in a row both cost the uncached time, because a block that is not cacheable fills
    // no line.
    EXPECT_EQ(b.timed_read_ns(at), pcsim::kUncachedReadNs);
    EXPECT_EQ(b.timed_read_ns(at), pcsim::kUncachedReadNs);
    set_map_entry(m, 14, 0x00);
    // Setting the entry invalidated the cache again; this read, its cost ignored, refills the
    // line.
    b.timed_read_ns(at);
    // 12h sets bit 4 and keeps bits 0-1 at 2, so the printer port stays at 378h.
    m.out8(0xC01, 0x12);  // the board's cache off, the processor's still on
    EXPECT_EQ(b.timed_read_ns(at), pcsim::kCachedReadNs);
    // Sets CR0.CD. With both caches off, even the line read before costs the full time.
    m.core().cpu.cr0 |= 1u << 30;
    EXPECT_EQ(b.timed_read_ns(at), pcsim::kUncachedReadNs);
}

TEST(SystemBoard, OnboardPrinterPortMovesWithC01) {
    for (bool fixed : {false, true}) {
        TestMachine tm(fixed ? with_faults("board_fixed = \"lpt\"") : virtual_profile());
        Machine& m = tm.m();
        m.out8(0xC01, 0x03);  // to 278h
        // Both addresses are written, and only the one where the port now answers can read its
        // byte back; the other gives FFh. With the fault that is still 378h.
        m.out8(0x278, 0x5A);
        m.out8(0x378, 0xA5);
        EXPECT_EQ(m.in8(0x278), fixed ? 0xFF : 0x5A);
        EXPECT_EQ(m.in8(0x378), fixed ? 0xA5 : 0xFF);
        // Back at the power-on address, the port answers there with or without the fault.
        m.out8(0xC01, 0x02);
        m.out8(0x378, 0x3C);
        EXPECT_EQ(m.in8(0x378), 0x3C);
    }
}

// Counter 0 of the second timer block with 1000h at 1.193182 MHz / 4: NMI 13.7 ms after the count.
TEST(FailsafeTimer, NmiAtTerminalCountWhileEnabled) {
    // 1000h is 4096 counts at 298,295 Hz, which is 13.73 ms; the doubled clock halves it to 6.87
    // ms. The cases without an NMI leave the time at 0, as it is not compared.
    struct Case {
        const char* fault;
        bool enabled;
        bool nmi;
        double ms;
    } cases[] = {
        {"", true, true, 13.73},
        {"", false, false, 0},
        {"failsafe = \"no_nmi\"", true, false, 0},
        {"failsafe = \"double_clock\"", true, true, 6.87},
    };
    for (const Case& c : cases) {
        TestMachine tm(*c.fault ? with_faults(c.fault) : virtual_profile());
        Machine& m = tm.m();
        uint64_t nmi_at = 0;
        pcsim::Hook h = m.hook_vector(0x02, [&](pcsim::Regs&, const pcsim::Chain&) {
            // Keeps the time of the first NMI only, so a later one cannot shift the measurement.
            if (!nmi_at) nmi_at = m.now();
        });
        m.out8(0x70, 0x0D);  // NMI on
        // Selects counter 0, high byte only, mode 0. The single 10h written next therefore loads
        // 1000h and starts the count.
        m.out8(0x4B, 0x20);
        uint64_t t0 = m.now();
        m.out8(0x48, 0x10);
        m.out8(0x461, c.enabled ? 0x04 : 0x00);
        // 30 ms is over twice the longest expected delay, so an NMI that has not come by then is
        // taken as absent.
        pcsim::testing::idle_until(m, t0 + 30 * pcsim::kNsPerMs);
        m.unhook(h);
        EXPECT_EQ(nmi_at != 0, c.nmi) << c.fault;
        EXPECT_EQ((m.in8(0x461) & 0x80) != 0, c.nmi) << c.fault;
        if (c.nmi) {
            EXPECT_NEAR(double(nmi_at - t0) / 1e6, c.ms, 0.05) << c.fault;
        }
        // Clearing the enable bit also clears the status in bit 7.
        m.out8(0x461, 0x00);
        EXPECT_EQ(m.in8(0x461) & 0x80, 0);
    }
}

TEST(Rtc, IrqLineFollowsThePeriodicEnable) {
    TestMachine tm;
    Machine& m = tm.m();
    // The interrupt line is read from the shared state, because a read of register C would clear
    // the flags under test.
    const pcsim::RtcState& rtc = m.state().area<pcsim::DeviceStates>(pcsim::Area::devices).rtc;
    auto reg_b = [&](uint8_t v) {
        m.out8(0x70, 0x0B);
        m.out8(0x71, v);
    };
    // 42h is the periodic enable, 40h, with the 24-hour bit, 02h, which stays set throughout.
    reg_b(0x42);  // PIE on
    // Long enough for a periodic tick to set PF, which then stays pending through the writes to
    // register B.
    pcsim::testing::idle_until(m, m.now() + 2 * pcsim::kNsPerMs);
    EXPECT_EQ(rtc.irq_line, 1);
    reg_b(0x02);  // PIE off with PF pending: the line drops
    EXPECT_EQ(rtc.irq_line, 0);
    reg_b(0x42);  // PIE on with PF pending: the line rises at once
    EXPECT_EQ(rtc.irq_line, 1);
    m.out8(0x70, 0x0C);
    // C0h is IRQF and PF together. The read acknowledges them, so the line drops.
    EXPECT_EQ(m.in8(0x71) & 0xC0, 0xC0);
    EXPECT_EQ(rtc.irq_line, 0);
    reg_b(0x02);
}

// The report lists the registers, only the map entries a program changed, and every EEPROM page.
TEST(SystemBoard, ReportShowsRegistersChangedEntriesAndEeprom) {
    TestMachine tm;
    Machine& m = tm.m();
    // Splits the report at newlines. Text after the last newline would be lost, but the report
    // ends each line with one.
    auto lines = [&] {
        std::vector<std::string> out;
        std::string r = pcsim::system_board_report(m), l;
        for (char c : r) {
            if (c != '\n') {
                l += c;
                continue;
            }
            out.push_back(l);
            l.clear();
        }
        return out;
    };
    std::vector<std::string> fresh = lines();
    // Seven ports, C00h to C06h, then 256 pages; no map line, as nothing has changed yet.
    ASSERT_EQ(fresh.size(), 7u + 256u);
    EXPECT_EQ(fresh[0], "C00h 01");
    EXPECT_EQ(fresh[1], "C01h 02");
    EXPECT_EQ(fresh[2], "C02h 00") << "the i860 board, held";
    EXPECT_EQ(fresh[7].substr(0, 12), "page 00: FF ");

    open_map(m, true);
    set_map_entry(m, 40, 0x99);
    set_map_entry(m, 24, 0x98);  // its power-on value: not listed
    m.out8(0xC03, 2);
    // C23h is byte 3 of the page, the fourth value in the line checked below.
    m.out8(0xC23, 0x12);
    open_map(m, false);
    std::vector<std::string> now = lines();
    // The one changed map entry adds a line between the ports and the pages, so page 2 moves to
    // index 8 + 2.
    ASSERT_EQ(now.size(), 7u + 1u + 256u);
    EXPECT_EQ(now[0], "C00h 01") << "the window closed again";
    EXPECT_EQ(now[3], "C03h 02");
    EXPECT_EQ(now[7], "map 40 99");
    EXPECT_EQ(now[8 + 2],
              "page 02: FF FF FF 12 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
              "FF FF FF FF FF");
}

TEST(SystemBoard, MalformedProfileEntriesAreRefused) {
    // Several of these lie just past a limit: a 16-bit register ends at bit 15, a page at byte 31,
    // and 8192 entries need index bits 0 to 12. Entry 9000 is past the last, 8191.
    const char* bad[] = {
        "cpu_stuck = { register = \"XX\", bit = 3, value = 1 }",
        "cpu_stuck = { register = \"BX\", bit = 16, value = 1 }",
        "map_stuck = { entry = 9000, bit = 2, value = 1 }",
        "eeprom_stuck = { page = 0, byte = 32, bit = 0, value = 1 }",
        "failsafe = \"slow\"",
        "cache = \"broken\"",
        "x87 = \"sometimes\"",
        "board_c03_stuck = { bit = 2, value = 2 }",
        "map_alias_bit = 13",
        "rtc = \"slow\"",
        "pit_clock_percent = 0",
        "pit_clock_percent = 101",
    };
    // The refusal comes while the machine is built, so constructing it is the whole test.
    for (const char* f : bad) EXPECT_THROW(TestMachine tm(with_faults(f)), pcsim::MachineError) << f;
    // An unknown key in [system_board] is refused, not ignored.
    EXPECT_THROW(TestMachine tm(virtual_profile("[system_board]\n", "[system_board]\nc00_speed = 1\n")),
                 pcsim::MachineError);
    // C01h = 03h would put the printer port at 278h, against the base in its table.
    EXPECT_THROW(TestMachine tm(virtual_profile("c01 = 0x02", "c01 = 0x03")),
                 pcsim::MachineError);  // 378h is on-board
}

}  // namespace
