// Country information (INT 21h 38h): the United States conventions that DOS uses without a
// COUNTRY= line, with code page 437's case map. Only that country is known, so a request for any
// other, or to set another, fails with error 2 as it does without COUNTRY.SYS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/errors.hpp"
#include "platform/machine/far_ptr.hpp"
#include "platform/machine/regs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

inline constexpr uint16_t kCountryUsa = 1;

// The record that 38h writes at DS:DX.
struct [[gnu::packed]] CountryInfo {
    uint16_t date_format;     // 00h 0 month-day-year, 1 day-month-year, 2 year-month-day
    char currency[5];         // 02h ASCIZ
    char thousands[2];        // 07h ASCIZ separators
    char decimal[2];          // 09h
    char date_separator[2];   // 0Bh
    char time_separator[2];   // 0Dh
    uint8_t currency_format;  // 0Fh bit 0: symbol after the value, bit 1: a blank between
    uint8_t currency_digits;  // 10h
    uint8_t time_format;      // 11h bit 0: 24-hour clock
    uint32_t case_map;        // 12h far routine: AL (80h-FFh) to upper case
    char list_separator[2];   // 16h
    uint8_t reserved[10];     // 18h
};
static_assert(sizeof(CountryInfo) == 34);
static_assert(offsetof(CountryInfo, date_separator) == 0x0B);
static_assert(offsetof(CountryInfo, time_separator) == 0x0D);
static_assert(offsetof(CountryInfo, time_format) == 0x11);
static_assert(offsetof(CountryInfo, case_map) == 0x12);
static_assert(offsetof(CountryInfo, list_separator) == 0x16);

// The information of `country` (0 = the current one); error 2 for a country DOS does not know.
Result<CountryInfo> country_info(Machine& m, uint16_t country);
// Code page 437 upper case of a byte, as the case-map routine gives it.
uint8_t country_upper(uint8_t c);

// 38h: AL the country (FFh: BX holds it); DX = FFFFh sets it, else the record goes to DS:DX.
void country_from_registers(Machine& m, Regs& r);
// The case-map routine's handler (a far call with the byte in AL).
void case_map_handler(Machine& m, Regs& r);

}  // namespace pcsim::dos
