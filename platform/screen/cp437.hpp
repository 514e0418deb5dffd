// Code page 437: the PC's character set, as a screen shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/utf8.hpp"

namespace pcsim::screen {

// The glyph that a text screen shows for a byte. 00h is shown as a space, 01h-1Fh and 7Fh as their
// screen glyphs, FFh as a no-break space.
char32_t cp437_to_unicode(uint8_t byte);

// The byte whose glyph is `cp`. U+0000 maps to 00h, so every byte but 00h survives a round trip
// through cp437_to_unicode (00h comes back as 20h).
std::optional<uint8_t> unicode_to_cp437(char32_t cp);

// Whole texts. Malformed UTF-8 and characters outside the code page become '?', one per
// offending sequence.
std::string cp437_to_utf8(std::string_view bytes);
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace pcsim::screen
