#pragma once
// The run loop's parts: the key table, the mouse table and the menu bar.

#include "cui/model.hpp"

namespace cui {

struct Run {
    Screen& s;
    cui_result* ev;
    int round_field;  // the focused field at the start of the round (-1 none)
    int16_t round_state;
    bool done = false;

    void end(int16_t code) {
        ev->code = code;
        done = true;
    }
};

void run_key(Run& run);
void run_mouse(Run& run, int hit);

// Focus moves shared by the tables.
void to_field(Run& run, int i);
void to_buttons(Run& run, int button);
void buttons_to_field(Run& run, int i);
// After a keyboard focus move: result 24 when the field of the round's start asks for it.
void check_left(Run& run);
// The body scrolled: the focus is kept in view (dir -1 up: the last visible field).
void keep_focus_in_view(Run& run, int dir);

// The menu bar.
void menu_enter(Run& run, int entry, bool open);
void menu_leave(Run& run);
void menu_select_entry(Run& run, int entry);
void menu_item_step(Run& run, int dir);
// Chooses a pull-down item: ends with its result (or opens the help for an F1 item).
void menu_choose(Run& run, cui_menu_def* item);

}  // namespace cui
