/*
 * Turns processor cycles into machine time and lets that time pass while the machine's devices
 * stay alive. A counted loop is converted to nanoseconds with the current cycle length, spent in
 * stretches that end at the next device event, and converted back into steps. Cycle lengths are
 * kept in picoseconds because a cycle is rarely a whole number of nanoseconds, whereas the clock
 * counts in nanoseconds.
 */
#include "platform/machine/cpu_time.hpp"

#include <algorithm>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
constexpr uint64_t kPsPerNs = 1000;
constexpr uint64_t kSlowdown = 4;
}  // namespace

uint64_t cycle_ps(Machine& m) {
    // A clock of f MHz has a cycle of 1,000,000 / f ps: 25 MHz gives 40,000 ps, or 160,000 ps
    // while slowed. The fraction is dropped, so 33 MHz gives 30,303 ps. The profile's clock must
    // not be zero.
    uint64_t ps = 1000 * 1000 / m.profile().cpu_mhz();
    return m.core().cpu.slowed ? ps * kSlowdown : ps;
}

uint64_t spend_time(Machine& m, uint64_t ns, const std::function<bool()>& stop) {
    uint64_t start = m.now();
    uint64_t end = start + ns;
    // Each round serves what is due before it tests for the end, so events falling exactly on the
    // end still run, and even a spending of 0 ns serves events and asks stop() once.
    for (;;) {
        if (m.now() >= m.next_event_time()) m.run_due_events();
        m.deliver_interrupts();
        // An empty std::function throws when called, so it is tested first; the default argument
        // is such an empty one.
        if (stop && stop()) return m.now() - start;
        uint64_t t = m.now();
        // The result can exceed ns, since the host clock may overshoot and anything run in the
        // loop may move time on as well.
        if (t >= end) return t - start;
        // Never aims past the next event, so a jump in virtual time can't skip over it. In real
        // mode one call sleeps 2 ms at most and may return early, which the loop makes up for by
        // going round again.
        m.clock().advance_to(std::min(end, m.next_event_time()));
    }
}

uint64_t counted_loop(Machine& m, uint64_t steps, uint32_t cycles, const std::function<bool()>& stop) {
    // The cycle length is taken once, so a change of processor speed during the loop doesn't alter
    // the steps already planned.
    uint64_t step_ps = cycle_ps(m) * cycles;
    // Nothing to spend; this also keeps a step length of zero, as with cycles = 0, out of the
    // division below. No events are served and stop() isn't asked on this path.
    if (steps == 0 || step_ps == 0) return steps;
    uint64_t spent = spend_time(m, steps * step_ps / kPsPerNs, stop);
    // Rounds up, so a step begun counts as run: with 80,000 ps steps, stopping after 100 ns gives
    // (100,000 + 79,999) / 80,000 = 2. It also makes up for the nanosecond fraction dropped above:
    // one step of 60,606 ps is spent as 60 ns and still counts as 1, where rounding down would
    // give 0.
    uint64_t done = (spent * kPsPerNs + step_ps - 1) / step_ps;
    // An overshoot of the clock would otherwise report more steps than were asked for.
    return std::min(done, steps);
}

}  // namespace pcsim
