/*
 * Draws the mouse pointer by changing one character cell in video memory, and puts the cell back
 * when the pointer goes. Drawing saves the cell's address, its old content and the inverted
 * content in the mouse state, and erasing relies on these. A move therefore has to erase before it
 * draws.
 */
#include "platform/mouse/mouse_pointer.hpp"

#include "platform/machine/machine.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/mouse/mouse_state.hpp"

namespace pcsim {

namespace {

constexpr uint32_t kBdaMode = 0x449, kBdaCols = 0x44A, kBdaPageStart = 0x44E;
constexpr uint16_t kScreenMask = 0x77FF, kCursorMask = 0x7700;

bool text_mode(uint8_t mode) {
    return mode <= 3 || mode == 7;
}

}  // namespace

void pointer_erase(Machine& m) {
    MouseState& s = mouse_state(m);
    if (!s.drawn) return;
    // A cell the program has written since keeps what it wrote.
    if (m.mem().read16(s.drawn_at) == s.drawn_cell) m.mem().write16(s.drawn_at, s.drawn_saved);
    s.drawn = 0;
}

void pointer_draw(Machine& m) {
    MouseState& s = mouse_state(m);
    // Drawing twice would save the inverted cell as the original, and the true content would be
    // lost.
    if (s.drawn || s.hide < 0) return;
    uint8_t mode = m.mem().read8(kBdaMode);
    if (!text_mode(mode)) return;
    uint16_t cols = m.mem().read16(kBdaCols);
    uint32_t base = (mode == 7 ? 0xB0000u : 0xB8000u) + m.mem().read16(kBdaPageStart);
    // Two bytes a cell: y = 16 and x = 40 in 80 columns give (2 * 80 + 5) * 2 = 330 bytes past the
    // page's start.
    uint32_t at = base + (uint32_t(s.y / 8) * cols + uint32_t(s.x / 8)) * 2;
    uint16_t cell = m.mem().read16(at);
    s.drawn_at = at;
    s.drawn_saved = cell;
    // For example 1F41h & 77FFh is 1741h, and with 7700h flipped it becomes 6041h; the character
    // byte 41h is untouched.
    s.drawn_cell = uint16_t((cell & kScreenMask) ^ kCursorMask);
    m.mem().write16(at, s.drawn_cell);
    s.drawn = 1;
}

void pointer_update(Machine& m) {
    pointer_erase(m);
    pointer_draw(m);
}

}  // namespace pcsim
