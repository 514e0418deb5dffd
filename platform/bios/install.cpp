#include "platform/bios/install.hpp"

#include "platform/bios/builtin_ids.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
void iret_handler(Machine&, Regs&) {}
}  // namespace

void install_bios(Machine& m) {
    m.register_builtin(kBuiltinIret, iret_handler);
}

void bios_power_on(Machine& m) {
    m.write_builtin_stub(kBuiltinIret);
    for (int v = 0; v < 256; ++v) m.set_vector(uint8_t(v), m.builtin_stub(kBuiltinIret));
}

}  // namespace pcsim
