#pragma once
// Opening the machine that a verb works on.

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/session.hpp"

namespace pcsim::tool {

// A machine that must exist already when it is named (--machine or PCSIM_MACHINE): a verb that
// works on a machine never makes one out of a mistyped name. The unnamed default machine is made
// on first use, as for every program.
std::unique_ptr<Session> open_named_machine(const std::optional<std::string>& dir,
                                            std::optional<ClockMode> clock = std::nullopt);

// For a verb that only looks at a machine (screen, cmos dump and get, trace, eisa, cib, board): never
// makes one, the default machine neither, and changes nothing (a state last used in another
// directory is left unbound: the next run binds it); a missing one is a MachineError
// that says how to make it.
std::unique_ptr<Session> look_at_machine(const std::optional<std::string>& dir);

}  // namespace pcsim::tool
