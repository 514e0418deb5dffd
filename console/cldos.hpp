#pragma once
// The few DOS services the libraries' exit paths need.

#include <cstdint>

// A text and a line end on standard output.
void cl_dos_print_line(const char* text);
// Ends the program with the exit code (DOS function 4Ch).
[[noreturn]] void cl_dos_exit(uint8_t code);
