#pragma once
// What the monitor shows of a graphics mode or of the video board's direct display, for the screen
// read-back, pictures and the terminal; and the characters the BIOS wrote there, as a text view.

#include <optional>

#include "platform/screen/scanout.hpp"
#include "platform/screen/text_view.hpp"

namespace pcsim {

class Machine;

// The frame while a graphics mode or the direct display is shown; nothing in a text mode.
std::optional<screen::IndexedFrame> current_graphics_frame(Machine& m);
// The characters INT 10h wrote on the active page of a graphics mode; no rows in a text mode.
screen::TextScreenView graphics_text_screen(Machine& m);
// What the monitor shows: a graphics frame at its pixel size, the direct display, or the text screen
// drawn with the console fonts (black while blanked). Throws screen::FontError without the fonts,
// std::runtime_error for a screen that cannot be drawn.
screen::Image monitor_picture(Machine& m);
// The picture is blanked (sequencer 1 bit 5, or the attribute controller's palette source clear).
bool screen_blanked(Machine& m);

}  // namespace pcsim
