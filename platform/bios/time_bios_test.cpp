/*
 * Tests the time services of INT 1Ah and INT 15h against the machine's own clock: tick count,
 * midnight, the user tick, the clock and calendar, and both kinds of wait. The fixture gives each
 * test a fresh machine and lets time pass by idling it, so results depend on machine time and not
 * on the host's speed.
 */
#include <gtest/gtest.h>

#include "platform/bios/bios_test_util.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;

class TimeBios : public ::testing::Test {
  protected:
    testing::TestMachine tm;
    // Bound to tm, so it must be declared after it.
    Machine& m = tm.m();
    // Reading the count also clears the midnight flag in AL, so a test that needs the flag has to
    // make the call itself.
    uint32_t ticks() {
        Regs r = call(m, 0x1A, 0x0000);
        return uint32_t(r.cx()) << 16 | r.dx();
    }
    void run_for(uint64_t ns) {
        uint64_t end = m.now() + ns;
        while (m.now() < end) m.idle();
    }
};

TEST_F(TimeBios, TicksFollowMachineTime) {
    struct {
        uint64_t ns;
        // The timer ticks about 18.2 times a second, hence 182 in ten seconds and 1092 in a
        // minute; one tick of tolerance covers where in a period the count starts.
        uint32_t ticks;
    } cases[] = {{kNsPerSec, 18}, {10 * kNsPerSec, 182}, {60 * kNsPerSec, 1092}};
    for (const auto& c : cases) {
        uint32_t t0 = ticks();
        run_for(c.ns);
        EXPECT_NEAR(double(ticks() - t0), double(c.ticks), 1.0) << c.ns;
    }
}

TEST_F(TimeBios, MidnightRollover) {
    call(m, 0x1A, 0x0100, 0, 0x0018, 0x00AF);  // one tick before midnight
    // A tick lasts about 55 ms, so 60 ms are sure to bring the one that crosses midnight.
    run_for(60 * kNsPerMs);
    Regs r = call(m, 0x1A, 0x0000);
    EXPECT_EQ(r.al(), 1);
    EXPECT_LT(uint32_t(r.cx()) << 16 | r.dx(), 3u);
    EXPECT_EQ(call(m, 0x1A, 0x0000).al(), 0) << "the flag is cleared by the read";
}

TEST_F(TimeBios, UserTickIsCalled) {
    int n = 0;
    Hook h = m.hook_vector(0x1C, [&](Regs&, const Chain&) { ++n; });
    run_for(kNsPerSec);
    EXPECT_NEAR(n, 18, 1);
    // The handler holds a reference to the local n, while the machine lives on until the fixture
    // is destroyed.
    m.unhook(h);
}

TEST_F(TimeBios, ClockTimeAndDate) {
    // Values are BCD: CH and CL are hours and minutes, DH the seconds, so this sets 12:34:56.
    Regs r = call(m, 0x1A, 0x0300, 0, 0x1234, 0x5600);
    EXPECT_FALSE(r.cf());
    r = call(m, 0x1A, 0x0200);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.cx(), 0x1234);
    EXPECT_EQ(r.dh(), 0x56);
    call(m, 0x1A, 0x0500, 0, 0x1991, 0x0422);
    r = call(m, 0x1A, 0x0400);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.cx(), 0x1991);
    EXPECT_EQ(r.dx(), 0x0422);
    run_for(2 * kNsPerSec);
    r = call(m, 0x1A, 0x0200);
    EXPECT_EQ(r.dh(), 0x58) << "the clock runs on";
}

TEST_F(TimeBios, WaitTakesTheMachineTimeAsked) {
    struct {
        uint32_t us;
    } cases[] = {{1000}, {50000}, {1000000}, {2500000}};
    for (const auto& c : cases) {
        uint64_t t0 = m.now();
        // CX:DX holds the microseconds: 2500000 is 2625A0h, so CX=0026h and DX=25A0h.
        Regs r = call(m, 0x15, 0x8600, 0, uint16_t(c.us >> 16), uint16_t(c.us));
        EXPECT_FALSE(r.cf());
        double took_us = double(m.now() - t0) / 1000.0;
        EXPECT_GE(took_us, c.us);
        // The wait may run over by up to two periods of 976.6 microseconds, plus 10 for the call
        // itself.
        EXPECT_LE(took_us, c.us + 2 * 976.6 + 10) << c.us;
    }
}

TEST_F(TimeBios, EventWaitSetsTheUserFlag) {
    m.mem().write8(0x20000, 0);
    // Filled by hand because the flag's address needs ES; it is 2000:0000, with a wait of 10000
    // microseconds.
    Regs r;
    r.set_ax(0x8300);
    r.es = 0x2000;
    r.set_bx(0);
    r.set_cx(0);
    r.set_dx(10000);
    m.intr(0x15, r);
    EXPECT_FALSE(r.cf());
    EXPECT_TRUE(call(m, 0x15, 0x8600, 0, 0, 100).cf()) << "one wait at a time";
    // After 5 ms the flag must still be clear; another 10 ms take the total past the 10 ms asked
    // for.
    run_for(5 * kNsPerMs);
    EXPECT_EQ(m.mem().read8(0x20000), 0);
    run_for(10 * kNsPerMs);
    EXPECT_EQ(m.mem().read8(0x20000), 0x80);
    EXPECT_FALSE(call(m, 0x15, 0x8600, 0, 0, 100).cf());
}

TEST_F(TimeBios, SystemServicesTable) {
    // AH=88h counts the memory above 1 MB in KB: 15360 is 15 MB.
    EXPECT_EQ(call(m, 0x15, 0x8800).ax(), 15360);
    Regs r = call(m, 0x15, 0x4F1E);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.al(), 0x1E);
    // Functions that are not offered must answer with carry set and AH=86h.
    for (uint16_t ax : {0x2400, 0x8F00, 0xE820}) {
        r = call(m, 0x15, ax);
        EXPECT_TRUE(r.cf());
        EXPECT_EQ(r.ah(), 0x86);
    }
}

}  // namespace
}  // namespace pcsim
