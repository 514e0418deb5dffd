#pragma once
// One trace entry as one line of text:
//
//   <seconds>.<nanoseconds> <kind> <port> <value>
//
// kind is in, out, int, irq, tone, media, note or status; port is four hex digits (the vector
// for int, the line for irq, the drive for media); value is hex, as many digits as the access is
// wide for in and out (AX for int), decimal Hz for tone.

#include <string>

#include "platform/machine/shared_state.hpp"

namespace pcsim::tool {

std::string format_trace_entry(const TraceEntry& e);

}  // namespace pcsim::tool
