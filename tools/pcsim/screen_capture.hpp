#pragma once
// What the machine's monitor shows, read back: for pcsim screen and for a run's screen files.

#include <string>

namespace pcsim {
class Machine;
}

namespace pcsim::tool {

// False in a graphics mode: the screen has no text then.
bool screen_has_text(Machine& m);
// UTF-8, one line a row (empty in a graphics mode).
std::string screen_text_of(Machine& m);
// The cells dump: characters and attributes (empty in a graphics mode).
std::string screen_cells_of(Machine& m);
// The picture of the text screen as a PNG file; throws MachineError when it cannot be drawn.
void write_screen_png(Machine& m, const std::string& path);
// The text into a file; throws MachineError.
void write_screen_text(Machine& m, const std::string& path);

}  // namespace pcsim::tool
