// The real-time clock across runs: machine time goes on by the host time between them, and from
// the saved time when the host's clock restarted since.
#include "platform/machine/clock.hpp"

#include <gtest/gtest.h>

namespace pcsim {
namespace {

TEST(RealClock, AResumedRunGoesOnByTheHostTimeSinceOrFromTheSavedTime) {
    struct Case {
        const char* what;
        int64_t host_since_save_ns;  // what the host clock moved since the state was saved
        uint64_t least, most;        // machine time after resume
    };
    const uint64_t saved = 5 * kNsPerSec;
    const Case cases[] = {
        {"two seconds later", int64_t(2 * kNsPerSec), saved + 2 * kNsPerSec, saved + 3 * kNsPerSec},
        {"the host restarted", -int64_t(100 * kNsPerSec), saved, saved + kNsPerSec},
        {"an offset no host clock gives", int64_t(1) << 62, saved, saved + kNsPerSec},
    };
    for (const Case& c : cases) {
        ClockState s{};
        s.mode = uint8_t(ClockMode::real);
        s.now_ns = saved;
        s.real_offset_ns = int64_t(Clock::host_monotonic_ns()) - int64_t(saved) - c.host_since_save_ns;
        Clock clock(&s);
        clock.resume();
        EXPECT_GE(clock.now(), c.least) << c.what;
        EXPECT_LT(clock.now(), c.most) << c.what;
    }
}

TEST(RealClock, BatchedReadingsMoveOnAndNeverGoBackAcrossProcesses) {
    ClockState s{};
    s.mode = uint8_t(ClockMode::real);
    s.real_offset_ns = int64_t(Clock::host_monotonic_ns());
    Clock parent(&s), child(&s);  // two processes of one run
    const uint64_t first = parent.now();
    s.real_offset_ns -= int64_t(kNsPerSec);  // as if a second went by
    const uint64_t later = child.now();      // a fresh reading of its own
    EXPECT_GE(later, first + kNsPerSec);
    EXPECT_GE(parent.now(), later);  // a cached reading, yet not behind the child's
    s.real_offset_ns -= int64_t(kNsPerSec);
    uint64_t last = parent.now();
    for (uint32_t i = 0; i < Clock::kHostReadBatch; ++i) {
        const uint64_t t = parent.now();
        EXPECT_GE(t, last);
        last = t;
    }
    EXPECT_GE(last, later + kNsPerSec);  // within a batch the host's clock is read again
}

// A reading taken before the machine was made (a fresh state's clock reads the host's uptime) is
// no reading of the new machine's time.
TEST(RealClock, ANewMachineStartsAtZeroWhateverWasReadBefore) {
    ClockState s{};
    s.mode = uint8_t(ClockMode::real);
    Clock clock(&s);
    ASSERT_GT(clock.now(), 0u);  // the host's uptime, cached for a batch of readings
    clock.start_at_zero(ClockMode::real);
    EXPECT_LT(clock.now(), kNsPerSec);
    clock.start_at_zero(ClockMode::virtual_time);
    EXPECT_EQ(clock.now(), 0u);
}

}  // namespace
}  // namespace pcsim
