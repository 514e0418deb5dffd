// Ctrl-C and Ctrl-Break. The keyboard BIOS calls INT 1Bh on Ctrl-Break; DOS's handler only marks
// the break pending. The calls that check (character I/O always; every call while BREAK is on)
// act on a pending break or on a Ctrl-C waiting in the keyboard buffer: "^C" is echoed, the type-
// ahead is dropped and the running program's INT 23h is called. A handler that returns with carry
// clear resumes the call; carry set (DOS's default handler) ends the program with termination
// type 1; a handler may also end the program itself.
#pragma once

#include <cstdint>

#include "platform/machine/regs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

bool break_checking(Machine& m);
void set_break_checking(Machine& m, bool on);

// Acts on a pending break or a Ctrl-C at the head of the keyboard buffer.
void check_break(Machine& m);
// The ^C processing itself.
void raise_ctrl_c(Machine& m);

void int1b_handler(Machine& m, Regs& r);
void int23_default(Machine& m, Regs& r);

}  // namespace pcsim::dos
