#pragma once
// One trace entry as one line of text:
//
//   <seconds>.<nanoseconds> <kind> <port> <value>
//
// for in, out, int, irq, tone, media, note and status: port is four hex digits (the vector for
// int, the line for irq, the drive for media); value is hex, as many digits as the access is wide
// for in and out (AX for int), decimal Hz for tone. The events with a text instead:
//
//   <time> start <path> "<command tail>"
//   <time> end <name> exit <code> <how>[ <what it left changed>]
//   <time> file <open|create|create-new|delete|rename> <name>[ -> <new name>] ok|error <code>
//
// how: normal, ctrl-c, critical, resident, abnormal, no-key (the key script ran dry), reset. Bytes
// of a text that are not printable ASCII are shown as \xNN; a text written over since is "?".

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/shared_state.hpp"
#include "platform/machine/trace.hpp"

namespace pcsim::tool {

std::string format_trace_entry(const TraceEntry& e, const Trace* texts = nullptr);

// The kinds by the names the lines show, for `pcsim trace --kind`.
std::optional<TraceKind> trace_kind_named(std::string_view name);
// "in, out, int, ..." for a message.
std::string trace_kind_names();

}  // namespace pcsim::tool
