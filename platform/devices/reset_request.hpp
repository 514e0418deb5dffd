#pragma once
// The system-board reset line (port 92h bit 0, the keyboard controller's output port bit 0): the run
// records the request and the program ends, so the machine restarts as `pcsim boot` does.

#include "platform/machine/machine.hpp"

namespace pcsim {

[[noreturn]] inline void request_machine_reset(Machine& m) {
    m.core().run_flags |= kRunResetRequested;
    m.terminate(TermType::reset, 0);
}

}  // namespace pcsim
