#pragma once
// Text to the program's standard output and error stream through DOS handles 1 and 2, as the C
// runtime's text-mode streams write it: each "\n" goes out as CR LF.

#include <string>
#include <string_view>

[[gnu::format(printf, 1, 2)]] std::string tm_format(const char* format, ...);
void tm_stdout(std::string_view text);
void tm_stderr(std::string_view text);
// The bytes a text-mode stream writes for the text.
std::string tm_text_mode(std::string_view text);
