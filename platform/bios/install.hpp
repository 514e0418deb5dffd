#pragma once
namespace pcsim {
class Machine;
// Registers the BIOS's built-in handlers in this process.
void install_bios(Machine& m);
// Power-on: ROM contents, the interrupt vector table, the interrupt controllers and the system
// timer, the BIOS data area and the video mode; interrupts enabled at the end.
void bios_power_on(Machine& m);
// The keyboard BIOS's per-process part: the key script's store in the input area.
void install_keyboard_bios(Machine& m);
}  // namespace pcsim
