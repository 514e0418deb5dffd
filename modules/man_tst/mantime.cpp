// TIMER, REFRESH and CLOCKCAL: the timer tick rate in the BIOS event wait, the refresh toggle's rate,
// and the clock's hour roll-over; the BIOS tick count and the clock's time that they put back.

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;
const pcsim::FarPtr kMidnightFlag{0x0040, 0x0070};

void ticks_set(uint32_t t) {
    pcsim::Regs r;
    r.set_ah(0x01);
    r.set_cx(uint16_t(t >> 16));
    r.set_dx(uint16_t(t));
    pcsim::intr(0x1A, r);
}

void timer0_default() {
    pcsim::outb(0x43, 0x36);
    pcsim::outb(0x40, 0x00);
    pcsim::outb(0x40, 0x00);
}

uint8_t bcd(int v) {
    return uint8_t((v / 10) << 4 | (v % 10));
}
int from_bcd(uint8_t v) {
    return (v >> 4) * 10 + (v & 0x0F);
}

// The time of day in seconds that INT 1Ah AH=02h gave in CH, CL and DH.
int seconds_of_day(const pcsim::Regs& r) {
    return from_bcd(r.ch()) * 3600 + from_bcd(r.cl()) * 60 + from_bcd(r.dh());
}

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The clock's date one day on (INT 1Ah AH=04h/05h).
void rtc_next_day() {
    pcsim::Regs r;
    r.set_ah(0x04);
    pcsim::intr(0x1A, r);
    if (r.cf()) return;
    int year = from_bcd(r.ch()) * 100 + from_bcd(r.cl()), month = from_bcd(r.dh()), day = from_bcd(r.dl());
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = month == 2 && leap(year) ? 29 : kDays[(month + 11) % 12];
    if (++day > last) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    r.set_ah(0x05);
    r.set_ch(bcd(year / 100));
    r.set_cl(bcd(year % 100));
    r.set_dh(bcd(month));
    r.set_dl(bcd(day));
    pcsim::intr(0x1A, r);
}

}  // namespace

uint32_t man_ticks_get() {
    pcsim::Regs r;
    r.set_ah(0x00);
    pcsim::intr(0x1A, r);
    if (r.al()) pcsim::pokeb(kMidnightFlag, r.al());  // the flag stays for DOS to see
    return uint32_t(r.cx()) << 16 | r.dx();
}

void man_ticks_put_back(uint32_t kept, uint32_t passed) {
    uint32_t t = kept + passed;
    if (t >= kTicksPerDay) {
        t -= kTicksPerDay;
        pcsim::pokeb(kMidnightFlag, 1);
    }
    ticks_set(t);
}

uint32_t man_rtc_seconds() {
    pcsim::Regs r;
    r.set_ah(0x02);
    pcsim::intr(0x1A, r);
    return uint32_t(seconds_of_day(r));
}

uint32_t man_ticks_of_seconds(uint32_t seconds) {
    return uint32_t(uint64_t(seconds) * kTicksPerDay / 86400);
}

int man_timer() {
    timer0_default();
    uint32_t kept = man_ticks_get();
    ticks_set(0);
    man_event_start(0x004C4000);
    if (man_event_wait(900) == 0) {
        man_ticks_put_back(kept, man_ticks_get());
        man_report(10, man_msg(kMsgRtc));
        return kTmSubtestFailed;
    }
    uint32_t ticks = man_ticks_get();
    man_ticks_put_back(kept, ticks);
    uint16_t low = uint16_t(ticks);
    if (low >= 89 && low <= 92) return kTmSubtestPassed;
    timer0_default();
    man_report(11, man_msg(kMsgSystemTimer));
    return kTmSubtestFailed;
}

uint32_t man_refresh_count() {
    pcsim::FarPtr flag = man_event_flag();
    man_mask_set(0x21, 0x02);
    uint32_t rounds = 0;
    bool toggling = true;
    while (rounds < 20480 && !(pcsim::peekb(flag) & 0x80) && toggling) {
        for (int period = 0; period < 2 && toggling; ++period)
            toggling = man_refresh_wait_while(true) && man_refresh_wait_while(false);
        if (toggling) ++rounds;
    }
    man_mask_clear(0x21, 0x02);
    return toggling ? rounds : 0;
}

int man_refresh() {
    uint16_t ax = man_event_start(0x000F4000);
    uint32_t rounds = man_refresh_count();
    if (!(pcsim::peekb(man_event_flag()) & 0x80)) man_event_cancel();
    man_state().wait_pending = false;
    if (!(ax & 1) && rounds >= 12500 && rounds <= 16666) return kTmSubtestPassed;
    man_report(16, man_msg(kMsgRefresh));
    return kTmSubtestFailed;
}

namespace {

// The clock's time (INT 1Ah AH=02h) read as a new second begins, so that the time put back later
// loses no fraction of a second; a clock whose seconds do not move within about 1.1 s is taken as
// read.
pcsim::Regs rtc_time_at_second_start() {
    pcsim::Regs first;
    first.set_ah(0x02);
    pcsim::intr(0x1A, first);
    uint32_t start = man_ticks_get();
    for (;;) {
        pcsim::Regs r;
        r.set_ah(0x02);
        pcsim::intr(0x1A, r);
        if (r.cf() || r.dh() != first.dh() || man_ticks_get() - start > 20) return r;
        loop_delay(1);
    }
}

}  // namespace

int man_clockcal() {
    pcsim::Regs r = rtc_time_at_second_start();
    const int kept_seconds = seconds_of_day(r);
    const uint8_t kept_dl = r.dl();
    uint32_t start = man_ticks_get();
    r = {};
    r.set_ah(0x03);
    r.set_ch(0x01);
    r.set_cl(0x59);
    r.set_dh(0x59);
    r.set_dl(0x00);
    pcsim::intr(0x1A, r);
    cl_delay(2500);
    r = {};
    r.set_ah(0x02);
    pcsim::intr(0x1A, r);
    uint8_t hour = r.ch(), minute = r.cl(), second = r.dh();
    bool pass = hour == 0x02 && minute == 0x00 && second <= 0x02;

    // The kept time plus the whole seconds that passed, by the tick count.
    uint32_t now = man_ticks_get();
    uint32_t passed = now >= start ? now - start : now + kTicksPerDay - start;
    uint32_t seconds = uint32_t(uint64_t(passed) * 86400 / kTicksPerDay);
    int total = kept_seconds + int(seconds);
    if (total >= 86400) {
        total -= 86400;
        rtc_next_day();
    }
    r = {};
    r.set_ah(0x03);
    r.set_ch(bcd(total / 3600));
    r.set_cl(bcd(total / 60 % 60));
    r.set_dh(bcd(total % 60));
    r.set_dl(kept_dl);
    pcsim::intr(0x1A, r);
    if (pass) return kTmSubtestPassed;
    man_report(18, tm_format(man_msg(kMsgClockCal), hour, minute, second));
    return kTmSubtestFailed;
}
