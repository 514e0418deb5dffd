#pragma once
// What the monitor shows of a text mode, for the screen read-back and the terminal.

#include "platform/screen/text_view.hpp"

namespace pcsim {

class Machine;

// The text screen from the BIOS data area (mode, columns, rows, character height), the CRTC's start
// address and cursor registers, and video memory (B8000h, or B0000h in mode 7). The cursor shows
// only while the CRTC enables it and its location lies on the screen. Outside a text mode the view
// has no rows. The cells point into the machine's memory and follow what programs write.
screen::TextScreenView current_text_screen(Machine& m);

}  // namespace pcsim
