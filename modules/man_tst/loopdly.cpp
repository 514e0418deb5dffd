/*
 * Spends count times 65535 steps of the counted loop; 2 asks for 131070.
 */
#include "modules/man_tst/manlib.hpp"
#include "platform/machine/program_io.hpp"

void loop_delay(uint16_t count) {
    pcsim::count_loop(uint64_t(count) * 65535u, pcsim::kCyclesLoopDelayStep);
}
