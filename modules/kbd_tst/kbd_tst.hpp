#pragma once
// KBD_TST.EXE: the keyboard module. Its message table and key layout.

#include <cstdint>

#include "console/clmsg.hpp"

inline constexpr int kKbdMsgCount = 32;
extern const lng_msg kbd_lng_msg[];

// One key of the on-screen keyboard: its key-position number, its place in the picture and its make
// code in the translated set (prefixes included, the rest 00h).
struct [[gnu::packed]] kbd_key {
    uint16_t number;
    uint16_t row, column;
    uint8_t scan[6];
};
static_assert(sizeof(kbd_key) == 12);

inline constexpr int kKbdKeyCount = 103;
extern const kbd_key kbd_layout[kKbdKeyCount];
extern const kbd_key kbd_pause_key;
