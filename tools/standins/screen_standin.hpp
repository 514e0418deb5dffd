#pragma once
// An outside program's stand-in: clears the screen, shows its name and arguments on one line,
// logs them, waits for a key and ends with 0.

namespace pcsim::standins {

int run_screen_standin(const char* name, int argc, char** argv);

}  // namespace pcsim::standins
