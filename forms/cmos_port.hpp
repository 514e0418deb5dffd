#pragma once
// The access sequence shared by read_cmos and write_cmos.

#include <cstdint>

#include "platform/machine/program_io.hpp"

namespace forms::cmos_port {

inline constexpr uint16_t kIndex = 0x70;
inline constexpr uint16_t kData = 0x71;
inline constexpr uint8_t kNmiMask = 0x80;
inline constexpr uint8_t kStatusD = 0x0D;

// The settling delay after a CMOS port access: a write to a port nothing decodes, which costs one
// bus cycle as on the real machine.
inline constexpr uint16_t kDelayPort = 0xED;
inline void io_delay() {
    pcsim::outb(kDelayPort, 0);
}

inline void out(uint16_t port, uint8_t v) {
    pcsim::outb(port, v);
    io_delay();
}

inline uint8_t in(uint16_t port) {
    const uint8_t v = pcsim::inb(port);
    io_delay();
    return v;
}

// Masks NMI (register 0Dh with the mask bit), then disables interrupts; returns the caller's flags.
inline uint32_t open() {
    const uint32_t flags = pcsim::pushf();
    out(kIndex, kStatusD | kNmiMask);
    in(kData);
    pcsim::cli();
    return flags;
}

// Selects register 0Dh without the mask bit and puts the caller's interrupt flag back.
inline void close(uint32_t flags) {
    out(kIndex, kStatusD);
    in(kData);
    pcsim::popf(flags);
}

}  // namespace forms::cmos_port
