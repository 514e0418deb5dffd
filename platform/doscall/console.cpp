/*
 * Reads and writes standard input and output one byte per INT 21h call; put_text repeats put_char,
 * so a '$' prints like any character.
 */
#include "platform/doscall/console.hpp"

#include "platform/doscall/call.hpp"

namespace pcsim::doscall {

void put_char(char c) {
    Regs r;
    r.set_ah(0x02);
    r.set_dl(uint8_t(c));
    dos(r);
}

void put_text(std::string_view text) {
    for (char c : text) put_char(c);
}

uint8_t read_char_raw() {
    return dos_ax(0x0700).al();
}

uint8_t read_char() {
    return dos_ax(0x0800).al();
}

bool input_waiting() {
    return dos_ax(0x0B00).al() != 0;
}

}  // namespace pcsim::doscall
