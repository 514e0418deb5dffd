#pragma once
namespace pcsim {
class Machine;
// Adds the devices the profile gives the machine; each claims its own ports and IRQ lines.
void install_devices(Machine& m);
}  // namespace pcsim
