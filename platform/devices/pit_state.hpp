#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

// One 8254 counter. Counting is not stepped: the count and output are computed from the tick at which
// the current segment of counting began (`start_tick`, elapsed 0) whenever they are looked at.
struct [[gnu::packed]] PitChannelState {
    uint8_t control;         // bits 5-0 of the last control word (RW, mode, BCD), for the status byte
    uint8_t mode;            // 0-5
    uint8_t gate;            // GATE input level
    uint8_t loaded;          // a count was written since the control word
    uint8_t triggered;       // modes 1 and 5: a gate rising edge started the count
    uint8_t paused;          // counting held (gate low); `held` keeps the elapsed ticks
    uint8_t write_msb_next;  // LSB then MSB: the LSB was written, the MSB is awaited
    uint8_t read_msb_next;   // LSB then MSB: the next read returns the MSB
    uint8_t latch_bytes;     // bytes of the latched count still to be read (0-2)
    uint8_t status_latched;  // a status byte waits to be read (read before the count)
    uint8_t status;          // the latched status byte
    uint8_t pending_low;     // mode 3: the pending count starts in the low half
    uint16_t latched;        // the latched count
    uint16_t written;        // count register as written (BCD digits in BCD mode)
    uint32_t count;          // the count in effect: 1-65536 (binary) or 1-10000 (BCD)
    uint32_t pending_count;  // modes 2 and 3: a count that takes over at pending_tick (0 none)
    int64_t pending_tick;    // tick at which pending_count takes over
    int64_t start_tick;      // tick at which the elapsed count is 0
    int64_t held;            // elapsed ticks while paused
    uint64_t edges_base;     // rising edges of OUT counted before the current segment
};
static_assert(sizeof(PitChannelState) == 56);
static_assert(offsetof(PitChannelState, count) == 16);
static_assert(offsetof(PitChannelState, start_tick) == 32);

struct [[gnu::packed]] PitState {
    PitChannelState ch[3];
    uint64_t irq0_next_ns;  // machine time of the next IRQ 0 edge not yet delivered (max: none)
    int64_t irq0_next_tick;
    uint8_t speaker_data;  // port 61h bit 1
    uint8_t reserved[3];
    uint32_t tone_hz;  // frequency last written to the tone log (0: silent)
};
static_assert(sizeof(PitState) == 3 * 56 + 24);

}  // namespace pcsim
