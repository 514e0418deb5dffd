// pcsim kbc: what the keyboard controller holds (whether a password is installed and security on).

#include "platform/devices/kbc8042.hpp"
#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Prints two flags of a machine's keyboard controller, one line each. run_kbc settles a help
// request and stray operands before it looks at the machine, so neither needs a machine that
// opens.
constexpr OptionSpec kOptions[] = {{"machine", true}};

int run_kbc(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kKbcVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("pcsim kbc takes no operands");
    auto session = look_at_machine(machine_option(a, inv));
    // Null means the machine has no such device. The pointer leads into the machine that session
    // holds, so session has to stay in scope until both lines are printed.
    const Kbc8042* kbc = session->machine().find_device<Kbc8042>();
    if (!kbc) {
        inv.err << "pcsim kbc: the machine has no keyboard controller\n";
        return kExitFailure;
    }
    inv.out << (kbc->password_installed() ? "password installed\n" : "no password\n");
    inv.out << (kbc->security_on() ? "security on\n" : "security off\n");
    return kExitOk;
}

}  // namespace

// A const at namespace scope is local to its source file by default. The extern declaration in
// verbs.hpp makes this one visible elsewhere, and lets run_kbc name it above.
const Verb kKbcVerb{"kbc", "show the keyboard controller's password state",
                    R"(Usage: pcsim kbc

Prints two lines: "password installed" or "no password", then "security on" (the keyboard is
locked until the password is typed) or "security off". The password itself is never shown.

Options:
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened
  2  a usage error
)",
                    run_kbc};

}  // namespace pcsim::tool
