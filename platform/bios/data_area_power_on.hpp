#pragma once

namespace pcsim {

class Machine;

// Power-on of the BIOS data area: ports found, equipment, memory, keyboard ring, tick count from the
// real-time clock, and the video fields through a mode set of the monitor's default text mode.
void init_data_area(Machine& m);

}  // namespace pcsim
