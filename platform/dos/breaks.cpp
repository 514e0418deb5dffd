#include "platform/dos/breaks.hpp"

#include "platform/dos/console.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

constexpr uint32_t kBda = 0x400;

// A Ctrl-C at the head of the BIOS keyboard buffer, taken out when found. The buffer is read
// directly, not through INT 16h, so that the check is no keyboard poll.
bool take_ctrl_c_key(Machine& m) {
    Memory& mem = m.mem();
    uint16_t head = mem.read16(kBda + 0x1A);
    uint16_t tail = mem.read16(kBda + 0x1C);
    if (head == tail) return false;
    if (mem.read8(kBda + head) != 0x03) return false;
    uint16_t start = mem.read16(kBda + 0x80);
    uint16_t end = mem.read16(kBda + 0x82);
    if (start == 0 || end <= start) {
        start = 0x1E;
        end = 0x3E;
    }
    head = uint16_t(head + 2);
    if (head >= end) head = start;
    mem.write16(kBda + 0x1A, head);
    return true;
}

void drop_type_ahead(Machine& m) {
    Memory& mem = m.mem();
    mem.write16(kBda + 0x1A, mem.read16(kBda + 0x1C));
    ConsoleState& con = dos_state(m).con;
    con.held = 0;
    con.line_length = 0;
    con.line_position = 0;
}

}  // namespace

bool break_checking(Machine& m) {
    return dos_state(m).break_on != 0;
}

void set_break_checking(Machine& m, bool on) {
    dos_state(m).break_on = on ? 1 : 0;
}

void check_break(Machine& m) {
    DosState& s = dos_state(m);
    if (s.break_pending || take_ctrl_c_key(m)) raise_ctrl_c(m);
}

void raise_ctrl_c(Machine& m) {
    DosState& s = dos_state(m);
    s.break_pending = 0;
    drop_type_ahead(m);
    console_write_raw(m, "^C\r\n");
    // A handler that a parent left on INT 23h cannot run in this program; what it would do there is
    // end it, so the program ends as by a Ctrl-C.
    if (m.foreign_handler(m.vector(0x23))) m.terminate(TermType::ctrl_c, 0);
    Regs r;
    r.set_cf(false);
    m.intr(0x23, r);
    if (r.cf()) m.terminate(TermType::ctrl_c, 0);
    ++kernel(m).breaks_resumed;
}

void int1b_handler(Machine& m, Regs&) {
    dos_state(m).break_pending = 1;
}

void int23_default(Machine&, Regs& r) {
    r.set_cf(true);
}

}  // namespace pcsim::dos
