// pcsim cib: the console interface board's front panel.

#include "platform/devices/serial_ports.hpp"
#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Looks up the machine's serial ports, because the console board belongs to that device, and
// prints the text that console_board_panel makes from the machine. Help and the operand check come
// before a machine is opened.
constexpr OptionSpec kOptions[] = {{"machine", true}};

int run_cib(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kCibVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("pcsim cib takes no operands");
    auto session = look_at_machine(machine_option(a, inv));
    SerialPorts* ports = session->machine().find_device<SerialPorts>();
    // There are two ways to have no board: the machine has no SerialPorts device, or it has one
    // without a console board. The null test must stand first, since the second test goes through
    // the pointer. Both end in the same message and failure status.
    if (!ports || !ports->console_board()) {
        inv.err << "pcsim cib: the machine has no console board ([console_board] in its profile)\n";
        return kExitFailure;
    }
    inv.out << console_board_panel(session->machine());
    return kExitOk;
}

}  // namespace

const Verb kCibVerb{"cib", "show the console board's front panel",
                    R"(Usage: pcsim cib

Prints the console interface board's front panel, one item a line: the LCD's 24 visible
characters, the keyboard, system and network password LEDs and the battery-low LED, the
volume (0-7), test mode and the UPS reading (0-255).

Options:
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened, or it has no console board
  2  a usage error
)",
                    run_cib};

}  // namespace pcsim::tool
