#pragma once

namespace mainmenu {

// The shell's main: one argument, the launcher's block address in decimal.
int menu_main(int argc, char** argv);

// The block address an argument gives (read like atol; 0 for none).
unsigned long parse_block_address(const char* text);

}  // namespace mainmenu
