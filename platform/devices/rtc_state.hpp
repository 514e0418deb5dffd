#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

struct [[gnu::packed]] RtcState {
    uint8_t cmos[128];    // registers 00h-7Fh; 0Ah bit 7, 0Ch and 0Dh are computed when read
    uint8_t index;        // last value written to port 70h: bits 6-0 the register, bit 7 the NMI mask
    uint8_t initialised;  // contents set once for the machine's life (a reset keeps them)
    uint8_t irq_line;     // IRQ 8 asserted (register C bit 7)
    uint8_t reserved[5];
    uint64_t next_update_ns;     // machine time of the next once-a-second update (max: divider held)
    uint64_t divider_origin_ns;  // machine time at which the divider chain last started
    uint64_t periodic_seen;      // periodic-rate ticks since the origin, as far as looked at
};
static_assert(sizeof(RtcState) == 160);
static_assert(offsetof(RtcState, next_update_ns) == 136);

}  // namespace pcsim
