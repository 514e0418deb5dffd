// The INT 21h call under every typed call, and the checks made before it.
#pragma once

#include <string_view>

#include "platform/doscall/result.hpp"
#include "platform/machine/regs.hpp"

namespace pcsim::doscall {

// Calls INT 21h with `r` and returns the registers DOS gave back.
Regs dos(Regs r);
Regs dos_ax(uint16_t ax);
// DOS's error code of a call that set carry (never none: a carry without a code is 01h).
Error error_of(const Regs& r);
// none when DOS takes the name: not empty, no NUL, at most kMaxName bytes.
Error check_name(std::string_view name);

}  // namespace pcsim::doscall
