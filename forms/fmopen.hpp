#pragma once
// Opening and closing a form window.

#include <cstdint>

#include "forms/records.hpp"

namespace forms {

// Saves the screen under the form, draws the window, its box and its masks. Returns 0 when the form
// is open (or was already), 1 when there is no memory to save the screen.
int16_t FMopen(st* s, int16_t form);
// Puts back the screen under an open form; does nothing for a closed one.
void FMclose(st* s, int16_t form);

}  // namespace forms
