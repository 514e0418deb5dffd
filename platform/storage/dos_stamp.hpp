// DOS packed date and time stamps, as directory entries and INT 21h 5700h hold them.
#pragma once

#include <cstdint>

namespace pcsim::storage {

struct DosStamp {
    uint16_t time = 0;       // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date = 0x0021;  // (year - 1980) << 9 | month << 5 | day; 1980-01-01
    friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

// Seconds are rounded down to even; years outside 1980..2107 are clamped.
DosStamp make_dos_stamp(int year, int month, int day, int hour, int minute, int second);

// Host file times. DOS stamps carry no time zone: they are taken as UTC, so a host directory reads
// the same on every host.
int64_t unix_time_from_stamp(DosStamp stamp);
DosStamp stamp_from_unix_time(int64_t seconds);

}  // namespace pcsim::storage
