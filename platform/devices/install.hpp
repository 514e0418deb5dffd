#pragma once
namespace pcsim {
class Machine;
// Creates the system board's devices from the profile and claims their ports.
void install_devices(Machine& m);
}  // namespace pcsim
