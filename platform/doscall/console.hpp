// Standard input and output a character at a time (01h-0Bh), as DOS gives them: console or
// redirected alike, with Ctrl-Break checked where DOS checks it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pcsim::doscall {

// 02h.
void put_char(char c);
void put_text(std::string_view text);
// 07h: a byte of input without echo or break check.
uint8_t read_char_raw();
// 08h: the same with the break check.
uint8_t read_char();
// 0Bh: whether input is waiting.
bool input_waiting();

}  // namespace pcsim::doscall
