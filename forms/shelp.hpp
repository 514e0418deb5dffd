#pragma once
// Help screens from the per-language help file "HELP.<ext>": sections that start at a line holding a
// marker such as "#HELP29" and run to the next '#'. A section is shown in a scrolling help form of
// the program's own set: fields 0 .. FMrows-7 are display-only lines whose FDdata helpdisplay points
// into the section (the program's usrEntry copies FDdlen characters from there), and field FMrows-6
// is a hidden one-character field where the cursor waits.

#include <cstdint>

#include "forms/records.hpp"

namespace forms {

// Reads HELP.<language> of the current directory in text mode (CR LF read as LF, Ctrl-Z ends it).
// Returns the zero-ended text, to be given to helpclose, or null when the file cannot be opened or
// its text does not fit in memory.
char* helpopen(const char* language);

// Shows the section after the first line holding `context` (the whole text when it is null) until
// Esc. Returns 0 shown; 1 no help text (a box says so until Esc); 2 the marker was not found (the text
// from its beginning is shown) or no '#' ends its section (it runs to the end of the text); 3 no
// memory for the section (a box says so until Esc); 4 the help form could not be opened.
int16_t helpdisplay(st* s, int16_t form, const char* text, const char* context);

// The usrChar that helpdisplay installs while help is shown: Up, Down, PgUp and PgDn scroll, Esc
// leaves, every other key beeps. Valid only for the key record helpdisplay hands to the help form.
void helpusrChar(st* s, int16_t form, int16_t field, fv* v);

// Frees a help text from helpopen; null is allowed.
void helpclose(char* text);

}  // namespace forms
