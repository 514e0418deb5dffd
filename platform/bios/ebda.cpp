/*
 * Works out the area's address from the stub pool at each call, and clears the area before writing
 * its size byte.
 */
#include "platform/bios/ebda.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim {

uint32_t ebda_base(const Machine& m) {
    return m.stub_pool_base() - kEbdaBytes;
}

void init_ebda(Machine& m) {
    uint32_t base = ebda_base(m);
    for (uint32_t i = 0; i < kEbdaBytes; ++i) m.mem().write8(base + i, 0);
    m.mem().write8(base + kEbdaSizeKb, uint8_t(kEbdaBytes / 1024));
}

}  // namespace pcsim
