/*
 * Does calendar arithmetic on the clock's raw register bytes: unpack them into plain integers,
 * move the date, pack them again. Bad bytes are rejected before anything is written, so a refused
 * call leaves the registers untouched. rtc_advance counts days in a repeating 100-year cycle,
 * while rtc_shift goes through the C library's calendar and so needs a four-digit year. The alarm
 * bytes between the time registers are not written.
 */
#include "platform/devices/rtc_calendar.hpp"

#include "platform/devices/rtc.hpp"

namespace pcsim {

namespace {

using namespace rtc;
// Year 00 counts as a leap year here, which makes 25 leap days and a cycle of 36525 days.
constexpr int64_t kDaysPerCentury = 100 * 365 + 25;

struct Fields {
    int sec, min, hour, dow, day, month, year;
};

// Gives -1 for a BCD digit above 9. A binary value passes unchecked, so the caller must test the
// range.
int decode(uint8_t v, bool binary) {
    if (binary) return v;
    if ((v & 0x0F) > 9 || (v >> 4) > 9) return -1;
    return (v >> 4) * 10 + (v & 0x0F);
}

uint8_t encode(int v, bool binary) {
    return binary ? uint8_t(v) : uint8_t((v / 10) << 4 | v % 10);
}

bool leap(int yy) {
    return yy % 4 == 0;
}

int days_in_month(int month, int yy) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(yy) ? 29 : kDays[month - 1];
}

// Days from 1 January of year 00 of the century.
int64_t day_number(int yy, int month, int day) {
    // (yy + 3) / 4 counts the leap years before yy, year 00 among them: 1 for year 4, 2 for year
    // 5.
    int64_t n = yy * 365 + (yy + 3) / 4;
    for (int m = 1; m < month; ++m) n += days_in_month(m, yy);
    return n + day - 1;
}

// Undoes day_number; n must lie in 0 to kDaysPerCentury - 1 to keep yy below 100. Day 59 stays in
// year 00, loses January's 31, and the remaining 28 is under February's 29, which gives 29
// February.
void from_day_number(int64_t n, int& yy, int& month, int& day) {
    yy = 0;
    while (n >= (leap(yy) ? 366 : 365)) n -= leap(yy++) ? 366 : 365;
    month = 1;
    while (n >= days_in_month(month, yy)) n -= days_in_month(month++, yy);
    day = int(n) + 1;
}

bool read_fields(const uint8_t* r, uint8_t reg_b, Fields& f) {
    bool bin = reg_b & kBinary;
    f.sec = decode(r[kSeconds], bin);
    f.min = decode(r[kMinutes], bin);
    if (reg_b & k24Hour) {
        f.hour = decode(r[kHours], bin);
    } else {
        int h12 = decode(r[kHours] & ~kHourPm, bin);
        if (h12 < 1 || h12 > 12) return false;
        // 12 starts each half of the day: 12 % 12 is 0 for midnight, and the PM bit adds 12 for
        // noon.
        f.hour = h12 % 12 + ((r[kHours] & kHourPm) ? 12 : 0);
    }
    f.dow = decode(r[kDayOfWeek], bin);
    f.day = decode(r[kDay], bin);
    f.month = decode(r[kMonth], bin);
    f.year = decode(r[kYear], bin);
    // The month is tested before the day because days_in_month indexes its table with month - 1.
    return f.sec >= 0 && f.sec < 60 && f.min >= 0 && f.min < 60 && f.hour >= 0 && f.hour < 24 && f.dow >= 1 &&
           f.dow <= 7 && f.month >= 1 && f.month <= 12 && f.year >= 0 && f.year < 100 && f.day >= 1 &&
           f.day <= days_in_month(f.month, f.year);
}

void write_fields(uint8_t* r, uint8_t reg_b, const Fields& f) {
    bool bin = reg_b & kBinary;
    r[kSeconds] = encode(f.sec, bin);
    r[kMinutes] = encode(f.min, bin);
    if (reg_b & k24Hour) {
        r[kHours] = encode(f.hour, bin);
    } else {
        int h12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
        r[kHours] = uint8_t(encode(h12, bin) | (f.hour >= 12 ? kHourPm : 0));
    }
    r[kDayOfWeek] = encode(f.dow, bin);
    r[kDay] = encode(f.day, bin);
    r[kMonth] = encode(f.month, bin);
    r[kYear] = encode(f.year, bin);
}

}  // namespace

void rtc_advance(uint8_t* regs, uint8_t reg_b, uint64_t seconds) {
    Fields f{};
    if (seconds == 0 || !read_fields(regs, reg_b, f)) return;
    uint64_t secs = uint64_t(f.hour) * 3600 + uint64_t(f.min) * 60 + uint64_t(f.sec) + seconds;
    uint64_t days = secs / 86400;
    secs %= 86400;
    f.hour = int(secs / 3600);
    f.min = int(secs / 60 % 60);
    f.sec = int(secs % 60);
    // The weekday steps on from its own register, whatever the date says: 7 plus one day gives (6
    // + 1) % 7 + 1 = 1.
    f.dow = int((uint64_t(f.dow - 1) + days) % 7) + 1;
    // Day 36524, 31 December 99, plus one wraps to 0, 1 January 00.
    int64_t n = (day_number(f.year, f.month, f.day) + int64_t(days % kDaysPerCentury)) % kDaysPerCentury;
    from_day_number(n, f.year, f.month, f.day);
    write_fields(regs, reg_b, f);
}

// Compares raw bytes, so the alarm has to be in the same encoding as the time, PM bit included.
bool rtc_alarm_matches(const uint8_t* r) {
    auto match = [](uint8_t alarm, uint8_t now) { return alarm >= kAlarmAny || alarm == now; };
    return match(r[1], r[kSeconds]) && match(r[3], r[kMinutes]) && match(r[5], r[kHours]);
}

void rtc_shift(uint8_t* regs, uint8_t reg_b, uint8_t* century, int64_t seconds) {
    Fields f{};
    if (seconds == 0 || !read_fields(regs, reg_b, f)) return;
    bool bin = reg_b & kBinary;
    int hundreds = century ? decode(*century, bin) : (f.year < 80 ? 20 : 19);
    if (hundreds < 0) return;
    std::tm tm{};
    tm.tm_year = hundreds * 100 + f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.min;
    tm.tm_sec = f.sec;
    std::time_t t = timegm(&tm) + std::time_t(seconds);
    if (!gmtime_r(&t, &tm)) return;
    int year = tm.tm_year + 1900;
    // Keeps the century within two digits. Nothing has been written yet, so the registers and the
    // century byte stay in step.
    if (year < 0 || year > 9999) return;
    rtc_set_time(regs, reg_b, tm);
    if (century) *century = encode(year / 100, bin);
}

void rtc_set_time(uint8_t* regs, uint8_t reg_b, const std::tm& tm) {
    // A leap second, 60, is stored as 0. tm_wday counts Sunday as 0, the register as 1.
    Fields f{tm.tm_sec % 60, tm.tm_min,     tm.tm_hour,      tm.tm_wday + 1,
             tm.tm_mday,     tm.tm_mon + 1, tm.tm_year % 100};
    write_fields(regs, reg_b, f);
}

}  // namespace pcsim
