#pragma once
// Starting and ending a form set.

#include "forms/records.hpp"

namespace forms {

// Finds the video mode, display kind, screen width, cursor shape and video segment; clears the
// screen when the whole STrflgs word is 0.
void FMentry(st* s);
// Closes every form, clears the screen when the whole STrflgs word is 0 and puts the cursor shape back.
void FMexit(st* s);

}  // namespace forms
