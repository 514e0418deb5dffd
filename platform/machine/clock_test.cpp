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

}  // namespace
}  // namespace pcsim
