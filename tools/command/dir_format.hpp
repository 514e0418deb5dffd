#pragma once
// DIR's lines:
//
//   COMMAND  COM    25307   3-17-87  12:00p
//   UTIL         <DIR>      1-01-91   9:05a
//           2 File(s)  19234816 bytes free
//
// name and extension in columns of 8 and 3, the size in 9 columns (or <DIR>), the date as
// month-day-year and the time on a 12-hour clock with a or p.

#include <cstdint>
#include <string>

#include "tools/command/dos_api.hpp"

namespace pcsim::command {

std::string dir_entry_line(const DirEntry& e);
std::string dir_total_line(unsigned files, uint64_t bytes_free);

}  // namespace pcsim::command
