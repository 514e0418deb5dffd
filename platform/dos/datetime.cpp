/*
 * Reads and sets the date and time through INT 1Ah, converting between the clock's BCD registers
 * and binary fields. Readings are checked digit by digit and then by range, and a failed check
 * falls back to the default date or to the time held in the tick count. Setters check their
 * arguments before they touch the clock. dos_now joins both readings into a file stamp.
 */
#include "platform/dos/datetime.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

constexpr uint64_t kPitHz = 1193180;

uint8_t from_bcd(uint8_t v) {
    return uint8_t((v >> 4) * 10 + (v & 0x0F));
}

uint8_t to_bcd(unsigned v) {
    return uint8_t(((v / 10) << 4) | (v % 10));
}

// Needed because from_bcd takes any byte: 1Ah would decode to 20 and could pass a range check.
bool bcd_ok(uint8_t v) {
    return (v & 0x0F) <= 9 && (v >> 4) <= 9;
}

uint32_t ticks(Machine& m) {
    Regs r;
    r.set_ah(0x00);
    m.intr(0x1A, r);
    return (uint32_t(r.cx()) << 16) | r.dx();
}

}  // namespace

bool valid_date(uint16_t year, uint8_t month, uint8_t day) {
    static const uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    uint8_t days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= days;
}

// January and February count with the year before, so that a leap day falls at the end of the
// counted year. For 19 April 1991: 1991 + 497 - 19 + 4 + 5 + 19 = 2497, and 2497 % 7 is 5, a
// Friday. The month must be 1 to 12, since it indexes the table.
uint8_t day_of_week(uint16_t year, uint8_t month, uint8_t day) {
    static const int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = year - (month < 3 ? 1 : 0);
    return uint8_t((y + y / 4 - y / 100 + y / 400 + kOffset[month - 1] + day) % 7);
}

DosDate get_date(Machine& m) {
    Regs r;
    r.set_ah(0x04);
    r.set_cf(false);
    m.intr(0x1A, r);
    DosDate d;
    if (!r.cf() && bcd_ok(r.ch()) && bcd_ok(r.cl()) && bcd_ok(r.dh()) && bcd_ok(r.dl())) {
        uint16_t year = uint16_t(from_bcd(r.ch()) * 100 + from_bcd(r.cl()));
        uint8_t month = from_bcd(r.dh()), day = from_bcd(r.dl());
        if (valid_date(year, month, day)) {
            d.year = year;
            d.month = month;
            d.day = day;
        }
    }
    // Worked out from the final fields, so the weekday also fits the fallback date.
    d.weekday = day_of_week(d.year, d.month, d.day);
    return d;
}

bool set_date(Machine& m, uint16_t year, uint8_t month, uint8_t day) {
    if (!valid_date(year, month, day)) return false;
    Regs r;
    r.set_ah(0x05);
    // Century and year travel in separate registers: 1991 is sent as 19h and 91h.
    r.set_ch(to_bcd(year / 100));
    r.set_cl(to_bcd(year % 100));
    r.set_dh(to_bcd(month));
    r.set_dl(to_bcd(day));
    m.intr(0x1A, r);
    return true;
}

DosTime get_time(Machine& m) {
    uint64_t t = ticks(m);
    // One tick is 65536 timer clocks, so 18 ticks make 98 hundredths, rounded down.
    uint64_t centis = t * 65536 * 100 / kPitHz;
    DosTime out;
    out.hundredths = uint8_t(centis % 100);
    Regs r;
    r.set_ah(0x02);
    r.set_cf(false);
    m.intr(0x1A, r);
    uint8_t h = from_bcd(r.ch()), mi = from_bcd(r.cl()), s = from_bcd(r.dh());
    // Three zero registers count as no clock reading, so at exactly midnight the time comes from
    // the tick count.
    bool rtc = !r.cf() && bcd_ok(r.ch()) && bcd_ok(r.cl()) && bcd_ok(r.dh()) && h < 24 && mi < 60 && s < 60 &&
               (r.ch() | r.cl() | r.dh()) != 0;
    if (rtc) {
        out.hour = h;
        out.minute = mi;
        out.second = s;
    } else {
        uint64_t secs = centis / 100;
        out.hour = uint8_t(secs / 3600 % 24);
        out.minute = uint8_t(secs / 60 % 60);
        out.second = uint8_t(secs % 60);
    }
    return out;
}

bool set_time(Machine& m, uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return false;
    Regs r;
    r.set_ah(0x03);
    r.set_ch(to_bcd(hour));
    r.set_cl(to_bcd(minute));
    r.set_dh(to_bcd(second));
    r.set_dl(0);
    m.intr(0x1A, r);
    uint64_t centis = ((uint64_t(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
    // The product needs 64 bits late in the day. Rounding down loses part of a tick: one second is
    // 18.2 ticks and is stored as 18, which reads back as 98 hundredths.
    uint32_t t = uint32_t(centis * kPitHz / (65536 * 100));
    Regs s;
    s.set_ah(0x01);
    s.set_cx(uint16_t(t >> 16));
    s.set_dx(uint16_t(t));
    m.intr(0x1A, s);
    return true;
}

storage::DosStamp dos_now(Machine& m) {
    DosDate d = get_date(m);
    DosTime t = get_time(m);
    return storage::make_dos_stamp(d.year, d.month, d.day, t.hour, t.minute, t.second);
}

}  // namespace pcsim::dos
