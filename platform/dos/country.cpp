/*
 * Answers country requests with one fixed record and maps characters to upper case. usa builds the
 * record afresh for both country_info and the register form of the call, and known limits both to
 * countries 0 and 1. The record carries a far pointer to a stub for the case-map routine, whose
 * handler uses country_upper.
 */
#include "platform/dos/country.hpp"

#include <cstring>

#include "platform/dos/layout.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

constexpr uint16_t kSetCountry = 0xFFFF;

// Code page 437's letters 80h-A5h and their capitals; accented letters that have no capital in
// the code page lose the accent.
constexpr uint8_t kUpper80[0x26] = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49,
    0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99,
    0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5,
};

CountryInfo usa(Machine& m) {
    CountryInfo c{};
    c.date_format = 0;
    // Two bytes copy the character with its terminator; the rest of the field is zero from the
    // initialiser.
    std::memcpy(c.currency, "$", 2);
    std::memcpy(c.thousands, ",", 2);
    std::memcpy(c.decimal, ".", 2);
    std::memcpy(c.date_separator, "-", 2);
    std::memcpy(c.time_separator, ":", 2);
    c.currency_format = 0;
    c.currency_digits = 2;
    c.time_format = 0;
    c.case_map = m.builtin_stub(kDosCaseMap).packed();
    std::memcpy(c.list_separator, ",", 2);
    return c;
}

bool known(uint16_t country) {
    return country == 0 || country == kCountryUsa;
}

}  // namespace

Result<CountryInfo> country_info(Machine& m, uint16_t country) {
    if (!known(country)) return Result<CountryInfo>::failure(DosError::file_not_found);
    return {DosError::none, usa(m)};
}

uint8_t country_upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
    // The table starts at 80h, so 81h takes entry 1 and becomes 9Ah. Bytes from A6h up lie past
    // its end and come back unchanged.
    if (c >= 0x80 && c < 0x80 + sizeof kUpper80) return kUpper80[c - 0x80];
    return c;
}

void country_from_registers(Machine& m, Regs& r) {
    uint16_t country = r.al() == 0xFF ? r.bx() : r.al();
    if (!known(country)) {
        r.set_ax(code(DosError::file_not_found));
        r.set_cf(true);
        return;
    }
    // Tested before DX is used as an offset, so a set request writes no record.
    if (r.dx() == kSetCountry) return;  // the current country stays what it is
    store(m, FarPtr{r.ds, r.dx()}, usa(m));
    // BX names the actual country, so a request for 0 gets 1 back.
    r.set_bx(kCountryUsa);
}

void case_map_handler(Machine&, Regs& r) {
    r.set_al(country_upper(r.al()));
}

}  // namespace pcsim::dos
