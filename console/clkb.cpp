#include "console/clkb.hpp"

#include "platform/machine/program_io.hpp"

namespace {
bool key_waiting() {
    pcsim::Regs r;
    r.set_ah(0x0B);
    pcsim::intr(0x21, r);
    return r.al() != 0;
}
}  // namespace

int cl_kb_read() {
    pcsim::Regs r;
    r.set_ah(0x07);
    pcsim::intr(0x21, r);
    return r.al();
}

void cl_kb_flush() {
    while (key_waiting()) cl_kb_read();
}

int cl_kb_wait() {
    cl_kb_flush();
    return cl_kb_read();
}
