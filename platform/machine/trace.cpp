#include "platform/machine/trace.hpp"

namespace pcsim {

std::vector<TraceEntry> Trace::since(uint64_t from) const {
    uint64_t total = r_->total;
    uint64_t oldest = total > kTraceCapacity ? total - kTraceCapacity : 0;
    if (from < oldest) from = oldest;
    std::vector<TraceEntry> out;
    out.reserve(size_t(total - from));
    for (uint64_t i = from; i < total; ++i) out.push_back(r_->entry[i % kTraceCapacity]);
    return out;
}

}  // namespace pcsim
