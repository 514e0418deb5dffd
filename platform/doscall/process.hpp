// The running program as DOS knows it: its PSP (62h) and its end (4Ch).
#pragma once

#include <cstdint>

namespace pcsim::doscall {

// The running program's PSP segment.
uint16_t psp();
// Ends the program with `code` (4Ch).
[[noreturn]] void exit(uint8_t code);

}  // namespace pcsim::doscall
