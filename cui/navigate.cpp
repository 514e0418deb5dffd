/*
 * Decides where the focus and the view of a screen go, working on the field and button arrays
 * without drawing. The searches return an index, or -1 when there is no target, and leave the
 * screen unchanged; next_button and scroll_to_field write their outcome into it. Lines are counted
 * from the top of the body, and first_visible maps them to the view.
 */
#include "cui/navigate.hpp"

#include <algorithm>

namespace cui {

bool field_visible(const Screen& s, int i) {
    if (!s.fields || i < 0 || i >= s.field_count) return false;
    const FieldEntry& f = s.fields[i];
    if (f.height <= 0 || f.width <= 0) return false;
    return f.line >= s.first_visible && f.line + f.height <= s.first_visible + s.visible_rows;
}

bool field_selectable(const Screen& s, int i) {
    if (!s.fields || i < 0 || i >= s.field_count) return false;
    const FieldEntry& f = s.fields[i];
    return !(f.def->flags & kCuiNotSelectable) && f.height > 0 && f.width > 0;
}

// The clamp stops the walk at either end instead of wrapping; a step that no longer moves means
// nothing was found.
int next_selectable(const Screen& s, int start, int dir) {
    if (s.field_count == 0) return -1;
    int i = std::clamp(start, 0, s.field_count - 1);
    while (!field_selectable(s, i)) {
        int n = std::clamp(i + dir, 0, s.field_count - 1);
        if (n == i) return -1;
        i = n;
    }
    return i;
}

// Relies on the fields of one row being neighbours in the array, since it finds the row by walking
// from `from` until the line changes.
int row_step(const Screen& s, int from, int dir) {
    if (from < 0 || from >= s.field_count) return -1;
    const int line = s.fields[from].line;
    const int col = s.fields[from].col;
    int i = from;
    while (s.fields[i].line == line) {
        int n = i + dir;
        if (n < 0 || n >= s.field_count) return -1;
        i = n;
    }
    const int row = s.fields[i].line;
    // The run of fields on that row.
    int a = i, b = i;
    while (a - 1 >= 0 && s.fields[a - 1].line == row) --a;
    while (b + 1 < s.field_count && s.fields[b + 1].line == row) ++b;
    int best = -1;
    if (dir < 0) {
        for (int k = a; k <= b; ++k)
            if (s.fields[k].col >= col && (best < 0 || s.fields[k].col < s.fields[best].col)) best = k;
        if (best < 0)
            for (int k = a; k <= b; ++k)
                if (best < 0 || s.fields[k].col > s.fields[best].col) best = k;
    } else {
        for (int k = a; k <= b; ++k)
            if (s.fields[k].col <= col && (best < 0 || s.fields[k].col > s.fields[best].col)) best = k;
        if (best < 0) best = a;
    }
    return best;
}

int first_visible_selectable(const Screen& s) {
    if (s.field_count == 0) return -1;
    int i = 0;
    while (i < s.field_count - 1 && !(s.fields[i].line >= s.first_visible && field_selectable(s, i))) ++i;
    return field_visible(s, i) && field_selectable(s, i) ? i : -1;
}

int last_visible_selectable(const Screen& s) {
    if (s.field_count == 0) return -1;
    int i = s.field_count - 1;
    while (i > 0 && !(field_visible(s, i) && field_selectable(s, i))) --i;
    return field_visible(s, i) && field_selectable(s, i) ? i : -1;
}

bool next_button(Screen& s, int dir) {
    for (int i = s.focus_button + dir; i >= 0 && i < s.button_count; i += dir) {
        if (s.buttons[i].width > 0) {
            s.focus_button = int16_t(i);
            return true;
        }
    }
    s.focus_button = 0;
    return false;
}

bool scroll_to_field(Screen& s, int i, int old_group) {
    if (i < 0 || i >= s.field_count) return false;
    const int before = s.first_visible;
    const FieldEntry& f = s.fields[i];
    int first = s.first_visible;
    const int max_first = std::max(0, s.total_lines - s.visible_rows);
    if ((s.flags & kCuiKeepGroupInView) && f.group != old_group) {
        const GroupEntry& g = s.groups[f.group];
        if (g.first_line < first)
            first = g.first_line;
        else if (g.first_line + g.height > first + s.visible_rows)
            first = g.first_line + g.height - s.visible_rows;
    }
    if (f.line < first)
        first = f.line;
    else if (f.line + f.height > first + s.visible_rows)
        first = f.line + f.height - s.visible_rows;
    s.first_visible = int16_t(std::clamp(first, 0, max_first));
    return s.first_visible != before;
}

}  // namespace cui
