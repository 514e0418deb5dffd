// A text screen read back as text.
#pragma once

#include <string>

#include "platform/screen/text_view.hpp"

namespace pcsim::screen {

// The screen's characters as UTF-8, one line per row, each ended by '\n'. Trailing cells that show
// as blanks (00h and 20h) are left out of each line.
std::string screen_text(const TextScreenView& view);

// Characters and attributes in a compact, deterministic form for tests and diagnostics:
//
//   <cols>x<rows> cursor <row>,<col> <on|off> <start>-<end>     header; start and end in hex
//   |<row text>|                                                 per row: all cols cells as UTF-8
//   <attr>*<count> <attr>*<count> ...                             then its attributes, run-length,
//                                                                 two upper-case hex digits each
//
// e.g. "80x25 cursor 0,0 on 06-07\n|Hello ...|\n1E*5 07*75\n...".
std::string screen_cells_dump(const TextScreenView& view);

}  // namespace pcsim::screen
