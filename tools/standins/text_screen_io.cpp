/*
 * Draws text and reads keys through BIOS interrupts 10h and 16h, keeping no state between calls.
 */
#include "tools/standins/text_screen_io.hpp"

#include "platform/machine/program_io.hpp"

namespace pcsim::standins {

void clear_screen() {
    Regs r;
    r.set_ax(0x0003);  // the mode set clears the screen
    intr(0x10, r);
}

void write_at(int row, int col, const std::string& text, unsigned char attribute) {
    // Text past column 79 is dropped. Function 09h does not move the cursor, so each character is
    // placed first.
    for (size_t i = 0; i < text.size() && col + int(i) < 80; ++i) {
        Regs pos;
        pos.set_ah(0x02);
        pos.set_bh(0);
        pos.set_dx(uint16_t(row << 8 | (col + int(i))));
        intr(0x10, pos);
        Regs ch;
        ch.set_ah(0x09);
        ch.set_al(uint8_t(text[i]));
        ch.set_bx(attribute);
        ch.set_cx(1);
        intr(0x10, ch);
    }
}

Key read_key() {
    Regs r;
    r.set_ah(0x00);
    intr(0x16, r);
    if (r.al() == 0x0D) return Key::enter;
    // Keys without a character give AL 0 or E0h, and the scan code in AH tells them apart.
    if (r.al() != 0 && r.al() != 0xE0) return Key::other;
    switch (r.ah()) {
        case 0x48:
            return Key::up;
        case 0x50:
            return Key::down;
        case 0x4B:
            return Key::left;
        case 0x4D:
            return Key::right;
        default:
            return Key::other;
    }
}

}  // namespace pcsim::standins
