// DOS's character devices and the headers of its device chain.
//
// - CON: the console (console.hpp); a cooked read is a line of buffered input with CR LF.
// - NUL: reads give nothing, writes take everything.
// - PRN (= LPT1), LPT1-3: INT 17h per byte; out of paper gives critical error 09h, an I/O error
//   (off line) 0Ah, a time-out 02h.
// - AUX (= COM1), COM1-4: INT 14h per byte; a time-out gives 0Ah writing, 0Bh reading.
// - CLOCK$: reads give nothing, writes take everything.
// While the BIOS has no printer or serial service, DOS installs stand-ins for INT 17h and
// INT 14h: printers answer ready unless the profile's faults say otherwise
// ([faults] lpt1 = "off_line" or "out_of_paper"; com1 = "timeout"), and a serial port never
// receives anything.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dos/dos_state.hpp"
#include "platform/dos/errors.hpp"
#include "platform/machine/far_ptr.hpp"
#include "platform/machine/regs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// Writes the device header chain into DOS's segment (power-on).
void write_device_headers(Machine& m);
FarPtr device_header(CharDevice d);
// The header of the block device that serves every drive letter.
FarPtr block_device_header();

// The IOCTL information word of a device handle.
uint16_t device_info_word(CharDevice d);

Result<uint32_t> device_read(Machine& m, CharDevice d, std::span<uint8_t> out);
Result<uint32_t> device_write(Machine& m, CharDevice d, std::span<const uint8_t> in);


}  // namespace pcsim::dos
