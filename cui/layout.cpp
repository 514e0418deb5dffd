/*
 * Turns the linked definitions hanging from a Screen into its tables of sizes and positions.
 * setup_groups measures the titles and fills the field entries through setup_field, layout_groups
 * places them on body lines, and layout_window fits the window to the result, with layout_body
 * deriving the visible rows. layout_menu_bar reads the window's top and left, and compute_pages
 * its visible rows, so both need the final window. Hot keys go into a separate table that
 * find_accelerator searches.
 */
#include "cui/layout.hpp"

#include <algorithm>
#include <cstring>

#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/text.hpp"

namespace cui {

// The range test needs the text types to stay numbered without a gap; a new type numbered in
// between would count as text.
bool is_text_type(int type) {
    return type >= kCuiText && type <= kCuiTextScan;
}

bool is_list_type(int type) {
    return type >= kCuiList && type <= kCuiRadioList;
}

bool is_row_type(int type) {
    return type == kCuiRadioRow || type == kCuiCheckRow;
}

bool is_wrapped_text(const cui_field_def* d) {
    return is_text_type(d->type) && (d->flags & (kCuiReadOnly | kCuiNotSelectable)) &&
           !(d->flags & kCuiSingleLine);
}

namespace {

// The extra pointer leads to two bytes, rows then columns. A null one yields a static 0 by 0 box,
// so callers can index the result without a test.
const uint8_t* box_size(const cui_field_def* d) {
    static const uint8_t kNone[2] = {0, 0};
    return d->extra ? static_cast<const uint8_t*>(d->extra) : kNone;
}

// Each item costs 5 columns beyond its characters, and the newlines and tildes are counted too:
// "~Red\n~Green" has 11 characters and 2 items, which gives 21.
int row_text_width(const cui_field_def* d) {
    LockedText items(static_cast<const char*>(d->extra));
    int len = items ? int(std::strlen(items.get())) : 0;
    return len + 5 * line_count(items.get(), nullptr);
}

// Type 10: the text wrapped in its own buffer at the box's columns.
void wrap_in_place(cui_field_def* d) {
    char* buf = static_cast<char*>(d->value);
    int cols = box_size(d)[1];
    if (!buf || cols <= 0) return;
    char* p = buf;
    while (*p) {
        WrappedLine l = wrap_line(p, cols);
        char* brk = p + l.length;
        // The rest fits on this line. Stopping here also keeps p from stepping over the
        // terminator.
        if (!*brk) break;
        // Exactly one character separates the two lines, so it can become the newline and the text
        // keeps its length.
        if (l.next == brk + 1) {
            *brk = '\n';
            p = brk + 1;
        } else {
            // A word cut at the box's width.
            int len = int(std::strlen(buf));
            // Inserting needs one more character. The buffer must hold value_width characters plus
            // the terminator, which the move carries along. At 5 columns "abcdefghijkl" becomes
            // "abcde\nfghij\nkl", provided value_width is at least 14.
            if (len < d->value_width) {
                std::memmove(brk + 1, brk, size_t(len - (brk - buf)) + 1);
                *brk = '\n';
            } else {
                *brk = '\n';
            }
            p = brk + 1;
        }
    }
}

}  // namespace

// A text field with display_width 0 gets value_width written back into its definition, which the
// wrapping below relies on. For lists value_width is the number of item rows, and the box adds 2.
// An empty wrapped text has height 0.
int field_height(cui_field_def* d) {
    if (is_text_type(d->type) && d->display_width == 0) d->display_width = d->value_width;
    if (is_wrapped_text(d)) {
        int16_t lines = 0, wide = 0;
        LockedText t(static_cast<const char*>(d->value));
        cui_text_measure(t.get(), d->display_width, &lines, &wide);
        return lines;
    }
    if (d->type == kCuiTextBox) return box_size(d)[0] + 2;
    if (is_list_type(d->type)) return d->value_width + 2;
    return 1;
}

// Repeats the display_width default of field_height, so the two can be called in either order. The
// fixed widths match the longest texts of their kind, such as "12/05/1991" and "09:05:07".
int field_width(cui_field_def* d) {
    switch (d->type) {
        case kCuiText:
        case kCuiTextSet:
        case kCuiTextScan:
            if (d->display_width == 0) d->display_width = d->value_width;
            return d->display_width;
        case kCuiDate:
            return 10;
        case kCuiTime:
            return 8;
        case kCuiTextBox:
            return box_size(d)[1] + 3;
        case kCuiList:
            return d->display_width + 4;
        case kCuiCheckList:
        case kCuiRadioList:
            return d->display_width + 6;
        case kCuiRadioRow:
        case kCuiCheckRow:
            return row_text_width(d);
        default:
            return d->value_width;
    }
}

// Expects the entry's def to be set already. The label is measured against the window width before
// layout_window changes it, unless the definition gives its own label_width.
void setup_field(Screen& s, int index, int group) {
    FieldEntry& f = s.fields[index];
    cui_field_def* d = f.def;
    int lw = d->label_width > 0 ? d->label_width : s.width - 4;
    {
        LockedText label(d->label);
        cui_text_measure(label.get(), lw, &f.label_lines, &f.label_width);
    }
    if (d->type == kCuiTextBox) wrap_in_place(d);
    f.height = int16_t(field_height(d));
    f.width = int16_t(field_width(d));
    f.value_other = s.colours[kColValueOther];
    f.value_focus = s.colours[kColValueFocus];
    f.highlight = s.colours[kColHighlight];
    f.label_other = s.colours[kColLabelOther];
    f.label_focus = s.colours[kColLabelFocus];
    f.first_item = f.hscroll = f.longest = f.items = f.current = 0;
    f.group = int16_t(group);
    if (is_list_type(d->type) || is_row_type(d->type)) {
        LockedText items(static_cast<const char*>(d->extra));
        f.items = int16_t(line_count(items.get(), &f.longest));
        // These types keep one int16_t index in value, so it can be checked here. An index outside
        // the items is set to 0 in the caller's own variable.
        if (d->type == kCuiList || d->type == kCuiRadioList || d->type == kCuiRadioRow) {
            int16_t* sel = static_cast<int16_t*>(d->value);
            if (sel && (*sel < 0 || *sel >= f.items)) *sel = 0;
            // Scrolls so that the selected item lands on the last visible row. With height 7 there
            // are 5 rows; selection 8 gives first_item 4, showing items 4 to 8.
            if (sel && d->type != kCuiRadioRow && *sel >= f.height - 2)
                f.first_item = int16_t(*sel - f.height + 3);
            if (sel) f.current = *sel;
        }
    }
    if (d->type == kCuiTime) s.time_field = int16_t(index);
}

// Fields are numbered straight through all groups, so a group's fields run from its first_field up
// to the next group's. layout_groups depends on this. Both walks stop at the counts as well as at
// the end of the list, which keeps them inside the tables.
void setup_groups(Screen& s) {
    s.time_field = -1;
    int fi = 0, gi = 0;
    for (cui_group_def* g = s.group_defs; g && gi < s.group_count; g = g->next, ++gi) {
        GroupEntry& e = s.groups[gi];
        e.def = g;
        {
            LockedText title(g->title);
            cui_text_measure(title.get(), s.width - g->title_col - 4, &e.title_lines, &e.title_width);
        }
        e.colour_other = s.colours[kColGroupOther];
        e.colour_focus = s.colours[kColGroupFocus];
        e.first_field = int16_t(fi);
        if (!s.fields) continue;
        for (cui_field_def* f = g->first; f && fi < s.field_count; f = f->next, ++fi) {
            s.fields[fi].def = f;
            setup_field(s, fi, gi);
        }
    }
}

// A label_row of -1 means the next free row, which starts one row below the title and then follows
// each field's label or value, whichever ends lower. A value_row of -1 puts the value under the
// label. Rows are relative to the group; adding the running sum turns them into body lines.
void layout_groups(Screen& s) {
    int running = 0;
    for (int gi = 0; gi < s.group_count; ++gi) {
        GroupEntry& g = s.groups[gi];
        g.first_line = int16_t(running);
        int height = g.title_lines;
        int width = g.title_width + g.def->title_col;
        int next_free = g.title_lines + 1;
        int end = gi + 1 < s.group_count ? s.groups[gi + 1].first_field : s.field_count;
        for (int fi = g.first_field; fi < end && s.fields; ++fi) {
            FieldEntry& f = s.fields[fi];
            const cui_field_def* d = f.def;
            f.label_row = int16_t(d->label_row == -1 ? next_free : d->label_row);
            f.label_col = int16_t(std::max<int>(d->label_col, 0));
            f.value_row_off = int16_t(d->value_row == -1 ? f.label_lines : d->value_row);
            f.value_col_off = int16_t(std::max<int>(d->value_col, 0));
            int row = f.label_row + f.value_row_off;
            f.col = int16_t(f.label_col + f.value_col_off);
            height = std::max({height, row + f.height, f.label_row + f.label_lines});
            width = std::max({width, f.col + f.width, f.label_col + f.label_width});
            next_free = std::max(row + f.height, f.label_row + f.label_lines);
            f.line = int16_t(row + running);
        }
        g.height = int16_t(height);
        g.width = int16_t(width);
        running += height;
    }
    s.total_lines = int16_t(running);
}

// The 2 rows taken off are the frame, and buttons cost one row more than they fill, for the
// separator. Height 8 with one button row and no extra title lines or menu leaves 8 - 2 - 2 = 4
// body rows.
void layout_body(Screen& s) {
    int menu_row = s.type == kCuiMainScreen && s.menu_bar ? 1 : 0;
    int button_area = s.button_rows > 0 ? s.button_rows + 1 : 0;
    s.visible_rows = int16_t(s.height - s.extra_title_lines - button_area - menu_row - 2);
    s.first_body_row = int16_t(s.top + s.extra_title_lines + menu_row + 1);
    s.last_body_row = int16_t(s.first_body_row + s.visible_rows - 1);
    s.scroll_col = int16_t(s.left + s.width - 2);
}

int button_rows(cui_button_def* list, int width, int* last_width) {
    int rows = 0, row_width = 0;
    bool any = false;
    for (cui_button_def* b = list; b;) {
        LockedText text(b->text);
        if (!text || !*text.get()) {
            b = b->link;
            continue;
        }
        int w = int(std::strlen(text.get())) + 4;
        any = true;
        // The button is not stepped over here, so the next pass measures it again on the empty
        // row. The row_width > 0 test lets a button wider than the whole row through; without it
        // the loop would never end.
        if (row_width + w > width && row_width > 0) {
            // A new row starts with this button.
            ++rows;
            row_width = 0;
            continue;
        }
        row_width += w;
        b = b->link;
    }
    if (last_width) *last_width = row_width;
    return rows + (any ? 1 : 0);
}

bool layout_window(Screen& s) {
    int needed = 0;
    {
        LockedText title(s.title);
        if (title) needed = text_width(title.get()) + 2;
    }
    int last = 0;
    // Buttons claim width only if they fit on one row, because last is the width of the last row
    // alone.
    if (button_rows(s.button_defs, s.width - 4, &last) == 1) needed = std::max(needed, last);
    for (int gi = 0; gi < s.group_count; ++gi) needed = std::max<int>(needed, s.groups[gi].width);
    // Without groups the width stays as it was, whatever the title needs.
    if (s.group_count == 0) needed = s.width - 4;
    if (needed < s.width - 4)
        s.width = int16_t(std::max(needed + 4, 20));
    else if (needed > s.width - 4)
        s.width = int16_t(needed + 4);
    if (s.width > 76) return false;
    if (s.left + s.width > 76) s.left = int16_t(77 - s.width);
    // The rows are counted again because the buttons may break differently at the new width.
    s.button_rows = s.type == kCuiPanel ? 0 : int16_t(button_rows(s.button_defs, s.width - 4, nullptr));
    // The first call supplies visible_rows for trimming the height; the second is needed because
    // height and top may have changed since. With 10 visible rows and 4 lines the window loses 6
    // rows.
    layout_body(s);
    if (s.group_count > 0 && s.visible_rows > s.total_lines)
        s.height = int16_t(s.height - (s.visible_rows - s.total_lines));
    int rows = ctx().rows;
    if (s.top + s.height > rows - 2) s.top = int16_t(rows - s.height - 2);
    layout_body(s);
    return true;
}

namespace {

constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Builds the key word for Alt with the hot letter: the scan code in the high byte and a low byte
// of 0. Index 5, for F, gives 0x2100. A hot character that is not a letter gives 0.
uint16_t alt_key_of(const char* text) {
    uint8_t c = upper(cui_hotkey_char(text));
    if (c < 'A' || c > 'Z') return 0;
    return uint16_t(kLetterScan[c - 'A'] << 8);
}

}  // namespace

void layout_menu_bar(Screen& s) {
    int col = s.left + 2;
    int i = 0;
    for (cui_menu_def* e = s.menu_bar; e && i < s.menu_count; e = e->next, ++i) {
        MenuEntry& m = s.menus[i];
        LockedText text(e->text);
        int len = text ? int(std::strlen(text.get())) : 0;
        m.def = e;
        m.row = int16_t(s.top + 1);
        m.col = int16_t(col);
        // One character is left out for the tilde. "~File" is 5 long and 4 wide, and the next
        // entry starts 8 columns further on.
        m.text_width = int16_t(len - 1);
        m.alt_key = text ? alt_key_of(text.get()) : 0;
        m.items = 0;
        m.last = nullptr;
        int longest = 0;
        for (cui_menu_def* it = e->items; it; it = it->next) {
            ++m.items;
            m.last = it;
            LockedText t(it->text);
            int16_t w = 0;
            line_count(t.get(), &w);
            longest = std::max<int>(longest, w);
        }
        m.pull_height = int16_t(m.items + 2);
        m.pull_width = int16_t(longest + 6);
        m.pull_left = int16_t(col - 1);
        m.left_char = 0xC3;
        m.right_char = 0xC1;
        // Shifts a pull-down that would pass column 76 so that its right edge lands exactly there;
        // it then no longer starts just left of its title.
        if (m.pull_left + m.pull_width - 1 > 76) {
            m.pull_left = int16_t(77 - m.pull_width);
            m.left_char = 0xC1;
        }
        col += len + 3;
    }
}

// Key 0 means no hot key, and entries beyond kAccelerators are dropped. The order matters when
// keys repeat, since find_accelerator takes the first match: buttons come first, then each menu
// title followed by its items.
void build_accelerators(Screen& s) {
    int n = 0;
    auto add = [&](uint16_t key, int16_t result, cui_menu_def* item) {
        if (key == 0 || n >= kAccelerators) return;
        s.accel[n++] = {key, result, item};
    };
    for (cui_button_def* b = s.button_defs; b; b = b->link) add(b->hotkey, b->result, nullptr);
    for (cui_menu_def* e = s.menu_bar; e; e = e->next) {
        add(e->hotkey, e->result, e);
        for (cui_menu_def* it = e->items; it; it = it->next) add(it->hotkey, it->result, it);
    }
    s.accel_count = int16_t(n);
}

int find_accelerator(const Screen& s, uint16_t key) {
    for (int i = 0; i < s.accel_count; ++i) {
        if (s.accel[i].key != key) continue;
        // A disabled item ends the search, so a later entry with the same key is not tried.
        if (s.accel[i].item && (s.accel[i].item->flags & kCuiMenuDisabled)) return -1;
        return i;
    }
    return -1;
}

void compute_pages(Screen& s) {
    // Rounds up, so 25 lines on 10 rows make 3 pages. The test avoids dividing by zero.
    s.pages = s.visible_rows > 0 ? int16_t((s.total_lines + s.visible_rows - 1) / s.visible_rows) : 0;
}

int group_of_line(const Screen& s, int line, int* offset) {
    int sum = 0;
    for (int gi = 0; gi < s.group_count; ++gi) {
        if (sum + s.groups[gi].height > line) {
            *offset = line - sum;
            return gi;
        }
        sum += s.groups[gi].height;
    }
    if (s.group_count == 0) {
        *offset = 0;
        return -1;
    }
    int gi = s.group_count - 1;
    *offset = line - s.groups[gi].first_line;
    return gi;
}

}  // namespace cui
