#pragma once
// DIR's lines:
//
//   COMMAND  COM     47845 04-09-91   5:00a
//   UTIL         <DIR>     01-01-91   9:05a
//           2 file(s)      47845 bytes
//                       19234816 bytes free
//
// name and extension in columns of 8 and 3, the size in 10 columns (or <DIR>), the date as
// month-day-year and the time on a 12-hour clock with a or p. The wide form shows "NAME.EXT" or
// "[DIR]" in columns of 15, five to a line.

#include <cstdint>
#include <string>

#include "tools/command/dos_api.hpp"

namespace pcsim::command {

inline constexpr unsigned kDirWideColumns = 5;

std::string dir_entry_line(const DirEntry& e);
// The entry as the wide form shows it, padded to its column.
std::string dir_wide_cell(const DirEntry& e);
std::string dir_count_line(unsigned files, uint64_t bytes);
std::string dir_free_line(uint64_t bytes_free);

}  // namespace pcsim::command
