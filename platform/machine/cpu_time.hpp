#pragma once
// Processor time: what a counted busy loop costs at the profile's processor clock
// (machine.cpu_mhz, 4 times as long while the system board slows the processor down). Virtual time
// moves by the charge; in real-clock mode the charge waits until the host clock has moved as far.
// Device events and interrupts are served on the way, as they would interrupt the loop.

#include <cstdint>
#include <functional>

namespace pcsim {

class Machine;

// Cycles of one step of the counted loops whose length the programs depend on.
inline constexpr uint32_t kCyclesLoopDelayStep = 2;     // one decrement of loop_delay
inline constexpr uint32_t kCyclesEventPoll = 8;         // one poll of an event flag
inline constexpr uint32_t kCyclesNmiWaitStep = 2;       // one step of the fail-safe NMI wait
inline constexpr uint32_t kCyclesCountedLoopStep = 25;  // any other counted loop

// Picoseconds of one processor cycle now.
uint64_t cycle_ps(Machine& m);
// Spends `ns` of machine time as a busy loop; stop() is asked after every device event and
// interrupt delivery, and the spending ends early once it says true. Returns the time spent.
uint64_t spend_time(Machine& m, uint64_t ns, const std::function<bool()>& stop = {});
// A loop of `steps` steps of `cycles` cycles each; returns the steps run (all of them unless stop()
// ended the loop early).
uint64_t counted_loop(Machine& m, uint64_t steps, uint32_t cycles, const std::function<bool()>& stop = {});

}  // namespace pcsim
