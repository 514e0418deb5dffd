#pragma once
// The trace: a bounded ring of port accesses, interrupts, tones and media events in the shared state.

#include <cstdint>
#include <vector>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

class Trace {
  public:
    explicit Trace(TraceRing* ring) : r_(ring) {}

    bool enabled() const { return r_->enabled != 0; }
    void set_enabled(bool on) { r_->enabled = on; }
    bool redacting_keys() const { return r_->redact_keys != 0; }
    void set_redact_keys(bool on) { r_->redact_keys = on; }

    void record(uint64_t time_ns, TraceKind kind, uint16_t port, uint32_t value, uint8_t width = 1) {
        if (!r_->enabled) return;
        TraceEntry& e = r_->entry[r_->total % kTraceCapacity];
        e.time_ns = time_ns;
        e.kind = uint8_t(kind);
        e.width = width;
        e.port = port;
        e.value = value;
        ++r_->total;
    }

    uint64_t total() const { return r_->total; }
    // Entries with sequence number >= from (as many as the ring still holds), oldest first.
    std::vector<TraceEntry> since(uint64_t from) const;
    void clear() { r_->total = 0; }

  private:
    TraceRing* r_;
};

}  // namespace pcsim
