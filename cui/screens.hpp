#pragma once
// Screen records: creation, release and the focus drawing the entry points share.

#include "cui/model.hpp"

namespace cui {

// Frees the top screen (writing back what it covered when `restore`) and pops the stack.
void release_top_screen(bool restore);
// Frees a screen's run-time arrays.
void free_arrays(Screen& s);
// Builds the group and field arrays for the definitions (false when memory runs out).
bool build_groups(Screen& s, cui_group_def* groups);
// The focus moves onto field i (from field `old` or -1): old look removed, view scrolled, groups
// redrawn when the group changed, the new one highlighted and its help made current.
void focus_to_field(Screen& s, int i, int old);
void focus_to_button(Screen& s, int old_button, int i);
// The title's line count less 1, not below 0.
int extra_title_lines(const char* title);

}  // namespace cui
