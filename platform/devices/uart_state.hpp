#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

// One 8250/16450/16550A: its registers, both FIFOs (one byte deep without the 16550A's FIFO), the
// shift register's character in flight, and what its peripheral keeps.
struct [[gnu::packed]] UartState {
    uint8_t ier, lcr, mcr, fcr, scr, lsr_errors, msr_inputs, msr_deltas;
    uint16_t divisor;
    uint8_t rx_head, rx_count;
    uint8_t rx[16];
    uint8_t rx_flags[16];  // the line-status error bits that came with each byte
    uint8_t tx_head, tx_count;
    uint8_t tx[16];
    uint8_t tsr_busy, tsr, thre_pending, peripheral_flags;
    uint64_t tsr_done_ns;  // when the character in the shift register has left
    uint64_t last_rx_ns;   // the receiver's last character or read, for the FIFO's time-out
    uint8_t reserved[14];
};
static_assert(sizeof(UartState) == 96);
static_assert(offsetof(UartState, tsr_done_ns) == 66);

}  // namespace pcsim
