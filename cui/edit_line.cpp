/*
 * Holds the steps of a one-line edit round, working on the caller's text and the shared context.
 * An editor takes its column from start_column, loops on line_event, tests leaves_line, stores
 * with put_char and finishes through leave_when_full.
 */
#include "cui/edit_line.hpp"

#include <cstring>

#include "cui/events.hpp"
#include "cui/format.hpp"
#include "cui/keys.hpp"
#include "cui/platform.hpp"

namespace cui {

int start_column(int row, int col0, int width) {
    const CursorRecord& p = ctx().park;
    // With col0 10 and width 8, a cursor parked at column 12 gives 2; one at 18 is outside and
    // gives 0.
    return p.row == row && p.col >= col0 && p.col < col0 + width ? p.col - col0 : 0;
}

LineEvent line_event(Screen& s, cui_result* ev, bool show_cursor, int row, int col, bool leave_under_help) {
    if (show_cursor) cui_cursor_goto(row, col);
    next_event(s, ev);
    if (leave_under_help && ctx().help_overlaps) return LineEvent::leave;
    if (ev->code == kEvKey) return LineEvent::key;
    return ev->code == kEvMove && !ev->mouse_held ? LineEvent::none : LineEvent::leave;
}

bool leaves_line(uint16_t key) {
    switch (key) {
        case kKeyEsc:
        case kKeyShiftTab:
        case kKeyTab:
        case kKeyEnter:
        case kKeyUp:
        case kKeyDown:
            return true;
        default:
            return false;
    }
}

bool put_char(char* text, int pos, int len, int width, char c) {
    if (ctx().insert_mode) {
        if (len >= width) {
            cui_error_beep();
            return false;
        }
        // The extra byte carries the terminator along.
        std::memmove(text + pos + 1, text + pos, size_t(len - pos) + 1);
    }
    text[pos] = c;
    // Overtyping at the end lengthens the text, so it needs a new terminator.
    if (pos >= len) text[pos + 1] = '\0';
    return true;
}

bool leave_when_full(cui_field_def* d, const char* text, bool full, cui_result* ev) {
    if (!full || !(d->flags & kCuiAutoLeave)) return false;
    parse_value(d, text);
    ev->key = kKeyTab;
    return true;
}

}  // namespace cui
