#pragma once
// Editing a form: one field, or the navigation loop over all of them.

#include <cstdint>

#include "forms/records.hpp"

namespace forms {

// Edits one field until a key or a call-back ends it; the key that ended it stays in `v`.
void FMreadFD(st* s, int16_t form, int16_t field, fv* v);
// Edits the form's fields from FMcurFD on, moving by the keys that end them, until a call-back asks
// to leave the form. The form must hold at least one field that is not display-only.
void FMread(st* s, int16_t form, fv* v);

}  // namespace forms
