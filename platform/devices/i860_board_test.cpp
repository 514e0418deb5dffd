// The i860 board on test machines: its ports with and without it, CMOS 34h, a restart that runs
// only the programs it recognises, the attention and the clock's periods as the registers route
// them, its line as C00h picks it, the ROM bytes it loads into, and the profile's refusals.
#include "platform/devices/i860_board.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/device_states.hpp"
#include "platform/devices/device_test_support.hpp"
#include "platform/devices/i860_programs.hpp"
#include "platform/devices/map_sram.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/machine/error.hpp"
#include "platform/runtime/test_machine.hpp"

namespace {

using pcsim::Machine;
using pcsim::testing::TestMachine;
using pcsim::testing::virtual_profile;
namespace i860 = pcsim::i860;

constexpr uint32_t kProgram = 0x60010;  // where the main program is loaded

// Port 70h selects the register that port 71h then reads, and the selection stays in place
// afterwards.
uint8_t cmos(Machine& m, uint8_t reg) {
    m.out8(0x70, reg);
    return m.in8(0x71);
}

void put_word(Machine& m, uint32_t at, uint16_t v) {
    m.mem().write16(at, v);
}

// The two programs where the module puts them: the shadow made writable, the address patched in.
void load_programs(Machine& m, uint32_t p = kProgram) {
    // C00h bit 6 is set just around the map write and the other bits are written back as read.
    // This has to precede the copy into the shadow below.
    m.out8(0xC00, uint8_t(m.in8(0xC00) | 0x40));
    m.mem().write8(pcsim::kMapWindowBase + 31 * pcsim::kMapStride, 0x90);
    m.out8(0xC00, uint8_t(m.in8(0xC00) & ~0x40));
    std::span<const uint8_t> reset = i860::reset_text(), main = i860::main_text();
    // The full text goes in first, since it would otherwise overwrite the four address bytes
    // patched in by the next loop.
    for (uint32_t i = 0; i < reset.size(); ++i) m.mem().write8(i860::kShadow + i, reset[i]);
    for (int b = 0; b < 4; ++b)
        m.mem().write8(i860::kShadow + uint32_t(i860::kResetPatch[b]), uint8_t(p >> (8 * b)));
    for (uint32_t i = 0; i < main.size(); ++i) m.mem().write8(p + i, main[i]);
}

// Command `t` in the mailbox, the i860 restarted and given time to read it.
void restart(Machine& m, uint16_t t, uint16_t low = 0, uint16_t high = 0) {
    put_word(m, i860::kMailbox + 4, low);
    put_word(m, i860::kMailbox + 6, high);
    put_word(m, i860::kMailbox, t);
    // Bit 5 may still be set from an earlier restart, and only a rise starts the i860, so it is
    // cleared first. That also ends any command still running. The mailbox is filled before this,
    // as the board reads it after the rise.
    m.out8(i860::kC02, 0x00);
    m.out8(i860::kC02, i860::kC02Run);
    // 1 ms is ample against the 20 µs between the rise and the mailbox read.
    pcsim::testing::idle_until(m, m.now() + 1'000'000);
}

uint16_t status(Machine& m) {
    return m.mem().read16(i860::kMailbox);
}

TEST(I860Board, PortsAndCmosWithAndWithoutTheBoard) {
    {
        TestMachine tm;
        Machine& m = tm.m();
        EXPECT_EQ(m.in8(i860::kC02), 0x00);
        EXPECT_EQ(m.in8(i860::kC04), 0x00);
        EXPECT_EQ(m.in8(i860::kC05), 0x00);
        EXPECT_EQ(m.in8(i860::kC06), 0x40);
        // Of FFh only bit 6 is kept, so 40h reads back.
        m.out8(i860::kC06, 0xFF);
        EXPECT_EQ(m.in8(i860::kC06), 0x40);
        m.out8(i860::kC06, 0x00);
        EXPECT_EQ(m.in8(i860::kC06), 0x00);
        // 25h is bit 5 plus bits 0 and 2, which shows that the bits without a function are stored
        // as well.
        m.out8(i860::kC02, 0x25);
        EXPECT_EQ(m.in8(i860::kC02), 0x25);
        EXPECT_EQ(cmos(m, 0x34) & 0x03, 0x03) << "the Weitek and the i860 board";
    }
    TestMachine tm(virtual_profile("[i860]\npresent = true", "[i860]\npresent = false"));
    Machine& m = tm.m();
    for (uint16_t p : {i860::kC02, i860::kC04, i860::kC05, i860::kC06}) EXPECT_EQ(m.in8(p), 0xFF) << p;
    EXPECT_EQ(cmos(m, 0x34) & 0x02, 0);
}

TEST(I860Board, ARestartRunsOnlyTheProgramsItRecognises) {
    TestMachine tm;
    Machine& m = tm.m();
    // 55h is the value PORTTEST passes on, so once the programs are accepted the status must be
    // F4h.
    m.out8(0xC03, 0x55);
    restart(m, 4, 0xC03);
    EXPECT_EQ(status(m), 4) << "nothing loaded: no answer";
    load_programs(m);
    m.mem().write8(i860::kShadow + 0x10, 0x99);  // a patch byte is no part of the check...
    m.mem().write8(i860::kShadow + 0x10, uint8_t(kProgram));
    // Flipping one bit makes the byte differ whatever it held, and a single differing byte in the
    // main text is enough to refuse the start. The status then stays at 4, the command as written.
    m.mem().write8(kProgram + 500, uint8_t(m.mem().read8(kProgram + 500) ^ 1));  // ...a text byte is
    restart(m, 4, 0xC03);
    EXPECT_EQ(status(m), 4);
    load_programs(m);
    restart(m, 4, 0xC03);
    EXPECT_EQ(status(m), 0xF4);
    m.out8(0xC03, 0x12);
    restart(m, 4, 0xC03);
    EXPECT_EQ(status(m), 0xFFF4);
    // 204h held the port number C03h going in; the failed test replaced it with the value it read.
    EXPECT_EQ(m.mem().read16(0x204), 0x12);
    EXPECT_EQ(m.mem().read16(0x206), 0x55);
    restart(m, 6);
    EXPECT_EQ(status(m), 6) << "no such command";
}

TEST(I860Board, AddAndMemtestWriteWhereTheMailboxSays) {
    TestMachine tm;
    Machine& m = tm.m();
    load_programs(m);
    restart(m, 0, 5);
    EXPECT_EQ(status(m), 0xF0);
    for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(m.mem().read16(0x100000 + 4096 * k), k);
    restart(m, 5, 0x1001, 0x0007);  // 71001h: the test starts at 71010h
    EXPECT_EQ(status(m), 0xF5);
    EXPECT_EQ(m.mem().read8(0x71010), 0x10) << "the last pattern is the address byte";
    // The last byte tested lies at 71010h + 4095 = 7200Fh, hence 0Fh.
    EXPECT_EQ(m.mem().read8(0x71010 + 4095), uint8_t(0x0F));
    EXPECT_EQ(m.mem().read8(0x72010), 0x00) << "nothing past 4096 bytes";
}

TEST(I860Board, AttentionsCountOnlyUnmaskedAndAHoldFreezesTheCount) {
    TestMachine tm;
    Machine& m = tm.m();
    load_programs(m);
    restart(m, 1);
    // F0F0h + 0101h: the command is taken, but nothing has been counted yet. The first counted
    // attention turns this into F1h.
    EXPECT_EQ(status(m), 0xF1F1);
    m.out8(i860::kC04, 0x80);
    EXPECT_EQ(status(m), 0xF1F1) << "masked at power-on";
    m.out8(i860::kC06, 0x00);
    m.out8(i860::kC04, 0x80);
    m.out8(i860::kC04, 0x01);  // not an attention
    m.out8(i860::kC04, 0x80);
    EXPECT_EQ(status(m), 0xF1);
    EXPECT_EQ(m.mem().read16(0x204), 2);
    // The hold clears the running command, so the next attention finds nothing to count although
    // it is unmasked. The 2 remains in memory.
    m.out8(i860::kC02, 0x00);
    m.out8(i860::kC04, 0x80);
    EXPECT_EQ(m.mem().read16(0x204), 2);
}

TEST(I860Board, ClockPeriodsReachTheI860OnlyWhileC01hBit7IsSet) {
    TestMachine tm;
    Machine& m = tm.m();
    load_programs(m);
    restart(m, 2);
    m.out8(0x70, 0x0A);
    m.out8(0x71, 0x26);  // 1024 Hz
    m.out8(0x70, 0x0B);
    // Sets register B bit 6, the periodic interrupt enable. The board counts periodic interrupts,
    // so the rate chosen in register A is not enough by itself.
    m.out8(0x71, uint8_t(m.in8(0x71) | 0x40));
    auto run_for_ms = [&m](uint64_t ms) {
        uint64_t until = m.now() + ms * 1'000'000;
        while (m.now() < until) {
            // Reading register C clears the periodic flag. Without this, the flag would stay set
            // and later periods would raise no new interrupt.
            m.out8(0x70, 0x0C);
            (void)m.in8(0x71);  // as INT 70h does: the next period may come
            m.idle();
        }
    };
    run_for_ms(100);
    EXPECT_EQ(m.mem().read16(0x204), 0) << "not routed";
    m.out8(0xC01, uint8_t(m.in8(0xC01) | 0x80));
    run_for_ms(250);
    EXPECT_EQ(status(m), 0xF2);
    // 1024 Hz over 250 ms is 256 periods; the margin of 2 covers partial periods at either end.
    EXPECT_NEAR(m.mem().read16(0x204), 256, 2);
    m.out8(0xC01, uint8_t(m.in8(0xC01) & ~0x80));
    // Taken after the routing is cut, so no period can still be added between this reading and the
    // comparison.
    uint16_t kept = m.mem().read16(0x204);
    run_for_ms(100);
    EXPECT_EQ(m.mem().read16(0x204), kept);
}

TEST(I860Board, ItsLineIsTheOneC00hPicksUntilC05hIsWritten) {
    for (int sel = 0; sel < 4; ++sel) {
        // A new machine for each selection, so no line or command carries over from the one
        // before.
        TestMachine tm;
        Machine& m = tm.m();
        load_programs(m);
        // With interrupts off no handler for the line runs, so the command waits for the test's
        // own write to C05h.
        m.cli();
        m.out8(0xC00, uint8_t((m.in8(0xC00) & ~0x0C) | sel << 2));
        // Marks the trace before the restart, so that only interrupts raised from here on are
        // looked at.
        uint64_t from = m.trace().total();
        restart(m, 3);
        int irq = i860::kIrqOfSelection[sel], raised = 0;
        for (const auto& e : m.trace().since(from))
            if (e.kind == uint8_t(pcsim::TraceKind::irq))
                for (int line : i860::kIrqOfSelection) raised += e.port == line ? (line == irq ? 1 : 100) : 0;
        // The right line adds 1 and another of the board's four lines adds 100, so exactly 1 means
        // one assertion of the chosen line and none of the others.
        EXPECT_EQ(raised, 1) << sel;
        EXPECT_EQ(status(m), 0xF3F3);
        m.out8(i860::kC05, 0x00);
        EXPECT_EQ(status(m), 0xF3);
    }
}

TEST(I860Board, ADamagedStateIsTold) {
    TestMachine tm;
    Machine& m = tm.m();
    // The fields are set directly in the shared state, because the ports give no way to store
    // values out of range.
    auto& s = m.state().area<pcsim::DeviceStates>(pcsim::Area::devices).i860;
    EXPECT_EQ(m.state_damage(), "");
    // 40 would mean IRQ 39, which no selection of C00h gives.
    s.line = 40;
    EXPECT_NE(m.state_damage().find("i860"), std::string::npos);
    // The line is made valid again, so the report that follows can come only from command 9, which
    // is above 5 and not FFh.
    s.line = 16;  // IRQ 15
    s.command = 9;
    EXPECT_NE(m.state_damage().find("i860"), std::string::npos);
    s.command = 0xFF;
    EXPECT_EQ(m.state_damage(), "");
}

TEST(I860Board, TheRomLeavesTheResetProgramsBytesFree) {
    TestMachine tm;
    Machine& m = tm.m();
    // 100 bytes cover the 96 of the reset program's text and four more.
    for (uint32_t a = i860::kShadow; a < i860::kShadow + 100; ++a)
        EXPECT_EQ(m.mem().read8(a), 0) << std::hex << a;
    // Loading the reset program overwrites these bytes, so an interrupt vector pointing among them
    // would lose its handler.
    for (int v = 0; v < 256; ++v) {
        uint32_t at = m.vector(uint8_t(v)).linear();
        EXPECT_FALSE(at >= i860::kShadow && at < i860::kShadow + 100) << v;
    }
}

TEST(I860Board, TheProfileIsRefusedWithTheKey) {
    struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"[i860]\npresent = true", "[i860]\npresent = true\nirq = 5", "unknown key \"irq\""},
        {"[i860]\npresent = true", "[i860]\npresent = false\nirq = 5", "unknown key \"irq\""},
    };
    for (const auto& c : cases) {
        try {
            TestMachine tm(virtual_profile(c.from, c.to));
            // Reached only if the machine was built, which means that the bad profile was
            // accepted.
            ADD_FAILURE() << c.to;
        } catch (const pcsim::MachineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    try {
        TestMachine tm(virtual_profile() + "\n[faults]\ni860 = \"slow\"\n");
        ADD_FAILURE();
    } catch (const pcsim::MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("i860"), std::string::npos) << e.what();
        // The message has to list the accepted names, not just reject the one given.
        EXPECT_NE(std::string(e.what()).find("no_answer"), std::string::npos) << e.what();
    }
}

}  // namespace
