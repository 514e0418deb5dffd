// pcsim cmos: read and write the 128 CMOS bytes through the real-time clock's ports.

#include <cstdio>

#include "platform/bios/cmos_ports.hpp"
#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/number.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Turns an action word and its operands into register reads or one write, going through
// cmos_port_read and cmos_port_write and not to stored bytes. Operands are counted and converted
// before the machine is opened, so a bad register or value ends the command before a machine is
// opened or made. A dump is a series of single register reads, so on a running clock its bytes are
// not one frozen picture.
constexpr OptionSpec kOptions[] = {{"machine", true}};

// The narrowing cast keeps the value whole as long as max is at most 255; the callers pass 127 for
// a register and 255 for a value. The text in what names the operand in the error.
uint8_t parse_byte(const std::string& text, uint32_t max, const char* what) {
    auto v = parse_number(text, max);
    if (!v) throw UsageError(std::string("bad ") + what + " '" + text + "'");
    return uint8_t(*v);
}

std::string hex_byte(uint8_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

void dump(Machine& m, std::ostream& out) {
    // Holds one piece at a time; the longest, such as "70:" or " FF", is three characters and the
    // terminator.
    char buf[8];
    // The inner loop reads 16 registers without a bound of its own, so kCmosBytes must be a
    // multiple of 16: 128 gives eight rows, 00 to 70.
    for (int row = 0; row < kCmosBytes; row += 16) {
        std::snprintf(buf, sizeof buf, "%02X:", row);
        out << buf;
        for (int i = 0; i < 16; ++i) {
            std::snprintf(buf, sizeof buf, " %02X", cmos_port_read(m, uint8_t(row + i)));
            out << buf;
        }
        out << '\n';
    }
}

int run_cmos(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kCmosVerb.usage;
        return kExitOk;
    }
    if (a.operands.empty()) throw UsageError("missing action: dump, get or set");
    const std::string& action = a.operands[0];
    // The count includes the action word itself, so "get REG" wants 2 and "set REG VALUE" wants 3;
    // 0 marks an unknown word. The two lines that convert operands rely on it too: a register is
    // there from 2 up, a value only at 3.
    size_t want = action == "dump" ? 1 : action == "get" ? 2 : action == "set" ? 3 : 0;
    if (want == 0) throw UsageError("unknown action '" + action + "'");
    if (a.operands.size() != want) throw UsageError("wrong number of operands for '" + action + "'");
    uint8_t reg = want >= 2 ? parse_byte(a.operands[1], kCmosBytes - 1, "register") : 0;
    uint8_t value = want == 3 ? parse_byte(a.operands[2], 0xFF, "value") : 0;

    // Reading never makes a machine; a write to the default machine makes it first, as a run does.
    auto session = action == "set" ? open_named_machine(machine_option(a, inv))
                                   : look_at_machine(machine_option(a, inv));
    Machine& m = session->machine();
    if (action == "dump") {
        dump(m, inv.out);
    } else if (action == "get") {
        inv.out << hex_byte(cmos_port_read(m, reg)) << '\n';
    } else {
        cmos_port_write(m, reg, value);
    }
    return kExitOk;
}

}  // namespace

const Verb kCmosVerb{"cmos", "show or change the CMOS bytes",
                     R"(Usage: pcsim cmos dump
       pcsim cmos get REG
       pcsim cmos set REG VALUE

Reads and writes the machine's 128 CMOS bytes through the real-time clock's ports 70h and
71h, as a program does: the clock registers answer as the running clock has them, and a
write to a clock register goes through the clock's own rules.

  dump            all 128 bytes, 16 a line, each line led by the first register's number
  get REG         one byte, printed as 0xNN
  set REG VALUE   writes one byte (the checksum is not recomputed)

REG (0 to 127) and VALUE (0 to 255) are hexadecimal when written as 0x22 or 22h, decimal
otherwise (34).

Options:
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened
  2  a usage error
)",
                     run_cmos};

}  // namespace pcsim::tool
