/*
 * Both checksums run over the caller's bytes in order and keep no state between calls.
 */
#include "console/clchksum.hpp"

uint16_t cmos_sum_checksum(std::span<const uint8_t> bytes) {
    uint16_t sum = 0;
    for (uint8_t b : bytes) sum = uint16_t(sum + b);
    return sum;
}

uint16_t cmos_crc_checksum(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        // The byte joins the high half, so bit 15 is the next bit to divide out; when it is set,
        // the shift also folds in the polynomial.
        crc ^= uint16_t(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}
