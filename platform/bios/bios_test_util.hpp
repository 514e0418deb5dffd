#pragma once
// Helpers of the BIOS tests: register set-up and cell access on a test machine.

#include <cstdint>

#include "platform/bios/bios_data_area.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::testing {

inline Regs call(Machine& m, uint8_t vec, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.set_ax(ax);
    r.set_bx(bx);
    r.set_cx(cx);
    r.set_dx(dx);
    m.intr(vec, r);
    return r;
}

inline uint16_t cell(Machine& m, int row, int col, uint32_t base = 0xB8000, int cols = 80) {
    return m.mem().read16(base + uint32_t((row * cols + col) * 2));
}

}  // namespace pcsim::testing
