#pragma once
// The event wait of INT 15h AH=83h and AH=86h, counted down by the real-time clock's periodic
// interrupt (1024 Hz, 976 us a period) in INT 70h.

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

namespace pcsim {

class Machine;

// Starts a wait of `us` microseconds that sets bit 7 of the byte at `flag` when it ends; false when
// a wait is already running.
bool start_event_wait(Machine& m, FarPtr flag, uint32_t us);
void cancel_event_wait(Machine& m);
// One periodic interrupt: counts the wait down and ends it.
void event_wait_period(Machine& m);

inline constexpr uint32_t kRtcPeriodUs = 976;

}  // namespace pcsim
