// A text screen drawn as the monitor shows it.
#pragma once

#include "platform/screen/cell_font.hpp"
#include "platform/screen/image.hpp"
#include "platform/screen/text_view.hpp"

namespace pcsim::screen {

// Cells are 9 dots wide when the screen has more than 40 columns (the ninth dot repeats the eighth
// for the line-drawing characters C0h-DFh and is background for the others) and 8 dots shown two
// pixels wide at 40 columns or fewer. Each cell is view.char_height lines of `font`, which must be
// 8 dots wide and that tall (load_cell_font(view.char_height)). So 80x25 with 16 lines is 720x400,
// 80x50 with 8 lines 720x400, 80x43 with 8 lines 720x344 (the 350-line mode's last six lines show
// nothing and are left out), 40x25 640x400.
//
// Blinking cells are shown in their visible phase. A character without a glyph is a filled box.
// The cursor, when visible and its start line (bits 0-4) is not after its end line, covers those
// lines of its cell in the cell's foreground colour.
//
// Throws std::invalid_argument when the view or font does not fit these rules.
Image render_text_screen(const TextScreenView& view, const CellFont& font);

}  // namespace pcsim::screen
