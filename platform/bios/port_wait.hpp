#pragma once
// The serial and printer services' waits: a condition polled until it holds or the port's time-out
// (in the BIOS data area, one second of machine time a unit) runs out.

#include <cstdint>
#include <functional>

namespace pcsim {

class Machine;

// True when `ready` held before `seconds` of machine time passed (0: one look).
bool wait_for_port(Machine& m, uint8_t seconds, const std::function<bool()>& ready);

}  // namespace pcsim
