#pragma once
// The mouse driver's state, in the state file's mouse area: the pointer in virtual pixels (a text
// cell is 8 x 8), its ranges, the hide counter, the event subroutine and the events waiting to be
// handed to it.

#include <cstddef>
#include <cstdint>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

inline constexpr int kMousePending = 16;

struct [[gnu::packed]] MouseEventRecord {
    uint16_t conditions;  // mouse_event bits
    uint16_t buttons;     // button state after the event
    int16_t x, y;
};
static_assert(sizeof(MouseEventRecord) == 8);

struct [[gnu::packed]] MouseState {
    uint8_t present;     // the profile has a mouse
    uint8_t delivering;  // the event subroutine is running
    uint16_t buttons;    // bit 0 left, bit 1 right, bit 2 middle
    int16_t x, y;
    int16_t min_x, max_x, min_y, max_y;
    int16_t hide;  // 0 shown, below 0 hidden
    uint16_t event_mask;
    uint16_t handler_off, handler_seg;
    uint16_t press_count[3], release_count[3];
    int16_t press_x[3], press_y[3], release_x[3], release_y[3];
    // The text pointer drawn on the screen: the cell's address and what it held.
    uint8_t drawn;
    uint8_t reserved0;
    uint32_t drawn_at;
    uint16_t drawn_saved;  // the cell before the pointer
    uint16_t drawn_cell;   // the cell as the pointer left it
    uint16_t pending_head, pending_tail;
    MouseEventRecord pending[kMousePending];
    uint8_t reserved[32];
};
static_assert(offsetof(MouseState, event_mask) == 18);
static_assert(offsetof(MouseState, drawn) == 60);
static_assert(offsetof(MouseState, pending) == 74);
static_assert(sizeof(MouseState) == 74 + 8 * kMousePending + 32);
static_assert(sizeof(MouseState) <= kMouseAreaSize);

}  // namespace pcsim
