// pcsim eisa: the EISA configuration memory's contents.

#include <cstdio>

#include "platform/devices/eisa_config.hpp"
#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Finds the machine's EISA configuration memory and prints it as hex, slot by slot and function by
// function. The dump takes its bounds from the store: function_count limits each slot, so an empty
// slot adds no line. The store is reached through a const pointer and its blocks are const views,
// so the walk has no way to write through them.
constexpr OptionSpec kOptions[] = {{"machine", true}};

void dump(const EisaConfig& store, std::ostream& out) {
    // Shared by all the pieces; the longest is the slot line, 21 characters with a two-digit
    // function number.
    char buf[32];
    std::snprintf(buf, sizeof buf, "last clear %04Xh\n", store.last_clear());
    out << buf;
    for (int slot = 0; slot < eisa_config::kSlots; ++slot) {
        for (int f = 0; f < store.function_count(slot); ++f) {
            std::snprintf(buf, sizeof buf, "slot %02Xh function %d\n", slot, f);
            out << buf;
            ConstEisaBlock b = store.block(slot, f);
            // The inner loop does not test against the block's size, so that size must be a
            // multiple of 16: 320 bytes give 20 rows.
            for (size_t row = 0; row < b.size(); row += 16) {
                for (size_t i = 0; i < 16; ++i) {
                    // The first byte of a row goes without the leading space, so rows neither
                    // start nor end with one.
                    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[row + i]);
                    out << buf;
                }
                out << '\n';
            }
        }
    }
}

int run_eisa(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kEisaVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("pcsim eisa takes no operands");
    auto session = look_at_machine(machine_option(a, inv));
    const EisaConfig* store = session->machine().find_device<EisaConfig>();
    // Tested before dump, which takes a reference and so needs a store that exists.
    if (!store) {
        inv.err << "pcsim eisa: the machine has no EISA configuration memory (machine.eisa = false)\n";
        return kExitFailure;
    }
    dump(*store, inv.out);
    return kExitOk;
}

}  // namespace

const Verb kEisaVerb{"eisa", "show the EISA configuration memory",
                     R"(Usage: pcsim eisa

Prints the EISA configuration memory: the word of the last clear, then for each function
block of each filled slot a line "slot NNh function N" and the block's 320 bytes in hex,
16 to a line.

Options:
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened, or it has no EISA configuration memory
  2  a usage error
)",
                     run_eisa};

}  // namespace pcsim::tool
