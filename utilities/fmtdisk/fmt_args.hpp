#pragma once
// The format utility's command line: every argument upper-cased, then compared exactly.

#include <cstdint>
#include <string>
#include <vector>

namespace fmt {

enum class Mode { interactive, help, mailbox, version, batch, usage };

namespace opt {
constexpr uint8_t ignore_primary = 0x01;    // /IP
constexpr uint8_t ignore_secondary = 0x02;  // /IS
constexpr uint8_t update_secondary = 0x04;  // /US
constexpr uint8_t surface_analysis = 0x08;  // /SA
constexpr uint8_t defect_list = 0x10;       // /UDL
constexpr uint8_t replace_list = 0x18;      // /RDL
}  // namespace opt

struct Command {
    Mode mode = Mode::interactive;
    int drive = 0;  // /NON /n: 1 or 2
    uint8_t opt_bits = 0;
};

Command parse_command(const std::vector<std::string>& args);

inline constexpr const char* kHelpLines[3] = {"FMTDISK /H            DISPLAY HELP INFORMATION.",
                                              "FMTDISK /V            DISPLAY VERSION INFORMATION.",
                                              "FMTDISK /I            RUN INTERACTIVELY."};
inline constexpr const char* kVersionLine = "FMTDISK  2.03   03/08/91  VEBL";
inline constexpr const char* kUsageLine =
    "fmtdisk /[i|non] /[1|2] ( /[IP|IS|US|SA] - MCA Systems ) (/[IDL|UDL|RDL] - SCSI Only )";

}  // namespace fmt
