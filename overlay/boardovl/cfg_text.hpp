#pragma once
// The system board's CFG text: its groups, functions, subfunctions and choices with their resource
// statements, one statement a line (LF), in the order of the function records.

#include <string>

namespace boardovl {

const std::string& cfg_text();

}  // namespace boardovl
