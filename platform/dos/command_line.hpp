// The command tail in a PSP and the arguments a program's C runtime makes of it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim::dos {

// " arg1 arg2": a blank before each argument, as the C runtime's spawn builds it (no quoting).
std::string join_command_tail(std::span<const std::string> args);

// The arguments of a tail as the C runtime's start-up splits it: blanks and tabs separate;
// double quotes group blanks into an argument; 2n backslashes before a quote give n backslashes
// and the quote groups, 2n+1 give n backslashes and a literal quote; other backslashes are kept.
std::vector<std::string> split_command_tail(std::string_view tail);

}  // namespace pcsim::dos
