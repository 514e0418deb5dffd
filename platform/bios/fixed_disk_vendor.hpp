#pragma once
// The adapter BIOSes' functions: the SCSI BIOS's beyond the PC set (1Ah, D0h) on one of its disks,
// and the MCA ESDI BIOS; the status.

#include <cstdint>

namespace pcsim {

class Machine;
class McaEsdiDisk;
class ScsiDisk;
struct Fdpt;
struct Regs;

uint8_t scsi_vendor_function(Machine& m, Regs& r, ScsiDisk& disk, const Fdpt& geometry);
// Every function of the MCA ESDI BIOS but 01h and 15h on one of its disks (BIOS drive `drive` of
// `drives`); the status.
uint8_t mca_esdi_function(Machine& m, Regs& r, McaEsdiDisk& disk, int drive, int drives);

}  // namespace pcsim
