#pragma once
#include <cstddef>
#include <cstdint>

namespace pcsim {

// The console interface board's firmware state: its LCD memory, LEDs, buttons, volume and UPS
// reading, the command being received and the replies on their way back.
struct [[gnu::packed]] ConsoleBoardState {
    uint8_t display[80];  // display RAM; 24 characters from `shift` are visible
    uint8_t cgram[64];    // character-generator RAM
    uint8_t saved_display[80];
    uint8_t address, target_cg, shift, display_on;
    uint8_t test_mode, leds, saved_leds, buttons;
    uint8_t volume, ups_reading, command, data_needed;
    uint8_t reply_count, reply_head, clicks, reserved0;
    uint8_t reply[8];
    uint64_t reply_at_ns;  // when the first waiting reply byte arrives; then one a character time
    uint8_t reserved[16];
};
static_assert(sizeof(ConsoleBoardState) == 272);
static_assert(offsetof(ConsoleBoardState, reply_at_ns) == 248);

}  // namespace pcsim
