/*
 * Folds the trace's tone entries into intervals: each entry ends the tone still sounding, and a
 * non-zero value starts the next. Only the last tone can stay open, and it is measured up to
 * now_ns.
 */
#include "platform/devices/tone_log.hpp"

namespace pcsim {

std::vector<Tone> tone_log(const Trace& trace, uint64_t now_ns, uint64_t from) {
    std::vector<Tone> tones;
    auto close = [&](uint64_t t) {
        if (tones.empty() || !tones.back().sounding) return;
        tones.back().duration_ns = t - tones.back().start_ns;
        tones.back().sounding = false;
    };
    for (const TraceEntry& e : trace.since(from)) {
        if (e.kind != uint8_t(TraceKind::tone)) continue;
        close(e.time_ns);
        if (e.value != 0) tones.push_back({e.value, e.time_ns, 0, true});
    }
    if (!tones.empty() && tones.back().sounding) tones.back().duration_ns = now_ns - tones.back().start_ns;
    return tones;
}

}  // namespace pcsim
