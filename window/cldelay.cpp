/*
 * Waits through BIOS interrupt 15h, which takes microseconds split over CX and DX: 1000 ms is
 * F4240h, so CX gets 000Fh and DX 4240h.
 */
#include "platform/machine/program_io.hpp"
#include "window/clcons.hpp"

void cl_delay(uint16_t milliseconds) {
    // Widened before multiplying; even 65535 ms, or 65,535,000 microseconds, fits in 32 bits.
    uint32_t micros = uint32_t(milliseconds) * 1000u;
    pcsim::Regs r;
    r.set_ah(0x86);
    r.set_cx(uint16_t(micros >> 16));
    r.set_dx(uint16_t(micros));
    pcsim::intr(0x15, r);
}
