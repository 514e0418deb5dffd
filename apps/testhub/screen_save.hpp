#pragma once
// The whole 80x25 text screen with its cursor, copied out and back (B000h in mode 7, else B800h).

#include <cstddef>
#include <cstdint>

inline constexpr int kSavedCells = 80 * 25;

struct [[gnu::packed]] saved_screen {
    uint16_t cells[kSavedCells];  // character and attribute words, row by row
    uint8_t cursor_row;
    uint8_t cursor_col;
    uint8_t cursor_start;
    uint8_t cursor_end;
};
static_assert(sizeof(saved_screen) == 4004);
static_assert(offsetof(saved_screen, cursor_row) == 4000);
static_assert(offsetof(saved_screen, cursor_col) == 4001);
static_assert(offsetof(saved_screen, cursor_start) == 4002);
static_assert(offsetof(saved_screen, cursor_end) == 4003);

void screen_save(saved_screen* buffer);
// The segment follows the video mode at the time of the call: set a text mode first.
void screen_restore(const saved_screen* buffer);
