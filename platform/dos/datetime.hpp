// DOS date and time (2Ah-2Dh) from the real-time clock through INT 1Ah: date (AH=04h) and time
// (AH=02h) from the RTC, hundredths from the BIOS tick count (AH=00h). Setting writes the RTC
// (AH=05h, AH=03h) and, for the time, the tick count (AH=01h). An RTC that does not answer gives
// 1 January 1980 and the time of the tick count.
#pragma once

#include <cstdint>

#include "platform/storage/dos_stamp.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

struct DosDate {
    uint16_t year = 1980;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t weekday = 2;  // 0 Sunday
};

struct DosTime {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};

DosDate get_date(Machine& m);
// False (DOS's AL=FFh) for a date outside 1980-2099 or a day the month does not have.
bool set_date(Machine& m, uint16_t year, uint8_t month, uint8_t day);
DosTime get_time(Machine& m);
bool set_time(Machine& m, uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
// Now, as a directory entry's stamp.
storage::DosStamp dos_now(Machine& m);

uint8_t day_of_week(uint16_t year, uint8_t month, uint8_t day);
bool valid_date(uint16_t year, uint8_t month, uint8_t day);

}  // namespace pcsim::dos
