// Drawing a screen: window, title, body with its groups, buttons, the status line and the F1 label.

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/navigate.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// Composes a whole screen and keeps its parts up to date: title, body, buttons, status line and
// help label. draw_screen lays down the window first and the other parts on top of it; draw_body
// goes through groups to fields, each level under a BodyClip that keeps scrolled lines out of the
// frame and the buttons. scroll_body changes first_visible, from which body_row derives the rows,
// and redraws the body or shifts its cells.
constexpr char kHelpLabel[] = "F1=Help";

// A clip to the rows of the body (and of the clip already in force) for the life of a drawing.
class BodyClip {
  public:
    // The new limits are intersected with those in force, so a nested clip can only narrow the
    // area. A negative top or bottom sets no extra limit. The old limits come back in the
    // destructor, so clips must end in reverse order, as scopes do.
    BodyClip(const Screen& s, int top = -1, int bottom = -1) : t_(ctx().clip_top), b_(ctx().clip_bottom) {
        ctx().clip_top = int16_t(std::max<int>({t_, s.first_body_row, top < 0 ? 0 : top}));
        ctx().clip_bottom = int16_t(std::min<int>({b_, s.last_body_row, bottom < 0 ? 255 : bottom}));
    }
    ~BodyClip() {
        ctx().clip_top = t_;
        ctx().clip_bottom = b_;
    }
    BodyClip(const BodyClip&) = delete;
    BodyClip& operator=(const BodyClip&) = delete;

  private:
    int16_t t_, b_;
};

void draw_wrapped(int row, int col, const char* text, int width, uint8_t attr, int max_lines = 1000) {
    if (!text || width <= 0) return;
    int n = 0;
    for (const char* p = text; *p && n < max_lines; ++n) {
        WrappedLine l = wrap_line(p, width);
        out_text(row + n, col, l.start, l.length, attr);
        // Stops when wrapping makes no progress, which would otherwise repeat one line up to
        // max_lines.
        if (l.next == p) break;
        p = l.next;
    }
}

}  // namespace

int body_row(const Screen& s, int line) {
    return s.first_body_row + line - s.first_visible;
}

bool group_focused(const Screen& s, int g) {
    // With fields present the focused field decides; focus_group counts only on a screen without a
    // usable focus field.
    if (s.field_count > 0 && s.focus_field < s.field_count) return s.fields[s.focus_field].group == g;
    return s.focus_group == g;
}

uint8_t field_colour(const Screen& s, int i) {
    const FieldEntry& f = s.fields[i];
    return group_focused(s, f.group) ? f.value_focus : f.value_other;
}

void draw_title(Screen& s) {
    Drawing d;
    const bool main = s.type == kCuiMainScreen;
    const uint8_t frame_attr = main ? ctx().status_attr : s.colours[kColFrame];
    // The main screen's title bar covers the full width, while other screens keep their frame
    // corners.
    if (main)
        out_fill(s.top, s.left, s.frame[kFrHorizontal], s.width, frame_attr);
    else
        out_fill(s.top, s.left + 1, s.frame[kFrHorizontal], s.width - 2, frame_attr);
    LockedText title(s.title);
    if (!title) return;
    const char* t = title.get();
    int len = std::min(line_length(t), s.width - 3);
    if (len > 0) {
        char buf[82];
        buf[0] = ' ';
        std::memcpy(buf + 1, t, size_t(len));
        buf[len + 1] = ' ';
        // Centred with a blank on each side: 10 letters in a width of 40 start 14 columns in.
        out_text(s.top, s.left + (s.width - (len + 2)) / 2, buf, len + 2, s.colours[kColTitle]);
    }
    const char* nl = std::strchr(t, '\n');
    if (nl && s.extra_title_lines > 0) {
        // On a main screen the menu bar has the row below the title, so the further title lines
        // move down by one.
        int row = s.top + 1 + (main && s.menu_bar ? 1 : 0);
        draw_wrapped(row, s.left + 1, nl + 1, s.width - 4, s.colours[kColBackground],
                     std::min<int>(s.extra_title_lines, 10));
    }
}

void draw_body_scroll_bar(Screen& s) {
    if (s.pages > 1)
        draw_scroll_bar(s.first_body_row, s.scroll_col, s.visible_rows, s.first_visible, s.total_lines);
}

void draw_field_entry(Screen& s, int i) {
    Drawing d;
    BodyClip clip(s);
    FieldEntry& f = s.fields[i];
    const GroupEntry& g = s.groups[f.group];
    const bool focused = group_focused(s, f.group);
    // Without a label width of its own, the label may wrap over nearly the whole screen width.
    int lw = f.def->label_width > 0 ? f.def->label_width : s.width - 4;
    {
        LockedText label(f.def->label);
        // label_row counts from the group's first line, whereas draw_field takes the field's own
        // body line.
        draw_wrapped(body_row(s, g.first_line + f.label_row), s.left + f.label_col + 1, label.get(), lw,
                     focused ? f.label_focus : f.label_other);
    }
    draw_field(s, i, focused ? f.value_focus : f.value_other);
}

void draw_group(Screen& s, int gi, bool focused) {
    Drawing d;
    BodyClip clip(s);
    GroupEntry& g = s.groups[gi];
    {
        LockedText title(g.def->title);
        draw_wrapped(body_row(s, g.first_line), s.left + g.def->title_col + 1, title.get(),
                     s.width - g.def->title_col - 4, focused ? g.colour_focus : g.colour_other);
    }
    // A group's fields are contiguous and end where the next group's begin: with first fields 0
    // and 3, the first group draws 0 to 2.
    int end = gi + 1 < s.group_count ? s.groups[gi + 1].first_field : s.field_count;
    for (int fi = g.first_field; fi < end && s.fields; ++fi) draw_field_entry(s, fi);
}

void draw_body(Screen& s, bool scroll_bar) {
    Drawing d;
    {
        BodyClip clip(s);
        for (int r = s.first_body_row; r <= s.last_body_row; ++r)
            out_fill(r, s.left + 1, ' ', s.width - 2, s.colours[kColBackground]);
        for (int gi = 0; gi < s.group_count; ++gi) {
            const GroupEntry& g = s.groups[gi];
            if (g.first_line + g.height <= s.first_visible ||
                g.first_line >= s.first_visible + s.visible_rows)
                continue;
            draw_group(s, gi, group_focused(s, gi));
        }
    }
    if (scroll_bar) draw_body_scroll_bar(s);
}

void blank_buttons(Screen& s) {
    if (s.button_rows <= 0) return;
    Drawing d;
    for (int r = 0; r < s.button_rows; ++r)
        out_fill(s.last_body_row + 2 + r, s.left + 1, ' ', s.width - 2, s.colours[kColBackground]);
}

void draw_button(Screen& s, int i, bool focused) {
    ButtonEntry& b = s.buttons[i];
    // Buttons without text have width 0 from place_buttons and are not drawn.
    if (b.width <= 0) return;
    Drawing d;
    LockedText text(b.def->text);
    // While the buttons have the focus the default button loses its mark.
    const bool deflt = b.def->hotkey == 0x1C0D && s.state != kStateButtons;
    const uint8_t attr = focused ? s.colours[kColHighlight] : b.colour;
    out_fill(b.row, b.col, focused || deflt ? 0x10 : '<', 1, attr);
    // A focused button shows its hot letter in the same colour as the rest.
    if (focused)
        draw_hot_text(b.row, b.col + 1, text.get(), b.width - 2, attr, attr);
    else
        draw_hot_text(b.row, b.col + 1, text.get(), b.width - 2, attr, s.colours[kColHotKey]);
    out_fill(b.row, b.col + b.width - 1, focused || deflt ? 0x11 : '>', 1, attr);
}

// Fills the entries from left to right, starting two rows below the body, and wraps when a row is
// full. In a width of 30, buttons with 8 visible letters are 10 wide and use 12 with the gap; two
// fit, and the third would reach 36 against a limit of 26, so it starts a new row.
int place_buttons(Screen& s) {
    int i = 0, col = s.left + 2, row = s.last_body_row + 2, running = 0;
    for (cui_button_def* b = s.button_defs; b && i < s.button_count; b = b->link, ++i) {
        ButtonEntry& e = s.buttons[i];
        e.def = b;
        e.colour = s.colours[kColValueOther];
        LockedText text(b->text);
        if (!text || !*text.get()) {
            // The entry is still filled and counted, so button indexes keep matching the order of
            // the definitions.
            e.width = 0;
            e.row = int16_t(row);
            e.col = int16_t(col);
            continue;
        }
        int16_t vis = 0;
        line_count(text.get(), &vis);
        int w = vis + 2;
        // The first button of a row is placed whatever its width, so no row stays empty.
        if (running > 0 && running + w + 2 > s.width - 4) {
            ++row;
            col = s.left + 2;
            running = 0;
        }
        e.row = int16_t(row);
        e.col = int16_t(col);
        e.width = int16_t(w);
        col += w + 2;
        running += w + 2;
    }
    return i;
}

int draw_buttons(Screen& s) {
    Drawing d;
    int n = place_buttons(s);
    // The entries are placed for the main screen and panels too, but not drawn there.
    if (s.button_rows > 0 && s.type != kCuiMainScreen && s.type != kCuiPanel) {
        for (int k = 0; k < n; ++k) draw_button(s, k, false);
    }
    return n;
}

void button_focus(Screen& s, int old_index, int new_index) {
    // The old button goes first, so that equal indexes still end up focused. An index outside the
    // range, such as -1, skips its half.
    if (old_index >= 0 && old_index < s.button_count) draw_button(s, old_index, false);
    if (new_index >= 0 && new_index < s.button_count) {
        draw_button(s, new_index, true);
        help_follow(s, s.buttons[new_index].def->help);
    }
}

void draw_screen(Screen& s, bool scroll_bar) {
    Drawing d;
    // The window blanks the inside and draws the top edge, so it has to precede the title and the
    // body.
    draw_window(s.top, s.left, s.height, s.width, s.frame, s.colours[kColFrame], s.colours[kColBackground]);
    draw_title(s);
    draw_body(s, scroll_bar && s.pages > 1);
    if (s.type == kCuiMainScreen && s.menu_bar) draw_menu_bar(s);
    if (s.button_rows > 0 && s.type != kCuiMainScreen && s.type != kCuiPanel) {
        out_fill(s.last_body_row + 1, s.left + 1, s.frame[kFrSeparator], s.width - 2, s.colours[kColFrame]);
        draw_buttons(s);
    }
}

void draw_status_line(Screen& s) {
    if (s.flags & kCuiAutoHelp) return;
    Drawing d;
    const Context& c = ctx();
    int row = c.rows - 1;
    out_fill(row, 0, ' ', 80, c.status_attr);
    const char* status = nullptr;
    int len = 0;
    LockedText help(c.current_help);
    // Only a help text that begins with this byte carries a status line: the rest of its first
    // line, cut to 80 cells. Otherwise the row stays blank.
    if (help && help.get()[0] == '\x01') {
        status = help.get() + 1;
        len = std::min(line_length(status), 80);
    }
    if (status) out_text(row, 0, status, len, c.status_attr);
}

void blank_help_label() {
    Drawing d;
    const Context& c = ctx();
    out_fill(0, c.help_label_col, ' ', c.help_label_len, c.status_attr);
}

void draw_help_label(Screen& s) {
    Drawing d;
    const Context& c = ctx();
    // Blanked even when no label follows, so the label disappears once there is no current help.
    blank_help_label();
    if (c.current_help && !(s.flags & kCuiAutoHelp))
        out_text(0, c.help_label_col, kHelpLabel, c.help_label_len, c.status_attr);
}

namespace {

// Direct output: the body's cells move one row (dir +1 up, -1 down) and only the row left free is
// drawn.
void shift_body(Screen& s, int dir) {
    Drawing d;
    const int cols = s.width - 2;
    uint8_t cells[160];
    const int from = dir > 0 ? s.first_body_row : s.last_body_row;
    const int to = dir > 0 ? s.last_body_row : s.first_body_row;
    // Goes in the direction that reads each row before it is overwritten. With body rows 5 to 8
    // and dir +1, rows 5, 6 and 7 take 6, 7 and 8, and row 8 is left to draw.
    for (int r = from; r != to; r += dir) {
        out_read(r + dir, s.left + 1, cols, cells);
        out_write(r, s.left + 1, cols, cells);
    }
    {
        // Narrows the body to the freed row, so draw_body changes no other; it needs first_visible
        // to be updated already.
        BodyClip row(s, to, to);
        draw_body(s, false);
    }
    draw_body_scroll_bar(s);
}

}  // namespace

bool scroll_body(Screen& s, int dir) {
    // With 30 lines and 10 visible rows the last possible first line is 20. A step beyond either
    // end returns false before anything has changed.
    int max_first = std::max(0, s.total_lines - s.visible_rows);
    int n = s.first_visible + dir;
    if (n < 0 || n > max_first) return false;
    bool help_open = ctx().help.shown != 0;
    // The help window must be gone before the body moves, or its cells would be shifted along with
    // the text.
    if (help_open) help_close();
    bool had = s.hl.def != nullptr;
    // Comes before first_visible changes, because the saved bar cells and the field's rows belong
    // to the old position.
    unhighlight(s);
    s.first_visible = int16_t(n);
    if (ctx().bios_output || s.visible_rows < 2)
        draw_body(s, true);
    else
        shift_body(s, dir);
    // The highlight returns only if there was one and the focused field is still in view after the
    // step.
    if (had && s.state == kStateFields && field_visible(s, s.focus_field)) highlight(s);
    if (help_open) help_for_focus(s);
    return true;
}

}  // namespace cui
