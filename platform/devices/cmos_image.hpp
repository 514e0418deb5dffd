#pragma once
// The CMOS contents a new machine starts with, made from its profile, and the two checksums that
// programs keep over it.

#include <cstdint>
#include <span>

namespace pcsim {

class Profile;

// CRC-16 with polynomial 1021h, initial FFFFh, most significant bit first, no final inversion.
uint16_t crc16_ccitt_false(std::span<const uint8_t> bytes);
// 16-bit sum of registers 10h-2Dh (kept in 2Eh high, 2Fh low).
uint16_t cmos_sum(const uint8_t* cmos);
// CRC-16/CCITT-FALSE of registers 10h-31h (kept in 32h high, 33h low on machines without EISA).
uint16_t cmos_crc(const uint8_t* cmos);

inline constexpr uint8_t kCmosCentury = 0x32;
// Whether the machine's CMOS keeps the century at 32h (EISA machines); the maker's machines without
// EISA keep their CRC there.
bool cmos_has_century(const Profile& profile);

// Registers 0Ah-7Fh of the power-on image (the clock registers 00h-09h are the caller's): status
// registers, diskette types, equipment and memory sizes, the century of `year` in BCD where the
// CMOS has it, the profile's overrides, then the checksums (unless an override sets a checksum byte
// itself).
void cmos_power_on_image(const Profile& profile, uint8_t* cmos, unsigned year);

}  // namespace pcsim
