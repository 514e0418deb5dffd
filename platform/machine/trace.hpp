#pragma once
// The trace: a bounded ring of port accesses, interrupts, tones, media events, program starts and
// ends and file operations in the shared state.
//
// An event with a text (a name, a command tail) keeps it in the ring's text area: the entry's value
// is the text's place there, and the text is gone once later texts have written over it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

// The longest text kept for one event; a longer one is cut.
inline constexpr size_t kTraceTextMax = 1024;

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
    // An event with a text; `port` and `width` carry the kind's own numbers.
    void record_text(uint64_t time_ns, TraceKind kind, uint16_t port, uint8_t width, std::string_view text);
    // The text of an event that record_text wrote, while the text area still holds it.
    std::optional<std::string> text_of(const TraceEntry& e) const;

    uint64_t total() const { return r_->total; }
    // Entries with sequence number >= from (as many as the ring still holds), oldest first.
    std::vector<TraceEntry> since(uint64_t from) const;
    void clear() { r_->total = 0; }

  private:
    TraceRing* r_;
};

}  // namespace pcsim
