#pragma once
// The family's program numbers, as status bytes and manu-form log records carry them.

#include <cstdint>
#include <string>

// The number of the first row whose name equals `name` without regard to case; 0 for none.
int16_t prog_number(const std::string& name);
// The name of the first row with the number; empty for none.
std::string prog_name(int number);
