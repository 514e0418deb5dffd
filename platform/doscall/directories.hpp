// Current drive and directory (0Eh, 19h, 3Bh, 47h) and making and removing directories (39h, 3Ah).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/doscall/result.hpp"

namespace pcsim::doscall {

// 0 = A:.
uint8_t current_drive();
// Makes `drive` (0 = A:) current when it exists; returns the number of drive letters.
uint8_t set_current_drive(uint8_t drive);
// "DIR\SUB" of a drive (0 = the current, 1 = A:), without the drive and the leading backslash.
Result<std::string> current_directory(uint8_t drive = 0);
Error change_directory(std::string_view path);
Error make_directory(std::string_view path);
Error remove_directory(std::string_view path);

}  // namespace pcsim::doscall
