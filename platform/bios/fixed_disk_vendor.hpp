#pragma once
// The SCSI adapter BIOS's functions beyond the PC set (1Ah, D0h) on one of its disks; the status.

#include <cstdint>

namespace pcsim {

class Machine;
class ScsiDisk;
struct Fdpt;
struct Regs;

uint8_t scsi_vendor_function(Machine& m, Regs& r, ScsiDisk& disk, const Fdpt& geometry);

}  // namespace pcsim
