#pragma once
// Writes BEL to standard output through DOS (INT 21h AH=02h), where the console rings it.

#include "platform/machine/program_io.hpp"

namespace forms {

inline void write_bel_to_stdout() {
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_dl(0x07);
    pcsim::intr(0x21, r);
}

}  // namespace forms
