#pragma once
// The cartridges of a machine's tapes, changed by the key script's media items and by pcsim tape.

#include <cstdint>

#include "platform/input/key_script.hpp"

namespace pcsim {

class Machine;

// Puts the cartridge of tape `device` (input::kScsiTapeDevice + n for STAPEn+1:) in (InsertMedia), takes it
// out (EjectMedia), sets its tab (WriteProtect, `on`) or bulk-erases it (EraseMedia); a media event in
// the trace. False when the machine has no such tape (nothing changes).
bool change_tape(Machine& m, uint8_t device, input::KeyEventKind kind, bool on = false);

}  // namespace pcsim
