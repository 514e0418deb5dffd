// The shared routines of the system-board module on a test machine in virtual time.
#include "modules/man_tst/manlib.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/program_io.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

// dm_ has to stay above bind_: members are built in declaration order, and bind_ takes the machine
// that dm_ owns. On teardown the binding goes first, while the machine still exists.
class ManLib : public ::testing::Test {
  protected:
    pcsim::Machine& m() { return dm_.m(); }
    tfwtest::DosMachine dm_;
    pcsim::MachineBinding bind_{dm_.m()};
};

TEST_F(ManLib, CmosPutParksOnRegisterDWithTheCallersNmiBitAndKeepsTheInterruptFlag) {
    struct Case {
        uint8_t reg;
        bool interrupts_on;
        uint8_t parked;
    };
    // The cases cross bit 7 of the index, the NMI mask, with both interrupt states. The parked
    // value is register 0x0D with the caller's bit 7: 0x8B gives 0x8D, 0x0B gives 0x0D.
    for (Case c :
         {Case{0x8B, true, 0x8D}, Case{0x0B, true, 0x0D}, Case{0x8B, false, 0x8D}, Case{0x0B, false, 0x0D}}) {
        // Starting from both states catches a routine that simply ends in sti or cli: it would
        // pass just half the cases.
        c.interrupts_on ? pcsim::sti() : pcsim::cli();
        cl_cmos_put(c.reg, 0x02);
        EXPECT_EQ(pcsim::inb(0x70), c.parked) << int(c.reg);
        EXPECT_EQ(m().interrupts_enabled(), c.interrupts_on) << int(c.reg);
        pcsim::outb(0x70, 0x0B);
        EXPECT_EQ(pcsim::inb(0x71), 0x02);
    }
    cl_cmos_put(0x30, 0x5A);
    pcsim::outb(0x70, 0x30);
    EXPECT_EQ(pcsim::inb(0x71), 0x5A);
}

TEST_F(ManLib, BreakGuardIgnoresCtrlBreakAndPutsTheHandlerBack) {
    pcsim::FarPtr before = m().vector(0x23);
    break_disable();
    pcsim::FarPtr during = m().vector(0x23);
    EXPECT_NE(during, before);
    pcsim::Regs r;
    // CF starts out set, so a clear flag afterwards can only come from the handler.
    r.set_cf(true);
    pcsim::intr(0x23, r);  // what DOS does on Ctrl-Break: the program goes on when CF comes back clear
    EXPECT_FALSE(r.cf());
    break_disable();  // nested: the outer handler stays the one to come back
    break_enable();
    // One enable undoes two disables, so the guard remembers a single vector and keeps no depth
    // count; the further enable below must change nothing.
    EXPECT_EQ(m().vector(0x23), before);
    break_enable();
    EXPECT_EQ(m().vector(0x23), before);
}

TEST_F(ManLib, BlockMoveHandsTheBiosBothThirtyTwoBitAddresses) {
    std::vector<uint8_t> table;
    uint16_t words = 0;
    // The hook answers in place of the BIOS and does not chain on, so no memory moves; it copies
    // the six 8-byte descriptors at ES:SI for the checks below.
    pcsim::Hook h = m().hook_vector(0x15, [&](pcsim::Regs& r, const pcsim::Chain&) {
        for (uint16_t i = 0; i < 48; ++i)
            table.push_back(m().mem().read8(pcsim::FarPtr{r.es, r.si()}.linear() + i));
        words = r.cx();
        r.set_ax(0x0000);
        r.set_cf(false);
    });
    EXPECT_EQ(ext_block_move(0x00123456u, 0xE1008000u, 256), 0x0000);
    m().unhook(h);
    ASSERT_EQ(table.size(), 48u);
    EXPECT_EQ(words, 256);
    // A descriptor holds base bits 0-23 in bytes 2-4, low byte first, and bits 24-31 in byte 7:
    // 0xE1008000 becomes 00 80 00 and E1. A 24-bit address would lose the E1.
    const std::vector<uint8_t> source = {0xFF, 0xFF, 0x56, 0x34, 0x12, 0x93, 0xC0, 0x00};
    const std::vector<uint8_t> destination = {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x93, 0xC0, 0xE1};
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 0x10, table.begin() + 0x18), source);
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 0x18, table.begin() + 0x20), destination);
    for (int i : {0, 8, 0x20, 0x28})
        EXPECT_EQ(std::vector<uint8_t>(table.begin() + i, table.begin() + i + 8), std::vector<uint8_t>(8, 0))
            << i;
}

TEST_F(ManLib, LoopDelayTakesProcessorTime) {
    uint64_t t0 = m().now();
    loop_delay(1);
    uint64_t one = m().now() - t0;
    EXPECT_NEAR(double(one), 5.24e6, 0.01e6);  // 65535 steps of 2 cycles at 25 MHz
    m().core().cpu.slowed = 1;
    t0 = m().now();
    loop_delay(1);
    EXPECT_NEAR(double(m().now() - t0), 4 * 5.24e6, 0.04e6);
    m().core().cpu.slowed = 0;
}

TEST_F(ManLib, CountedLoopEndsWhenAnInterruptSetsItsFlag) {
    bool ticked = false;
    pcsim::Hook h = m().hook_vector(0x08, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        ticked = true;
        next(r);
    });
    // Without interrupts on, the hook would not run and the loop would go on to its full 2^30
    // steps.
    pcsim::sti();
    uint64_t t0 = m().now();
    uint64_t steps = pcsim::count_loop(1u << 30, pcsim::kCyclesCountedLoopStep, [&] { return ticked; });
    m().unhook(h);
    EXPECT_TRUE(ticked);
    EXPECT_LT(steps, 1u << 30);
    EXPECT_LE(m().now() - t0, 55 * pcsim::kNsPerMs);               // the next timer tick
    EXPECT_NEAR(double(steps), double(m().now() - t0) / 1000, 2);  // 1 us a step at 25 MHz
}

const char* const kEnglish[] = {"Main Board"};
const char* const kGerman[] = {"Hauptplatine"};
const lng_msg kTable[] = {{kLangEnglish, kEnglish}, {kLangGerman, kGerman}, {0, nullptr}};

TEST_F(ManLib, MessageLoaderTakesTheLanguageOfOptLang) {
    tfwtest::set_env(m(), "OPT_LANG", "DEU");
    EXPECT_STREQ(module_msgs_load_86(kTable)[0], "Hauptplatine");
    EXPECT_EQ(module_msgs(), kGerman);
    // ITA matches neither entry of the table, so the English one is expected as the fallback.
    tfwtest::set_env(m(), "OPT_LANG", "ITA");
    EXPECT_STREQ(module_msgs_load_86(kTable)[0], "Main Board");
}

}  // namespace
