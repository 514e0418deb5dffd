#pragma once
// The speaker's tones as the trace recorded them: each start (TraceKind::tone with the frequency in
// Hz) lasts until the next tone entry; 0 is silence.

#include <cstdint>
#include <vector>

#include "platform/machine/trace.hpp"

namespace pcsim {

struct Tone {
    uint32_t hz;
    uint64_t start_ns;
    uint64_t duration_ns;  // up to `now` for a tone still sounding
    bool sounding;
};

// The tones in the trace entries from sequence number `from` on, oldest first.
std::vector<Tone> tone_log(const Trace& trace, uint64_t now_ns, uint64_t from = 0);

}  // namespace pcsim
