#pragma once
// Which fields are visible and selectable, and where the focus goes in each direction.

#include "cui/model.hpp"

namespace cui {

bool field_visible(const Screen& s, int i);
bool field_selectable(const Screen& s, int i);
// From `start` on in the direction (+1, -1), the first selectable field; -1 when the search stops.
int next_selectable(const Screen& s, int start, int dir);
// The field on the nearest row above (dir -1) or below (+1) the field `from`; -1 at the ends.
int row_step(const Screen& s, int from, int dir);
int first_visible_selectable(const Screen& s);
int last_visible_selectable(const Screen& s);
// The next visible button in the direction from the focused one; false (focus 0) when none.
bool next_button(Screen& s, int dir);
// Scrolls the body so that the field is in view (and its group, with screen flag bit 0, when the
// focus enters another group); true when the first visible line changed.
bool scroll_to_field(Screen& s, int i, int old_group);

}  // namespace cui
