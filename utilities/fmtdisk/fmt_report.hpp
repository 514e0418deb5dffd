#pragma once
// The format utility's reports to a test station: its build of the option readers (constant words
// in capitals), the error-log writer and the status report, under "FMTDISK", program number 62.

#include <cstdint>
#include <string>

namespace fmt {

inline constexpr const char* kProgram = "FMTDISK";
inline constexpr int16_t kProgramNumber = 62;

// "Y" or "N"; the device ("ERROR.LOG" when unset or empty); "MANU" or "FIELD"; the station
// ("FIELD" when unset or empty).
const char* opt_logging();
std::string opt_log_device();
const char* opt_log_format();
std::string opt_station_name();
const char* opt_black_box();

// One record with the message number and text when OPT_LOGGING is "Y"; a log that cannot be opened
// gives the ask box and the run goes on.
void fmt_log(uint16_t msg_num, const std::string& text);
// "station FMTDISK word" on the error stream, to the BIOS status service and, with OPT_BLACK_BOX
// "Y", as the black-box byte.
void fmt_status(const char* word);

}  // namespace fmt
