#pragma once
// Numbers on the command line: hexadecimal as 0x22 or 22h (either case), otherwise decimal.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pcsim::tool {

// The value, or nothing when the text is not a number in one of those forms or exceeds `max`.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t max);

}  // namespace pcsim::tool
