#pragma once
// The real-time clock's time and date registers (00h seconds, 02h minutes, 04h hours, 06h day of the
// week 1-7, 07h day of the month, 08h month, 09h year of the century) in the encoding register B
// selects: bit 2 binary (else BCD), bit 1 24-hour (else 12-hour with bit 7 of the hour for PM).
// The year is two digits; as on the chip, a year divisible by 4 is a leap year.

#include <cstdint>
#include <ctime>

namespace pcsim {

// Moves the clock on by `seconds`. Registers holding values out of range are left as they are.
void rtc_advance(uint8_t* regs, uint8_t reg_b, uint64_t seconds);
// The alarm registers (01h, 03h, 05h; C0h-FFh matches anything) against the time registers.
bool rtc_alarm_matches(const uint8_t* regs);
void rtc_set_time(uint8_t* regs, uint8_t reg_b, const std::tm& tm);
// Moves the calendar by `seconds`, either way. `century` is the CMOS byte that holds the century, in
// the registers' encoding, and moves with the year; without one, a year below 80 is 20xx. Registers
// holding values out of range are left as they are.
void rtc_shift(uint8_t* regs, uint8_t reg_b, uint8_t* century, int64_t seconds);

}  // namespace pcsim
