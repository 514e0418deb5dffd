/*
 * Polls a condition against the machine's clock, idling between looks.
 */
#include "platform/bios/port_wait.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim {

bool wait_for_port(Machine& m, uint8_t seconds, const std::function<bool()>& ready) {
    // The clock counts nanoseconds, hence the 64-bit product.
    const uint64_t deadline = m.now() + uint64_t(seconds) * 1000000000ull;
    for (;;) {
        if (ready()) return true;
        if (m.now() >= deadline) return false;
        m.idle();
    }
}

}  // namespace pcsim
