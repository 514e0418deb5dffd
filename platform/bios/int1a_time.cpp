// INT 1Ah: the BIOS tick count (00h, 01h) and the real-time clock's time and date (02h-05h),
// reached through CMOS ports 70h and 71h in BCD as the clock keeps them.

#include <initializer_list>
#include <utility>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/board_init.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using namespace rtc;

// Waits out an update cycle (at most 2 ms of clock time, status A bit 7); false when the clock
// keeps updating, as a stopped or absent clock does.
bool clock_ready(Machine& m) {
    uint64_t deadline = m.now() + 2 * kNsPerMs;
    while (cmos_read(m, kRegA) & kUip) {
        if (m.now() >= deadline) return false;
    }
    return true;
}

void set_clock(Machine& m, std::initializer_list<std::pair<uint8_t, uint8_t>> regs, bool dst, bool set_dst) {
    // The time set also fixes daylight saving and the 24-hour clock; the date set leaves them.
    uint8_t b = cmos_read(m, kRegB);
    cmos_write(m, kRegB, uint8_t(b | kSet));  // hold the updates
    for (auto [reg, v] : regs) cmos_write(m, reg, v);
    b = uint8_t(b & ~kSet);
    if (set_dst) b = uint8_t((b & ~kDaylightSaving) | (dst ? kDaylightSaving : 0x00) | k24Hour);
    cmos_write(m, kRegB, b);
}

}  // namespace

void bios_int1a(Machine& m, Regs& r) {
    BiosDataArea& bd = bda(m);
    switch (r.ah()) {
        case 0x00:
            r.set_cx(uint16_t(bd.ticks >> 16));
            r.set_dx(uint16_t(bd.ticks));
            r.set_al(bd.midnight);
            bd.midnight = 0;
            break;
        case 0x01:
            bd.ticks = (uint32_t(r.cx()) << 16) | r.dx();
            bd.midnight = 0;
            break;
        case 0x02:
            if (!clock_ready(m)) {
                r.set_cf(true);
                break;
            }
            r.set_dh(cmos_read(m, kSeconds));
            r.set_cl(cmos_read(m, kMinutes));
            r.set_ch(cmos_read(m, kHours));
            r.set_dl(uint8_t(cmos_read(m, kRegB) & kDaylightSaving));
            r.set_cf(false);
            break;
        case 0x03:
            clock_ready(m);
            set_clock(m, {{kSeconds, r.dh()}, {kMinutes, r.cl()}, {kHours, r.ch()}}, r.dl() & 1, true);
            r.set_cf(false);
            break;
        case 0x04:
            if (!clock_ready(m)) {
                r.set_cf(true);
                break;
            }
            r.set_dl(cmos_read(m, kDay));
            r.set_dh(cmos_read(m, kMonth));
            r.set_cl(cmos_read(m, kYear));
            // Without a century byte, the years 80-99 are 19xx and the rest 20xx.
            r.set_ch(cmos_has_century(m.profile()) ? cmos_read(m, kCmosCentury)
                     : r.cl() >= 0x80              ? 0x19
                                                   : 0x20);
            r.set_cf(false);
            break;
        case 0x05:
            clock_ready(m);
            if (cmos_has_century(m.profile())) {
                set_clock(m, {{kDay, r.dl()}, {kMonth, r.dh()}, {kYear, r.cl()}, {kCmosCentury, r.ch()}},
                          false, false);
            } else {
                set_clock(m, {{kDay, r.dl()}, {kMonth, r.dh()}, {kYear, r.cl()}}, false, false);
            }
            r.set_cf(false);
            break;
        default:
            break;
    }
}

}  // namespace pcsim
