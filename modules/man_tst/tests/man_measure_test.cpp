// The module's measurements in this process on a healthy machine in virtual time: each sits inside
// the window its subtest judges it by, with room on both sides; and CLOCKCAL's report of a clock
// that reads 02:00:03 after the wait.
#include <gtest/gtest.h>

#include <vector>

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/doscall/clock.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

class ManMeasure : public ::testing::Test {
  protected:
    void SetUp() override {
        man_state() = ManState{};
        module_msgs_load_86(man_lng_msg);
        m().trace().set_enabled(true);
    }
    pcsim::Machine& m() { return dm_.m(); }

    // Runs a subtest, which must pass, and returns the trace events it made.
    std::vector<pcsim::TraceEntry> passing(int (*subtest)()) {
        uint64_t from = m().trace().total();
        EXPECT_EQ(subtest(), 1);
        return m().trace().since(from);
    }
    // The counts of timer 0 read after each latch command (00h to port 43h), low byte first.
    static std::vector<uint16_t> latched_counts(const std::vector<pcsim::TraceEntry>& t) {
        std::vector<uint16_t> out;
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            bool latch =
                t[i].kind == uint8_t(pcsim::TraceKind::port_out) && t[i].port == 0x43 && t[i].value == 0;
            auto read40 = [&](size_t k) {
                return t[k].kind == uint8_t(pcsim::TraceKind::port_in) && t[k].port == 0x40;
            };
            if (latch && read40(i + 1) && read40(i + 2))
                out.push_back(uint16_t(t[i + 1].value | t[i + 2].value << 8));
        }
        return out;
    }

    tfwtest::DosMachine dm_;
};

// 70h-90h: the NMI comes 13.7 ms after the count of 1000h at a quarter of the timer's clock, when
// timer 0 (mode 3, down by two a clock) has its high byte near 80h.
TEST_F(ManMeasure, FailsafeHighByteIsMidWindow) {
    std::vector<uint16_t> counts = latched_counts(passing(man_failsafe));
    ASSERT_EQ(counts.size(), 1u);
    uint8_t high = uint8_t(counts[0] >> 8);
    EXPECT_GE(high, 0x78);
    EXPECT_LE(high, 0x88);
}

// 89-92 ticks in the 4.997 s wait: 91 at 18.2065 a second.
TEST_F(ManMeasure, TimerTicksInTheFiveSecondWait) {
    int ticks = -1;
    for (const pcsim::TraceEntry& e : passing(man_timer)) {
        bool int1a = e.kind == uint8_t(pcsim::TraceKind::interrupt) && e.port == 0x1A;
        if (int1a && e.value == 0x0100 && ticks < 0) {
            ticks = 0;  // the count set to 0
        } else if (int1a && (e.value >> 8) == 0x00 && ticks >= 0) {
            break;  // the count read back
        } else if (e.kind == uint8_t(pcsim::TraceKind::irq) && e.port == 0 && ticks >= 0) {
            ++ticks;
        }
    }
    EXPECT_GE(ticks, 90);
    EXPECT_LE(ticks, 91);
}

// 12500-16666 rounds of two toggle periods in the 0.999 s wait: the toggle changes every 18 clocks
// of timer 1 (15.09 us), about 16586 rounds, half a percent under the window's top (15.0 us); a
// loaded host on the real clock can only make the count smaller.
TEST_F(ManMeasure, RefreshRoundsInTheOneSecondWait) {
    man_event_start(0x000F4000);
    uint32_t rounds = man_refresh_count();
    man_event_cancel();
    EXPECT_GE(rounds, 16400u);
    EXPECT_LE(rounds, 16640u);
}

// The slowed board (C00h bits 4-5 = 10b) takes a quarter of the polling rounds in a second: 128
// against 32 of the 300.
TEST_F(ManMeasure, FastCountIsFourTimesTheSlowCount) {
    uint8_t c00 = pcsim::inb(0xC00);
    pcsim::outb(0xC00, uint8_t(c00 & ~0x30));
    uint16_t fast = man_speed_measure();
    pcsim::outb(0xC00, uint8_t((c00 & ~0x30) | 0x20));
    uint16_t slow = man_speed_measure();
    pcsim::outb(0xC00, c00);
    EXPECT_GE(fast, 100);
    EXPECT_LT(fast, 300) << "inside the 300 rounds";
    EXPECT_GE(fast, 3 * slow);
    EXPECT_GE(slow, 16);
}

// T1 - T1/8 >= T2 and T2 <= T2' - T2'/10. A read costs 320 ns uncached and 40 ns from the cache; with
// CMOS 37h set the processor's cache is on for T1 too, so only the first read of each 16-byte line
// misses: T2 is 0.7 of T1 and 0.13 of T2'.
TEST_F(ManMeasure, CacheTimesAreFarApart) {
    std::vector<uint16_t> counts = latched_counts(passing(man_cache));
    ASSERT_EQ(counts.size(), 4u);
    auto elapsed = [&](size_t i) { return uint32_t(uint16_t(-counts[i])); };
    uint32_t t1 = elapsed(0), t2 = elapsed(1), t2_uncached = elapsed(3);
    EXPECT_LE(4 * t2, 3 * t1) << t1 << " " << t2;
    EXPECT_LE(4 * t2, t2_uncached) << t2 << " " << t2_uncached;
}

// A clock that reads 02:00:03 after the wait fails with message 36 showing 2, 0 and 3, and the clock
// is set back to the time it kept plus the time the subtest took.
TEST_F(ManMeasure, ClockReadingTwoHoursAndThreeSecondsFails) {
    tfwtest::set_env(m(), "OPT_LOGGING", "Y");
    tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "continue");
    char a0[] = "man_tst", a1[] = "/n";
    char* argv[] = {a0, a1};
    tm_subtest subtests[] = {{"Clock Calendar", 16, "MAN_SUBTEST_CLOCKCAL", 10, man_clockcal, 1, 1}};
    int16_t mode = -1;
    uint16_t unit = 0;
    tm_init(2, argv, "man_tst", 1, "Main Board", 1, "x", subtests, 1, nullptr, 0, &mode, &unit);
    ASSERT_TRUE(pcsim::doscall::set_time({10, 0, 0, 0}));

    // After the subtest's BIOS wait the clock chip is set to 02:00:03 through its ports.
    bool set = false;
    pcsim::Hook hook = m().hook_vector(0x15, [&set](pcsim::Regs& r, const pcsim::Chain& next) {
        bool wait = r.ah() == 0x86 && (uint32_t(r.cx()) << 16 | r.dx()) == 2500000;
        next(r);
        if (!wait || set) return;
        set = true;
        pcsim::outb(0x70, 0x0B);
        uint8_t b = pcsim::inb(0x71);
        pcsim::outb(0x70, 0x0B);
        pcsim::outb(0x71, uint8_t(b | 0x80));
        for (auto [reg, v] : {std::pair{0x04, 0x02}, {0x02, 0x00}, {0x00, 0x03}}) {
            pcsim::outb(0x70, uint8_t(reg));
            pcsim::outb(0x71, uint8_t(v));
        }
        pcsim::outb(0x70, 0x0B);
        pcsim::outb(0x71, b);
    });
    uint64_t start = m().now();
    int result = tm_run();
    m().unhook(hook);
    double passed = double(m().now() - start) / 1e9;

    EXPECT_EQ(result, kTmRunFailed);
    std::string log = tfwtest::read_file(m(), "B:\\ERROR.LOG");
    EXPECT_NE(log.find("|18\r\nExpected 2 hr. 0 min. 1 sec.  Read 2 hr. 0 min. 3 sec."), std::string::npos)
        << log;
    EXPECT_NEAR(double(man_rtc_seconds()), 36000 + passed, 1.5);
}

}  // namespace
