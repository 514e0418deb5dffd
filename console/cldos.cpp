#include "console/cldos.hpp"

#include "platform/machine/program_io.hpp"

namespace {
void put_char(char c) {
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_dl(uint8_t(c));
    pcsim::intr(0x21, r);
}
}  // namespace

void cl_dos_print_line(const char* text) {
    for (const char* p = text; *p; ++p) put_char(*p);
    put_char('\r');
    put_char('\n');
}

void cl_dos_exit(uint8_t code) {
    pcsim::Regs r;
    r.set_ah(0x4C);
    r.set_al(code);
    pcsim::intr(0x21, r);
    // DOS does not return from 4Ch; without DOS the platform ends the program the same way.
    pcsim::machine().terminate(pcsim::TermType::normal, code);
}
