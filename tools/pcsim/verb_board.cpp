// pcsim board: the maker's system-board registers, the map entries changed since power-on and the
// configuration EEPROM.

#include "platform/devices/sysboard.hpp"
#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Opens the machine through look_at_machine and prints the text that system_board_report makes for
// it. That one string is also the test for the board: an empty report means there is none, so it
// is built in full before anything goes to inv.out. Help is answered first, then stray operands
// are refused.
constexpr OptionSpec kOptions[] = {{"machine", true}};

int run_board(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kBoardVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("pcsim board takes no operands");
    // Comes after the usage checks, so a bad command line ends as a usage error whatever state the
    // machine is in, and help needs no machine.
    auto session = look_at_machine(machine_option(a, inv));
    std::string report = system_board_report(session->machine());
    if (report.empty()) {
        inv.err
            << "pcsim board: the machine has no system board of the maker ([system_board] in its profile)\n";
        return kExitFailure;
    }
    inv.out << report;
    return kExitOk;
}

}  // namespace

const Verb kBoardVerb{"board", "show the system board's registers, changed map entries and EEPROM",
                      R"(Usage: pcsim board

Prints the maker's system board: C00h-C06h one a line ("C00h 01"; FF where nothing answers),
then "map N XX" for each map entry (decimal N, 0-8191) that differs from its power-on value,
then the configuration EEPROM, one page of 32 bytes a line ("page NN: XX XX ...").

Options:
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened, or it has no system board of the maker
  2  a usage error
)",
                      run_board};

}  // namespace pcsim::tool
