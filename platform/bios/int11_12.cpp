// INT 11h and INT 12h: the equipment word and the base memory size from the BIOS data area.

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/devices/weitek4167.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

// EAX bit 24 tells a Weitek coprocessor; bits 16-31 are clear otherwise.
void bios_int11(Machine& m, Regs& r) {
    r.eax = bda(m).equipment;
    if (m.find_device<Weitek4167>()) r.eax |= 1u << 24;
}

void bios_int12(Machine& m, Regs& r) {
    r.set_ax(bda(m).memory_kb);
}

void bios_int1b(Machine&, Regs&) {}

}  // namespace pcsim
