#include "platform/machine/trace.hpp"

#include <algorithm>

namespace pcsim {

namespace {

uint8_t& text_byte(TraceRing& r, uint64_t at) {
    return r.text[at % kTraceTextCapacity];
}

}  // namespace

std::vector<TraceEntry> Trace::since(uint64_t from) const {
    uint64_t total = r_->total;
    uint64_t oldest = total > kTraceCapacity ? total - kTraceCapacity : 0;
    if (from < oldest) from = oldest;
    std::vector<TraceEntry> out;
    out.reserve(size_t(total - from));
    for (uint64_t i = from; i < total; ++i) out.push_back(r_->entry[i % kTraceCapacity]);
    return out;
}

void Trace::record_text(uint64_t time_ns, TraceKind kind, uint16_t port, uint8_t width,
                        std::string_view text) {
    if (!r_->enabled) return;
    const size_t n = std::min(text.size(), kTraceTextMax);
    const uint64_t at = r_->text_total;
    text_byte(*r_, at) = uint8_t(n);
    text_byte(*r_, at + 1) = uint8_t(n >> 8);
    for (size_t i = 0; i < n; ++i) text_byte(*r_, at + 2 + i) = uint8_t(text[i]);
    r_->text_total = at + 2 + n;
    record(time_ns, kind, port, uint32_t(at), width);
}

// The entry keeps the low 32 bits of the text's place; the text area is far smaller than 4 GB, so
// the distance back from the end of the text written so far tells whether it is still there.
std::optional<std::string> Trace::text_of(const TraceEntry& e) const {
    const uint64_t end = r_->text_total;
    const uint32_t back = uint32_t(end) - e.value;
    if (back < 2 || back > kTraceTextCapacity) return std::nullopt;
    const uint64_t at = end - back;
    const size_t n = size_t(text_byte(*r_, at) | (text_byte(*r_, at + 1) << 8));
    if (n > kTraceTextMax || n + 2 > back) return std::nullopt;
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = char(text_byte(*r_, at + 2 + i));
    return out;
}

}  // namespace pcsim
