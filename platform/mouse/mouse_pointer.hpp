#pragma once
// The text pointer: drawn into the active page while the hide counter is 0.

namespace pcsim {

class Machine;

void pointer_erase(Machine& m);
void pointer_draw(Machine& m);
// Erases and draws again at the current position when it is shown.
void pointer_update(Machine& m);

}  // namespace pcsim
