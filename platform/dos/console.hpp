// The console: CON output through the BIOS teletype (INT 10h AH=0Eh) with DOS's tab stops, and
// input through the keyboard BIOS (INT 16h), with the scan byte of an extended key held for the
// next read (an extended key reads as 00h, then its scan code).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// One byte to the screen, cooked: a tab becomes blanks to the next multiple of 8 columns.
void con_out(Machine& m, uint8_t c);
void console_write_raw(Machine& m, std::string_view text);
// Bytes a program wrote to standard output while that is the console: copied to the host's
// standard output too when the run asks for it (a headless pcsim run).
void echo_stdout(Machine& m, std::string_view bytes);

// A key word from the keyboard BIOS: waits (AH=00h); peek without taking it (AH=01h).
uint16_t bios_read_key(Machine& m);
bool bios_peek_key(Machine& m, uint16_t& key);
// Waits for a key and drops it.
void console_wait_key(Machine& m);

// One byte of console input: a held scan byte first, else a key (an extended key gives 00h and
// holds its scan code). With `check_break`, Ctrl-C and a pending Ctrl-Break raise INT 23h.
uint8_t con_read_byte(Machine& m, bool check_break);
// Whether input waits (a held byte counts), without taking it.
bool con_input_ready(Machine& m);
// Drops what waits: the keyboard buffer and a held scan byte.
void con_flush_input(Machine& m);
// Buffered line input with echo and backspace, as function 0Ah: at most `max` bytes before the
// Enter (CR), further keys beep. The result holds no CR.
std::string con_read_line(Machine& m, uint8_t max);

}  // namespace pcsim::dos
