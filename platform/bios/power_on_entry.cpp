// The power-on entry at F000:E05B, where the reset vector's far jump lands: a program that jumps
// to FFFF:0000 restarts the machine as the reset line does.
#include "platform/bios/handlers.hpp"
#include "platform/devices/reset_request.hpp"

namespace pcsim {

void bios_power_on_entry(Machine& m, Regs&) {
    request_machine_reset(m);
}

}  // namespace pcsim
