// DOS's date and time (2Ah-2Dh).
#pragma once

#include <cstdint>

namespace pcsim::doscall {

struct Date {
    uint16_t year = 0;
    uint8_t month = 0;    // 1-12
    uint8_t day = 0;      // 1-31
    uint8_t weekday = 0;  // 0 = Sunday
};

struct Time {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};

Date get_date();
// False when DOS refuses the date (AL=FFh).
[[nodiscard]] bool set_date(uint16_t year, uint8_t month, uint8_t day);
Time get_time();
// False when DOS refuses the time (AL=FFh).
[[nodiscard]] bool set_time(const Time& t);

}  // namespace pcsim::doscall
