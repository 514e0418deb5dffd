// pcsim trace: the machine's trace ring, oldest entry first.

#include <algorithm>
#include <set>

#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/number.hpp"
#include "tools/pcsim/trace_format.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Prints the entries of a machine's trace, filtered by kind and cut to the last few. run_trace
// checks --last and --kind before it looks at the machine, then copies the entries, drops unwanted
// kinds and prints from a computed start. Filtering comes before cutting, so --last counts only
// entries of the kinds asked for.
constexpr OptionSpec kOptions[] = {{"machine", true}, {"last", true}, {"kind", true}};

// --kind K (repeatable, or K1,K2): the kinds to show; empty for all.
std::set<uint8_t> kinds_asked(const ParsedArgs& a) {
    std::set<uint8_t> kinds;
    // Walks the whole option list, because --kind may come several times and each occurrence
    // counts. A kind named twice is stored once.
    for (const auto& [name, value] : a.options) {
        if (name != "kind") continue;
        size_t from = 0;
        for (;;) {
            size_t comma = value.find(',', from);
            // For "in,out" the first pass finds the comma at 2 and takes "in"; the second starts
            // at 3, finds no comma, takes "out" and ends the loop.
            std::string one =
                value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            std::optional<TraceKind> k = trace_kind_named(one);
            if (!k) throw UsageError("unknown kind '" + one + "' (kinds: " + trace_kind_names() + ")");
            kinds.insert(uint8_t(*k));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    return kinds;
}

int run_trace(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kTraceVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("unexpected operand '" + a.operands[0] + "'");
    std::optional<uint32_t> last;
    if (auto text = a.value("last")) {
        // The ring's capacity is the upper limit, as no larger count could show more. No value
        // back means a usage error.
        last = parse_number(*text, kTraceCapacity);
        if (!last) throw UsageError("bad count '" + *text + "'");
    }
    const std::set<uint8_t> kinds = kinds_asked(a);
    auto session = look_at_machine(machine_option(a, inv));
    const Trace& trace = session->machine().trace();
    // This vector is a separate copy, so erasing from it leaves the machine's ring as it was.
    std::vector<TraceEntry> events = trace.since(0);
    if (!kinds.empty()) {
        std::erase_if(events, [&](const TraceEntry& e) { return !kinds.count(e.kind); });
    }
    // With 10 entries left and --last 3, printing starts at index 7. Without --last, or when it
    // asks for as many as there are or more, it starts at 0; the comparison keeps the subtraction
    // from wrapping below zero.
    size_t from = last && *last < events.size() ? events.size() - *last : 0;
    for (size_t i = from; i < events.size(); ++i) inv.out << format_trace_entry(events[i], &trace) << '\n';
    return kExitOk;
}

}  // namespace

// The ring size and the kind names are spelled out by hand in this text, while run_trace uses
// kTraceCapacity and trace_kind_names(), so they have to be changed together.
const Verb kTraceVerb{"trace", "show the trace: ports, interrupts, tones, media, programs, files",
                      R"(Usage: pcsim trace [--kind K] [--last N]

Prints the machine's trace ring (the last 262144 events at most), oldest first, one event a line:

  <seconds>.<nanoseconds> <kind> <port> <value>

kind is in, out (port accesses), int (software interrupt: port is the vector, value AX), irq
(port is the line), tone (value in Hz, 0 is silence), media (port is the drive), note or
status. Ports and values are hexadecimal, tones decimal. Program starts and ends and DOS's file
operations are told in words:

  <time> start <path> "<command tail>"
  <time> end <name> exit <code> <how>
  <time> file open|create|create-new|delete|rename <name>[ -> <new name>] ok|error <code>

how is normal, ctrl-c, critical (Abort at a critical error), resident, abnormal (crashed or
killed), no-key (waited for a key the key script does not have) or reset; the file's name is the
one the program gave, the error DOS's code in hexadecimal.

Options:
  --kind K        only events of kind K: in, out, int, irq, tone, media, note, status, start,
                  end or file; several as K1,K2 or with --kind again
  --last N        only the last N events (of those kinds)
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  there is no such machine, or it could not be opened
  2  a usage error
)",
                      run_trace};

}  // namespace pcsim::tool
