#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/devices/byte_ring.hpp"

namespace pcsim {

enum class KbcSource : uint8_t { none = 0, keyboard = 1, controller = 2, aux = 3 };

// The keyboard on the controller's keyboard port.
struct [[gnu::packed]] Ps2KeyboardState {
    uint8_t scanning;   // F4h enable / F5h disable
    uint8_t awaiting;   // a command whose parameter byte comes next (EDh, F0h, F3h), 0 none
    uint8_t leds;       // EDh: bit 0 scroll, 1 num, 2 caps lock
    uint8_t typematic;  // F3h: bits 6-5 delay, 4-0 rate
    uint8_t scan_set;   // F0h
    uint8_t last_sent;  // for FEh (resend)
    uint8_t reserved[2];
    ByteRing<16> replies;  // answers to commands, sent ahead of keys
    ByteRing<256> keys;    // scan bytes typed, waiting to be sent
};
static_assert(sizeof(Ps2KeyboardState) == 8 + 20 + 260);

struct [[gnu::packed]] KbcState {
    uint8_t ram[32];           // controller RAM; byte 0 is the command byte
    uint8_t output;            // output buffer (read again when empty: the last byte)
    uint8_t source;            // KbcSource of the byte in the output buffer, none when empty
    uint8_t awaiting;          // controller command whose data byte comes next at 60h, 0 none
    uint8_t last_was_command;  // status bit 3: the last write went to 64h
    uint8_t system_flag;       // status bit 2
    uint8_t output_port;       // D0h/D1h: bit 0 reset (0 resets), bit 1 A20
    uint8_t irq1, irq12;       // line levels
    ByteRing<8> replies;       // controller answers waiting for the output buffer
    uint8_t reserved[4];
    uint64_t refill_at_ns;  // after a read of 60h: when the next waiting byte enters the buffer, 0 none
    Ps2KeyboardState keyboard;
};
static_assert(offsetof(KbcState, replies) == 40);
static_assert(offsetof(KbcState, refill_at_ns) == 56);
static_assert(sizeof(KbcState) == 40 + 12 + 4 + 8 + sizeof(Ps2KeyboardState));

}  // namespace pcsim
