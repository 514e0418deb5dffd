#pragma once
namespace pcsim {
class Machine;
// Registers the BIOS's built-in handlers in this process.
void install_bios(Machine& m);
// Power-on: ROM contents, the interrupt vector table and the BIOS data area.
void bios_power_on(Machine& m);
}  // namespace pcsim
