// pcsim trace: the machine's trace ring, oldest entry first.

#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/number.hpp"
#include "tools/pcsim/trace_format.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

constexpr OptionSpec kOptions[] = {{"machine", true}, {"last", true}};

int run_trace(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kTraceVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("unexpected operand '" + a.operands[0] + "'");
    std::optional<uint32_t> last;
    if (auto text = a.value("last")) {
        last = parse_number(*text, kTraceCapacity);
        if (!last) throw UsageError("bad count '" + *text + "'");
    }
    auto session = open_named_machine(machine_option(a, inv), std::nullopt, true);
    const Trace& trace = session->machine().trace();
    uint64_t total = trace.total();
    uint64_t from = last && *last < total ? total - *last : 0;
    for (const TraceEntry& e : trace.since(from)) inv.out << format_trace_entry(e) << '\n';
    return kExitOk;
}

}  // namespace

const Verb kTraceVerb{"trace", "show the trace of port accesses, interrupts, tones and media events",
                      R"(Usage: pcsim trace [--last N]

Prints the machine's trace ring (the last 16384 events at most), oldest first, one event a line:

  <seconds>.<nanoseconds> <kind> <port> <value>

kind is in, out (port accesses), int (software interrupt: port is the vector, value AX), irq
(port is the line), tone (value in Hz, 0 is silence), media (port is the drive), note or
status. Ports and values are hexadecimal, tones decimal.

Options:
  --last N        only the last N events
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened
  2  a usage error
)",
                      run_trace};

}  // namespace pcsim::tool
