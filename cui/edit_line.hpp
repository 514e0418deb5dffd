#pragma once
// The steps the one-line editors share (text, number, date and time): where the cursor starts,
// reading a round's event, the keys that leave, storing a typed character and leaving when full.

#include <cstdint>

#include "cui/model.hpp"

namespace cui {

// The column the editor starts at: where a click left the cursor on the field's row, else 0.
int start_column(int row, int col0, int width);

enum class LineEvent {
    key,    // a key is in the record
    none,   // a plain move of the mouse with the button up: read again
    leave,  // any other mouse event, or the help window covers the field
};
// Shows the cursor at (row, col) unless hidden and reads the next event. With `leave_under_help`
// the editor leaves whenever the help window covers the focused field.
LineEvent line_event(Screen& s, cui_result* ev, bool show_cursor, int row, int col, bool leave_under_help);

// Esc, Shift+Tab, Tab, Enter, Up and Down end every one-line editor.
bool leaves_line(uint16_t key);

// Stores a typed character at `pos` of a text of `len` characters that holds at most `width`: in
// insert mode the rest moves right, and a full text refuses it (false, with the error beep).
bool put_char(char* text, int pos, int len, int width, char c);

// A typed character filled the field: with flag 0010h the editor leaves as if Tab had been
// pressed, the value taken from the text first.
bool leave_when_full(cui_field_def* d, const char* text, bool full, cui_result* ev);

}  // namespace cui
