// The running program's environment, read and edited in place as a DOS program's runtime does:
// the block whose segment stands at PSP:2Ch, NAME=value strings each ended by a NUL, an empty
// string after the last, then a word 0001h and the program's path. The block keeps its size, so
// a change that does not fit is refused (environment_full, "Out of Environment Space") and
// nothing changes. Names are matched without regard to case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/doscall/result.hpp"

namespace pcsim::doscall {

std::optional<std::string> get_env(std::string_view name);
// Every "NAME=value" in order.
std::vector<std::string> environment();
// The program's path from the block's trailer; empty when there is none.
std::string program_path();
// Sets NAME to value where it stands (a new variable goes last); an empty value removes it.
// bad_name for an empty name or one with '=', or a NUL in either.
Error set_env(std::string_view name, std::string_view value);
// "NAME=value", as the C runtime's putenv takes it.
Error put_env(std::string_view assignment);
// Bytes of the block.
size_t environment_size();

}  // namespace pcsim::doscall
