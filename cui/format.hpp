#pragma once
// The text form of numbers, dates and times, typed text back into values, the characters a field
// accepts and the characters it shows.

#include <cstdint>

#include "cui/cui.hpp"

namespace cui {

inline constexpr int kFormatSize = 48;

// The text a number, date or time field edits and shows; other types give their own text.
void format_value(const cui_field_def* d, char* buf);
void parse_value(cui_field_def* d, const char* buf);
bool char_accepted(uint16_t key, const cui_field_def* d);
uint8_t echo_char(const cui_field_def* d, uint16_t key);
// The US keyboard's unshifted character of a scan code ("." for unknown codes below 54h).
uint8_t scan_char(uint8_t scan);

}  // namespace cui
