#pragma once
// The BIOS's interrupt handlers, registered as built-ins (platform/machine/stub_ids.hpp).

namespace pcsim {

class Machine;
struct Regs;

void bios_int08(Machine& m, Regs& r);  // IRQ 0: the tick count, diskette motor, INT 1Ch
void bios_int09(Machine& m, Regs& r);  // IRQ 1: keyboard
void bios_int10(Machine& m, Regs& r);  // video
void bios_int11(Machine& m, Regs& r);  // equipment word
void bios_int12(Machine& m, Regs& r);  // base memory size
void bios_int15(Machine& m, Regs& r);  // system services
void bios_int14(Machine& m, Regs& r);  // serial ports
void bios_int16(Machine& m, Regs& r);
void bios_int17(Machine& m, Regs& r);           // printers       // keyboard
void bios_int1a(Machine& m, Regs& r);           // time of day and real-time clock
void bios_int1b(Machine& m, Regs& r);           // Ctrl+Break: does nothing until a program takes it
void bios_int70(Machine& m, Regs& r);           // IRQ 8: the real-time clock's periodic interrupt
void bios_irq_master(Machine& m, Regs& r);      // unexpected IRQ 2-7
void bios_int02(Machine& m, Regs& r);           // NMI
void bios_int75(Machine& m, Regs& r);           // IRQ 13, the coprocessor's error
void bios_irq_slave(Machine& m, Regs& r);       // unexpected IRQ 9-15
void bios_int71_redirect(Machine& m, Regs& r);  // IRQ 9: end of interrupt at the slave, then INT 0Ah
void bios_int74(Machine& m, Regs& r);           // IRQ 12: the aux device's byte taken and dropped
void bios_int40(Machine& m, Regs& r);           // the diskettes (INT 13h hands on DL below 80h)
void bios_int0e(Machine& m, Regs& r);           // IRQ 6: the diskette controller
void diskette_power_on(Machine& m);             // the controller's reset, the diskette bytes of the data area
void bios_power_on_entry(Machine& m, Regs& r);  // F000:E05B, the reset vector's target: resets the machine

}  // namespace pcsim
