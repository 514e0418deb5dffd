// DOS's country information (38h): the date and time formats and separators.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/doscall/result.hpp"

namespace pcsim::doscall {

struct [[gnu::packed]] CountryInfo {
    uint16_t date_format;     // 00h 0 month-day-year, 1 day-month-year, 2 year-month-day
    char currency[5];         // 02h
    char thousands[2];        // 07h
    char decimal[2];          // 09h
    char date_separator[2];   // 0Bh
    char time_separator[2];   // 0Dh
    uint8_t currency_format;  // 0Fh
    uint8_t currency_digits;  // 10h
    uint8_t time_format;      // 11h bit 0: 24-hour clock
    uint32_t case_map;        // 12h
    char list_separator[2];   // 16h
    uint8_t reserved[10];     // 18h
};
static_assert(sizeof(CountryInfo) == 34);
static_assert(offsetof(CountryInfo, date_separator) == 0x0B);
static_assert(offsetof(CountryInfo, time_separator) == 0x0D);
static_assert(offsetof(CountryInfo, list_separator) == 0x16);

// The current country's information.
Result<CountryInfo> country_info();

}  // namespace pcsim::doscall
