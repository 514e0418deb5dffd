#pragma once
// Showing a form's fields and texts.

#include <cstdint>

#include "forms/records.hpp"

namespace forms {

// Shows every field of the form (their texts come from usrEntry).
void FMdisp(st* s, int16_t form, fv* v);
// Applies a pending scroll of the region, then shows one field with the text usrEntry supplies.
void FMdispFD(st* s, int16_t form, int16_t field, fv* v);
// Writes the first `length` characters of `text` from (row, column) on, one BIOS call per character.
void FMdispstr(const char* text, int16_t length, int16_t row, int16_t column, uint8_t attribute);

// Shows a mask in the window attribute: a mask of the scrolling region at its scrolled row, and only
// while that row lies in the region; any other mask at its own row.
void show_mask(const fm& f, const mk& m);

}  // namespace forms
