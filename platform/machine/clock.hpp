#pragma once
// The machine's one clock, in nanoseconds. Real mode follows the host's monotonic clock; virtual mode
// advances only by what programs do (port accesses, BIOS calls, waits that jump to their end).
//
// Real mode reads the host's clock once per batch of kHostReadBatch readings (a port access or a
// call reads it two or three times), so machine time moves in steps of well under a microsecond
// while a program polls; a wait reads it afresh. Every fresh reading is also kept in the shared
// state, so time never goes back when another process of the run has read later.

#include <cstdint>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

inline constexpr uint64_t kNsPerUs = 1000;
inline constexpr uint64_t kNsPerMs = 1000 * 1000;
inline constexpr uint64_t kNsPerSec = 1000 * 1000 * 1000;

class Clock {
  public:
    explicit Clock(ClockState* s) : s_(s) {}
    static constexpr uint32_t kHostReadBatch = 16;

    ClockMode mode() const { return ClockMode(s_->mode); }
    bool is_virtual() const { return s_->mode == uint8_t(ClockMode::virtual_time); }

    uint64_t now() const {
        if (is_virtual()) return s_->now_ns;
        if (reads_left_ == 0) return real_now();
        --reads_left_;
        return seen_ > s_->now_ns ? seen_ : s_->now_ns;
    }
    // Cost of an operation: moves virtual time on; real time moves by itself.
    void charge(uint64_t ns) {
        if (is_virtual()) s_->now_ns += ns;
    }
    uint64_t port_cost() const { return s_->port_cost_ns; }
    uint64_t call_cost() const { return s_->call_cost_ns; }
    // Virtual: time becomes t (never goes back). Real: sleeps until t, at most max_sleep_ns.
    void advance_to(uint64_t t, uint64_t max_sleep_ns = 2 * kNsPerMs);

    // Switch mode keeping machine time continuous; `save` records the current time in the state,
    // with the host's wall-clock time.
    void set_mode(ClockMode m);
    // A run starts: in real mode machine time goes on from the saved time by the host time since,
    // unless the host's clock cannot have run from there (the host restarted since), when it
    // goes on from the saved time itself.
    void resume();
    void save();
    // A new machine: machine time starts at 0 now, whatever this clock read before.
    void start_at_zero(ClockMode m);

    static uint64_t host_monotonic_ns();
    static int64_t host_wall_ns();
    // Host wall-clock time since machine time was last saved (negative when the host's clock was
    // set back).
    int64_t wall_since_save() const { return host_wall_ns() - s_->wall_at_save_ns; }

  private:
    uint64_t real_now() const;

    ClockState* s_;
    mutable uint64_t seen_ = 0;        // machine time at the last host reading
    mutable uint32_t reads_left_ = 0;  // readings before the host's clock is read again
};

}  // namespace pcsim
