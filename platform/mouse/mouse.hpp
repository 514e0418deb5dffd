#pragma once
// The mouse driver (INT 33h) of the simulated PC, for text modes: functions 0 reset, 1 show,
// 2 hide, 3 position and buttons, 4 place the pointer, 5 press and 6 release information, 7 and 8
// the horizontal and vertical ranges, 0Ch set and 14h swap the event subroutine.
//
// The pointer is kept in virtual pixels (a text cell is 8 x 8) within its ranges; while the hide
// counter is 0 it is drawn as the cell under it with its colours inverted (screen mask 77FFh,
// cursor mask 7700h).
// Input comes through the calls below, in text cells: the key script's mouse items and the
// terminal's mouse reports are turned into them by their front-ends. Each change becomes an event;
// the event subroutine is called far for the events of its mask, with AX the conditions, BX the
// buttons, CX and DX the position, at the machine's next idle point with interrupts enabled (as the
// driver's interrupt handler would), never from inside the driver itself. A profile with
// [mouse] present = false has no driver: function 0 answers AX = 0, and input is ignored.
// The driver's state is the state file's mouse area.

#include <cstdint>

namespace pcsim {

class Machine;
struct MouseState;

// The condition bits of an event (AX of the event subroutine, the mask of functions 0Ch and 14h).
namespace mouse_event {
inline constexpr uint16_t kMoved = 0x01;
inline constexpr uint16_t kLeftPressed = 0x02, kLeftReleased = 0x04;
inline constexpr uint16_t kRightPressed = 0x08, kRightReleased = 0x10;
inline constexpr uint16_t kMiddlePressed = 0x20, kMiddleReleased = 0x40;
}  // namespace mouse_event

// Registers the driver's handler and idle point in this process.
void install_mouse(Machine& m);
// Power-on: points INT 33h at the driver and resets its state from the profile.
void mouse_power_on(Machine& m);
MouseState& mouse_state(Machine& m);
// The profile has a mouse.
bool mouse_present(Machine& m);

// Input. Positions in text cells.
enum class MouseButton : uint8_t { left = 0, right = 1, middle = 2 };
void mouse_move_to_cell(Machine& m, int col, int row);
void mouse_button(Machine& m, MouseButton button, bool down);
// Presses and releases the button `times` times.
void mouse_click(Machine& m, MouseButton button, int times = 1);

// Hands waiting events to the event subroutine (the idle point calls it).
void mouse_deliver(Machine& m);

}  // namespace pcsim
