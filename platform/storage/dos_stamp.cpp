/*
 * Converts between calendar fields, packed DOS stamps and Unix seconds in UTC. The conversion from
 * Unix time splits the seconds into a date and a time of day and leaves packing and range limits
 * to make_dos_stamp.
 */
#include "platform/storage/dos_stamp.hpp"

#include <algorithm>
#include <chrono>

namespace pcsim::storage {

DosStamp make_dos_stamp(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980) return DosStamp{0, 0x0021};
    // The year field has 7 bits, so 1980 + 127 = 2107 is the last year; later ones become its last
    // even second, 23:59:58.
    if (year > 2107)
        return DosStamp{static_cast<uint16_t>(23 << 11 | 59 << 5 | 29),
                        static_cast<uint16_t>(127 << 9 | 12 << 5 | 31)};
    DosStamp s;
    s.date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
    s.time = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
    return s;
}

int64_t unix_time_from_stamp(DosStamp stamp) {
    using namespace std::chrono;
    const int year = 1980 + (stamp.date >> 9);
    // The field can hold 0 and 13 to 15, which are no months. A day past the month's end is left
    // to sys_days, which carries it into the next month.
    const unsigned month = std::clamp((stamp.date >> 5) & 0x0F, 1, 12);
    const unsigned day = std::clamp(stamp.date & 0x1F, 1, 31);
    const sys_days days{
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
    const int64_t seconds = int64_t{stamp.time >> 11} * 3600 + int64_t{(stamp.time >> 5) & 0x3F} * 60 +
                            int64_t{stamp.time & 0x1F} * 2;
    return duration_cast<std::chrono::seconds>(days.time_since_epoch()).count() + seconds;
}

DosStamp stamp_from_unix_time(int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds t{std::chrono::seconds{seconds}};
    // Rounds down, so times before 1970 still give a time of day that is not negative.
    const sys_days days = floor<std::chrono::days>(t);
    const year_month_day ymd{days};
    const hh_mm_ss hms{t - days};
    return make_dos_stamp(int{ymd.year()}, static_cast<int>(unsigned{ymd.month()}),
                          static_cast<int>(unsigned{ymd.day()}), static_cast<int>(hms.hours().count()),
                          static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
}

}  // namespace pcsim::storage
