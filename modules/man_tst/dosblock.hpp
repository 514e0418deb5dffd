#pragma once
// A DOS memory block that the program keeps to its end; the program ends when there is none.

#include <cstdint>

uint16_t dos_block_or_die(uint16_t paragraphs);
