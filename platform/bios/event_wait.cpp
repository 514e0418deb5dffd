#include "platform/bios/event_wait.hpp"

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/bios_state.hpp"
#include "platform/bios/board_init.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
constexpr uint64_t kRtcHz = 1024;

void periodic_interrupt(Machine& m, bool on) {
    uint8_t b = cmos_read(m, rtc::kRegB);
    cmos_write(m, rtc::kRegB, uint8_t(on ? (b | rtc::kPie) : (b & ~rtc::kPie)));
}
}  // namespace

bool start_event_wait(Machine& m, FarPtr flag, uint32_t us) {
    BiosDataArea& b = bda(m);
    if (b.wait_active & 0x01) return false;
    b.wait_flag_off = flag.off;
    b.wait_flag_seg = flag.seg;
    b.wait_count_us = us;
    b.wait_active = 0x01;
    bios_state(m).wait_first_ns = 0;
    bios_state(m).wait_periods = 0;
    m.out8(pic::kSlaveDataPort, uint8_t(m.in8(pic::kSlaveDataPort) & ~(1u << (rtc::kIrq - 8))));
    (void)cmos_read(m, rtc::kRegC);  // a stale periodic flag would end the wait early
    periodic_interrupt(m, true);
    return true;
}

void cancel_event_wait(Machine& m) {
    bda(m).wait_active = 0;
    periodic_interrupt(m, false);
}

void event_wait_period(Machine& m) {
    BiosDataArea& b = bda(m);
    if (!(b.wait_active & 0x01)) return;
    // On the real clock a host delay can let several periods pass before the interrupt is taken:
    // each of them counts (by the time since the wait's first interrupt, to the nearest period), so
    // the wait does not outlast its time.
    BiosState& s = bios_state(m);
    uint32_t periods = 1;
    if (!m.clock().is_virtual()) {
        if (s.wait_periods == 0) {
            s.wait_first_ns = m.now();
        } else {
            uint64_t due = ((m.now() - s.wait_first_ns) * kRtcHz + kNsPerSec / 2) / kNsPerSec + 1;
            if (due > s.wait_periods) periods = uint32_t(due - s.wait_periods);
        }
    }
    s.wait_periods += periods;
    uint64_t count = uint64_t(periods) * kRtcPeriodUs;
    if (b.wait_count_us >= count) {
        b.wait_count_us -= uint32_t(count);
        return;
    }
    b.wait_count_us = 0;
    b.wait_active &= uint8_t(~0x01);
    FarPtr flag{b.wait_flag_seg, b.wait_flag_off};
    m.mem().write8(m.mem().linear(flag), uint8_t(m.mem().read8(m.mem().linear(flag)) | 0x80));
    periodic_interrupt(m, false);
}

}  // namespace pcsim
