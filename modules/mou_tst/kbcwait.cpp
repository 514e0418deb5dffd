/*
 * Waits on the keyboard controller by polling its status port in one bounded loop, which the
 * public functions call with different masks, so a controller that never gets ready gives 0
 * instead of a hang.
 */
#include "modules/mou_tst/kbcwait.hpp"

#include <cstdint>

#include "modules/kbd_tst/kbdrefwt.hpp"
#include "platform/machine/program_io.hpp"

namespace {

constexpr uint16_t kStatus = 0x64, kData = 0x60;
constexpr uint32_t kRounds = 65536;

// Reads the status until (status & mask) == want; false after `rounds` reads.
bool status_wait(uint8_t mask, uint8_t want, uint32_t rounds) {
    for (uint32_t i = 0; i < rounds; ++i) {
        if ((pcsim::inb(kStatus) & mask) == want) return true;
        pcsim::counted_poll_round();
    }
    return false;
}

}  // namespace

int kbc_wait_input_empty() {
    return status_wait(0x02, 0x00, kRounds);
}

int kbc_wait_output_full() {
    return status_wait(0x01, 0x01, kRounds);
}

int kbc_wait_aux_output() {
    return status_wait(0x21, 0x21, 10 * kRounds);
}

int kbc_flush_wait() {
    // Left in place, an old byte would pass for the next command's answer.
    if (pcsim::inb(kStatus) & 0x01) {
        (void)pcsim::inb(kData);
        kbd_refresh_wait(132);
    }
    return kbc_wait_input_empty();
}
