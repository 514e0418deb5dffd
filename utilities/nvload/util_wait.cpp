#include "platform/doscall/clock.hpp"
#include "utilities/nvload/util_build.hpp"
#include "window/clcons.hpp"

namespace {

constexpr uint16_t kLongWait = 64;  // from here on the milliseconds would not fit one BIOS wait

uint32_t seconds_of_day() {
    pcsim::doscall::Time t = pcsim::doscall::get_time();
    return uint32_t(t.hour) * 3600 + uint32_t(t.minute) * 60 + t.second;
}

}  // namespace

void cl_wait_seconds(uint16_t seconds) {
    if (seconds < kLongWait) {
        cl_delay(uint16_t(seconds * 1000));
        return;
    }
    const uint32_t start = seconds_of_day();
    for (;;) {
        uint32_t now = seconds_of_day();
        // Past midnight the day's count starts again.
        uint32_t gone = now >= start ? now - start : now + 86400 - start;
        if (gone >= seconds) return;
    }
}
