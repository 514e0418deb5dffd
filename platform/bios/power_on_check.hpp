#pragma once
// The power-on check of pcsim boot: what a BIOS checks before it starts the system, with the
// errors the profile plants.
//
//   1-62  the CMOS lost its power (status register 0Eh bit 7)
//   1-63  the CMOS checksum is wrong: status register 0Eh bit 6, or on an EISA machine the sum of
//         10h-2Dh differs from 2Eh:2Fh, on a machine without EISA the CRC of 10h-31h from 32h:33h
//         (a wrong checksum also sets 0Eh bit 6, which stays until a program writes 0Eh)
//   planted: [[faults.post_error]] sections with code = "M-NN" (decimal, as the error is shown)
//         and an optional text = "..."
//
// Each error is shown on the screen as "Power-on error M-NN: text" and goes into the power-on
// error log.

#include <string>
#include <vector>

#include "platform/bios/power_on_log.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim {

struct PowerOnError {
    PowerOnCode code;
    std::string text;
};

// Throws MachineError for a planted code that is not "M-NN" with M and NN from 0 to 255.
std::vector<PowerOnError> power_on_check(Machine& m);

// Shows the errors through the video BIOS and writes the log.
void report_power_on_errors(Machine& m, const std::vector<PowerOnError>& errors);

}  // namespace pcsim
