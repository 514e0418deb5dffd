// The checks a run makes on a machine's state before it follows anything in it: fields that loops
// run on or that index tables, damaged in a state file whose header is still intact.
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

// Machine time moves only while programs run; more than this is no machine's time.
constexpr uint64_t kMostMachineTimeNs = uint64_t{1} << 62;
// Events may be due a little before the time saved with the state (a program that ended without
// touching a port for a while); one that is due much earlier was not written by a run.
constexpr uint64_t kMostEventLagNs = 3600 * kNsPerSec;
constexpr uint32_t kMostCostNs = kNsPerSec;

std::string clock_damage(const ClockState& c) {
    if (c.mode != uint8_t(ClockMode::real) && c.mode != uint8_t(ClockMode::virtual_time))
        return "the clock's mode is unknown";
    if (c.now_ns >= kMostMachineTimeNs) return "the machine time is out of range";
    if (c.port_cost_ns > kMostCostNs || c.call_cost_ns > kMostCostNs)
        return "the clock's costs are out of range";
    return {};
}

std::string process_damage(const ProcessTable& p) {
    if (p.current != 0xFF && p.current >= kMaxProcesses) return "the running program's slot is out of range";
    for (const ProcessEntry& e : p.slot) {
        if (e.state > uint8_t(ProcState::ended) || (e.parent != 0xFF && e.parent >= kMaxProcesses))
            return "a process slot is out of range";
    }
    return {};
}

}  // namespace

std::string Machine::state_damage() const {
    if (std::string d = clock_damage(core_.clock); !d.empty()) return d;
    if (std::string d = process_damage(core_.procs); !d.empty()) return d;
    const uint64_t saved = core_.clock.now_ns;
    for (const auto& dev : devices_) {
        if (std::string d = dev->state_damage(); !d.empty()) return std::string(dev->name()) + ": " + d;
        const uint64_t t = dev->next_event();
        if (t != kNever && (t >= kMostMachineTimeNs || t + kMostEventLagNs < saved))
            return std::string(dev->name()) + ": its next event lies outside the machine's time";
    }
    return {};
}

}  // namespace pcsim
