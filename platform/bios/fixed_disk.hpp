#pragma once
// The fixed-disk BIOS: INT 13h for BIOS drives 80h and up (DL below 80h goes on through vector 40h
// to the diskette BIOS), its IRQ 14 handler on INT 76h, and the power-on work: the drive count at
// 0040:0075, the drive tables behind vectors 41h and 46h, the task-file drives' logical geometry.
//
// Task-file drives are driven through the controller's ports and IRQ 14 as the AT ROM does; the
// adapter's SCSI disks are reached inside the adapter by q cylinders of 16 or 64 heads and 63
// sectors (scsi_bios_geometry).

namespace pcsim {

class Machine;
struct Regs;

void bios_int13(Machine& m, Regs& r);
void bios_int76(Machine& m, Regs& r);

// After the vectors and the interrupt controllers are set and interrupts are enabled.
void fixed_disk_power_on(Machine& m);

}  // namespace pcsim
