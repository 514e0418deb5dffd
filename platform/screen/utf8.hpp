// UTF-8 encoding and decoding of single code points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pcsim::screen {

// Appends the UTF-8 encoding of `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

// Decodes the sequence that starts at `pos` and advances `pos` past it. A malformed sequence
// (bad lead byte, missing continuation, overlong form, surrogate, beyond U+10FFFF) gives nullopt;
// `pos` then moves past the bytes that were examined, at least one.
std::optional<char32_t> decode_utf8(std::string_view text, size_t& pos);

}  // namespace pcsim::screen
