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
    // The key held down (typematic): its make, repeated, and the break that ends a timed hold.
    uint8_t held_make[4];
    uint8_t held_break[4];
    uint8_t held_make_len;   // 0: no key held
    uint8_t held_break_len;  // a timed hold's break, sent at hold_end_ns
    uint8_t reserved2[6];
    uint64_t next_repeat_ns;  // 0: no repeat due
    uint64_t hold_end_ns;     // 0: held until released
};
static_assert(offsetof(Ps2KeyboardState, held_make) == 288);
static_assert(sizeof(Ps2KeyboardState) == 288 + 16 + 16);

// The PS/2 mouse on the controller's auxiliary port.
struct [[gnu::packed]] Ps2MouseState {
    uint8_t awaiting;        // F3h or E8h, whose value byte comes next; 0 none
    uint8_t reporting;       // F4h on, F5h off
    uint8_t scaling21;       // E7h 2:1, E6h 1:1
    uint8_t resolution;      // E8h: 0-3 (1, 2, 4, 8 counts/mm)
    uint8_t rate;            // F3h: samples a second
    uint8_t buttons;         // bit 0 left, 1 right, 2 middle
    int16_t cell_x, cell_y;  // where cell moves (key script, terminal) last put the pointer, -1 none
    int32_t dx, dy;          // counts since the last packet, Y up positive
    ByteRing<16> replies;
};
static_assert(offsetof(Ps2MouseState, dx) == 10);
static_assert(sizeof(Ps2MouseState) == 18 + 20);

// The password and security commands (A4h-A6h). The password is the make codes to type, in order.
inline constexpr size_t kKbcPasswordMax = 16;
struct [[gnu::packed]] KbcSecurityState {
    uint8_t password[kKbcPasswordMax];
    uint8_t length;  // codes of the password; 0: none installed
    uint8_t reserved0;
    uint8_t load_length;  // codes received so far by the load
    uint8_t locked;       // security is on: keyboard bytes are matched, not sent
    uint8_t matched;      // codes of the password matched so far while locked
    uint8_t note;         // a byte of RAM 13h or 14h waiting to go to the host, 0 none
    uint8_t reserved[2];
    uint8_t load[kKbcPasswordMax];  // the codes of a load under way
};
static_assert(offsetof(KbcSecurityState, load) == kKbcPasswordMax + 8);
static_assert(sizeof(KbcSecurityState) == 2 * kKbcPasswordMax + 8);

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
    uint8_t maker_query;       // the maker's CFh came: 83h next asks for the aux port's plug
    uint8_t output_is_key;     // the output buffer holds a key's byte (no answer to a command)
    uint8_t reserved[2];
    uint64_t refill_at_ns;  // after a read of 60h: when the next waiting byte enters the buffer, 0 none
    Ps2KeyboardState keyboard;
    Ps2MouseState mouse;
    KbcSecurityState security;  // kept across a reset, lost at power-on
};
static_assert(offsetof(KbcState, replies) == 40);
static_assert(offsetof(KbcState, refill_at_ns) == 56);
static_assert(offsetof(KbcState, mouse) == 64 + sizeof(Ps2KeyboardState));
static_assert(offsetof(KbcState, security) == 64 + sizeof(Ps2KeyboardState) + sizeof(Ps2MouseState));
static_assert(sizeof(KbcState) ==
              40 + 12 + 4 + 8 + sizeof(Ps2KeyboardState) + sizeof(Ps2MouseState) + sizeof(KbcSecurityState));

}  // namespace pcsim
