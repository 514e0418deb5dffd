#pragma once
// Power-on programming of the system board's chips, through their ports as a PC BIOS does it.

namespace pcsim {

class Machine;

// The 8259 pair: edge-triggered, cascaded on IRQ 2, vectors 08h and 70h; all masked but IRQ 0, 1, 2.
void init_interrupt_controllers(Machine& m);
// The 8254's channel 0 in mode 3 with count 0 (65536): IRQ 0 at 18.2 Hz.
void init_system_timer(Machine& m);

// The real-time clock's periodic rate at 1024 Hz (status A 26h), status B at 24-hour BCD with no
// interrupt enabled (02h), pending flags cleared.
void init_real_time_clock(Machine& m);

// Reads and writes a CMOS register through ports 70h and 71h, NMI left enabled.
unsigned char cmos_read(Machine& m, unsigned char reg);
void cmos_write(Machine& m, unsigned char reg, unsigned char value);

}  // namespace pcsim
