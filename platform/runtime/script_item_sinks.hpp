#pragma once
// Where the key script's items that are no keys go: media events to the drives, mouse items to the
// mouse driver and the PS/2 mouse, console-board items to the board. Registered with the key-script feed for
// each process of a run.

namespace pcsim {

class Machine;

void add_script_item_sinks(Machine& m);

}  // namespace pcsim
