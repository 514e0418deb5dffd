/*
 * Converts a segment and offset pair to and from one 32-bit word, and steps it within its segment.
 */
#pragma once
// A real-mode far pointer: segment and offset; linear address seg*16+off.

#include <cstdint>

namespace pcsim {

struct FarPtr {
    uint16_t seg = 0;
    uint16_t off = 0;

    constexpr uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
    constexpr uint32_t packed() const { return (uint32_t(seg) << 16) | off; }
    static constexpr FarPtr from_packed(uint32_t v) { return {uint16_t(v >> 16), uint16_t(v)}; }
    // The offset wraps with no carry into the segment: 1234:FFFF plus 1 is 1234:0000.
    constexpr FarPtr operator+(uint16_t d) const { return {seg, uint16_t(off + d)}; }
    constexpr bool is_null() const { return seg == 0 && off == 0; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

}  // namespace pcsim
