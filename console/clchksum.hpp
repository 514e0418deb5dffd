#pragma once
// The two CMOS checksums of the programs that rewrite standard CMOS: the sum over registers
// 10h-2Dh (kept in 2Eh high, 2Fh low) and, on the maker's machines without EISA, the CRC over
// 10h-31h (kept in 32h high, 33h low).

#include <cstdint>
#include <span>

// The 16-bit sum of the bytes, wrapping.
uint16_t cmos_sum_checksum(std::span<const uint8_t> bytes);
// CRC-16 with polynomial 1021h, initial FFFFh, most significant bit first, no reflection and no
// final inversion: "123456789" gives 29B1h, no bytes FFFFh.
uint16_t cmos_crc_checksum(std::span<const uint8_t> bytes);

enum : uint8_t {
    kCmosSumFirst = 0x10,
    kCmosSumLast = 0x2D,
    kCmosSumHigh = 0x2E,
    kCmosCrcLast = 0x31,
    kCmosCrcHigh = 0x32,
};
