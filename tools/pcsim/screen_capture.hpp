#pragma once
// What the machine's monitor shows, read back: for pcsim screen and for a run's screen files.

#include <string>

#include "platform/screen/image.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::tool {

// False in a graphics mode: the screen shows no text mode then.
bool screen_has_text(Machine& m);
// UTF-8, one line a row; in a graphics mode the characters the BIOS wrote there.
std::string screen_text_of(Machine& m);
// The cells dump: characters and attributes (in a graphics mode: characters and colours).
std::string screen_cells_of(Machine& m);
// What the monitor shows: a graphics mode at its pixel size, the direct display, or the text
// screen drawn with its font (black while blanked); throws MachineError or a font error.
screen::Image screen_picture(Machine& m);
// The picture as a PNG file; throws MachineError when it cannot be drawn.
void write_screen_png(Machine& m, const std::string& path);
// The text into a file; throws MachineError.
void write_screen_text(Machine& m, const std::string& path);

}  // namespace pcsim::tool
