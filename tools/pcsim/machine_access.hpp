#pragma once
// Opening the machine that a verb works on.

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/session.hpp"

namespace pcsim::tool {

// A machine that must exist already when it is named (--machine or PCSIM_MACHINE): a verb that
// looks at a machine never makes one out of a mistyped name. The unnamed default machine is made
// on first use, as for every program. `read_only`: a look that leaves a state last used in another
// directory unbound (the next run binds it).
std::unique_ptr<Session> open_named_machine(const std::optional<std::string>& dir,
                                            std::optional<ClockMode> clock = std::nullopt,
                                            bool read_only = false);

}  // namespace pcsim::tool
