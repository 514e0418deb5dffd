#pragma once
// Status popups: pushed before slow work, drawn by the timer tick once it has lasted about 2 seconds,
// with a turning spinner, until they are popped.

namespace cui {

// At every clock tick (from the INT 1Ch handler).
void status_tick();
// A screen is displayed over the current one: a popup of the screen below is put away.
void status_suspend_for_display();
// Frees every popup's background (the library is shut down).
void status_discard();

}  // namespace cui
