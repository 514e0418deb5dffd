#pragma once
// The stand-ins' screen and keys through the BIOS: text at a place, and the keys they act on.

#include <string>

namespace pcsim::standins {

void clear_screen();
void write_at(int row, int col, const std::string& text, unsigned char attribute);

enum class Key { up, down, left, right, enter, other };
Key read_key();

}  // namespace pcsim::standins
