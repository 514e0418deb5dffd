// INT 21h: DOS's function dispatcher over the typed services.
#pragma once

#include "platform/machine/regs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

void int21_handler(Machine& m, Regs& r);

}  // namespace pcsim::dos
