// The battery-backed clock between runs: real-clock runs find the host's time (with the offset the
// machine's own set-time calls gave it), virtual runs start where the last run left the clock.

#include <gtest/gtest.h>

#include <ctime>

#include "platform/bios/bios_test_util.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/devices/device_states.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/devices/rtc_calendar.hpp"
#include "platform/machine/state_file.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

constexpr int64_t kHour = 3600;

int64_t host_seconds_of_day() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * kHour + tm.tm_min * 60 + tm.tm_sec;
}

int bcd(uint8_t v) {
    return (v >> 4) * 10 + (v & 15);
}

uint8_t to_bcd(int v) {
    return uint8_t((v / 10) << 4 | v % 10);
}

// The machine's clock ahead of the host's, in seconds (-12 h to +12 h).
int64_t clock_ahead(Machine& m) {
    Regs r = testing::call(m, 0x1A, 0x0200);
    int64_t rtc = bcd(r.ch()) * kHour + bcd(r.cl()) * 60 + bcd(r.dh());
    int64_t d = ((rtc - host_seconds_of_day()) % 86400 + 86400) % 86400;
    return d > 43200 ? d - 86400 : d;
}

class ClockAcrossRuns : public ::testing::Test {
  protected:
    ClockAcrossRuns() { create_machine_dir({dir_.path()}, testing::virtual_profile()); }

    // Runs one program on the machine; `body` sees it running.
    template <class Body>
    void run(ClockMode mode, Body body) {
        SessionOptions o;
        o.machine_dir = dir_.path();
        o.clock = mode;
        std::unique_ptr<Session> s = Session::open(o);
        Machine& m = s->machine();
        m.begin_process("TEST");
        body(m);
        m.end_process(TermType::normal, 0);
    }
    // As if the last run had ended `seconds` earlier by the host's clock (later: the host's clock
    // was set back since), the machine's clock then as far behind as it is.
    void pretend_off_for(int64_t seconds) {
        StateFile state = StateFile::open(MachinePaths{dir_.path()}.state());
        state.core().clock.wall_at_save_ns -= seconds * int64_t(kNsPerSec);
        uint8_t* cmos = state.area<DeviceStates>(Area::devices).rtc.cmos;
        rtc_shift(cmos, cmos[rtc::kRegB], &cmos[kCmosCentury], -seconds);
    }

    drives::ScratchDir dir_{"pcsim-clock"};
};

TEST_F(ClockAcrossRuns, RealRunsFollowTheHostAndKeepTheOffsetSetOnTheMachine) {
    // The machine's clock set an hour ahead of the host.
    run(ClockMode::virtual_time, [](Machine& m) {
        int64_t t = (host_seconds_of_day() + kHour) % 86400;
        testing::call(m, 0x1A, 0x0300, 0, uint16_t(to_bcd(int(t / kHour)) << 8 | to_bcd(int(t / 60 % 60))),
                      uint16_t(to_bcd(int(t % 60)) << 8));
    });
    struct Step {
        int64_t off_for;
        ClockMode mode;
        int64_t ahead;  // the machine's clock ahead of the host's then
    };
    const Step steps[] = {
        {2 * kHour, ClockMode::virtual_time, -kHour},  // virtual runs start where the clock was left
        {2 * kHour, ClockMode::real, -kHour},          // the clock ran on while the machine was off
        {0, ClockMode::real, -kHour},
        {-3 * kHour, ClockMode::real, -kHour},  // the host's clock set back three hours
        {-3 * kHour, ClockMode::virtual_time, 2 * kHour},
    };
    for (const Step& s : steps) {
        pretend_off_for(s.off_for);
        run(s.mode, [&](Machine& m) {
            EXPECT_NEAR(double(clock_ahead(m)), double(s.ahead), 3.0)
                << s.off_for << " s, mode " << int(s.mode);
        });
    }
}

}  // namespace
}  // namespace pcsim
