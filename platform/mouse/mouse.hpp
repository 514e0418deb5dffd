#pragma once
// The mouse driver (INT 33h) of the simulated PC, for text modes: functions 0 reset, 1 show,
// 2 hide, 3 position and buttons, 4 place the pointer, 5 press and 6 release information, 7 and 8
// the horizontal and vertical ranges, 0Ch set and 14h swap the event subroutine.
//
// The pointer is kept in virtual pixels (a text cell is 8 x 8) within its ranges; while the hide
// counter is 0 it is drawn as the cell under it with its colours inverted (screen mask 77FFh,
// cursor mask 7700h).
// Input comes from the key script (mouse items, in text cells) and from the terminal's mouse
// reports. Each change becomes an event; the event subroutine is called far for the events of its
// mask, with AX the conditions, BX the buttons, CX and DX the position, at the machine's next idle
// point with interrupts enabled (as the driver's interrupt handler would), never from inside the
// driver itself. A profile with [mouse] present = false has no driver: function 0 answers AX = 0.

#include <cstdint>

namespace pcsim {

class Machine;
struct MouseState;
namespace input {
struct KeyScriptEvent;
}
namespace terminal {
struct MouseReport;
}

// Registers the driver's handler and idle point in this process.
void install_mouse(Machine& m);
// Power-on: points INT 33h at the driver and resets its state from the profile.
void mouse_power_on(Machine& m);
MouseState& mouse_state(Machine& m);

// Input. Positions in text cells.
void mouse_move_to_cell(Machine& m, int col, int row);
// Button 0 left, 1 right, 2 middle.
void mouse_button(Machine& m, int button, bool down);
// A mouse item of the key script, as it is released.
void mouse_script_event(Machine& m, const input::KeyScriptEvent& event);
// A mouse report of the terminal.
void mouse_terminal_report(Machine& m, const terminal::MouseReport& report);

// Hands waiting events to the event subroutine (the idle point calls it).
void mouse_deliver(Machine& m);

}  // namespace pcsim
