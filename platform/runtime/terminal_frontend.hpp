#pragma once
// A program run on a terminal shows the simulated screen there and takes its keys and mouse from it.

namespace pcsim {

class Machine;
namespace terminal {
struct MouseReport;
struct KeyEvent;
}  // namespace terminal

// Opens the terminal front-end when the run is not headless and standard input and output are a
// terminal; otherwise does nothing. Keys and mouse reports enter at every idle point, the screen is
// redrawn at most every 30 ms of host time, and the terminal is handed to a child program and back.
void attach_terminal_if_interactive(Machine& m);

// A mouse report of the terminal, in text cells: the pointer moves there, then the button changes.
// The PS/2 mouse moves too, by the pixels a cell of the terminal covers in the picture shown
// (`pixels_per_column` and `pixels_per_row` counts a cell), and takes the button.
void mouse_from_terminal(Machine& m, const terminal::MouseReport& report, int pixels_per_column = 8,
                         int pixels_per_row = 8);

// The pixels a terminal cell covers in the picture shown on a terminal of `cols` x `rows`: a
// graphics frame as the terminal scales it, a text screen as 640 x 200 (8 by 8 a cell).
struct CellPixels {
    int per_column, per_row;
};
CellPixels cell_pixels(Machine& m, int cols, int rows);

// A key of a terminal that reports presses and releases: its make when it goes down (the keyboard
// repeats it while held), its break when it comes up.
void key_from_terminal(Machine& m, const terminal::KeyEvent& event);

}  // namespace pcsim
