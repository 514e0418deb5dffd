#pragma once
// A program run on a terminal shows the simulated screen there and takes its keys and mouse from it.

namespace pcsim {

class Machine;
namespace terminal {
struct MouseReport;
}

// Opens the terminal front-end when the run is not headless and standard input and output are a
// terminal; otherwise does nothing. Keys and mouse reports enter at every idle point, the screen is
// redrawn at most every 30 ms of host time, and the terminal is handed to a child program and back.
void attach_terminal_if_interactive(Machine& m);

// A mouse report of the terminal, in text cells: the pointer moves there, then the button changes.
void mouse_from_terminal(Machine& m, const terminal::MouseReport& report);

}  // namespace pcsim
