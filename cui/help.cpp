/*
 * Runs the one help window, whose state sits in ctx().help and whose text comes from
 * ctx().current_help. help_for_focus finds the focused place; help_open puts the window clear of
 * it where it can, keeps the cells beneath and draws. help_close puts those cells back and clears
 * the state. help_follow swaps the text or reopens the window when the focus moves, and help_modal
 * runs the keys and the mouse. The text stays locked while the window is open, with h.source
 * naming what to unlock.
 */
#include "cui/help.hpp"

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/events.hpp"
#include "cui/keys.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// The frame takes columns 22 to 76. Text starts at 24 and wraps after 50, so it ends at 73 at the
// latest and stays clear of the scroll bar in 75.
constexpr int kHelpWidth = 55;
constexpr int kHelpLeft = 22;
constexpr int kHelpWrap = 50;

const uint8_t* help_colours() {
    return ctx().palette->sets[6];
}

void draw_text_rows() {
    HelpWindow& h = ctx().help;
    const uint8_t* col = help_colours();
    Drawing d;
    for (int r = 0; r < h.visible_rows; ++r)
        out_fill(h.text_row + r, h.left + 1, ' ', h.width - 2, col[kColBackground]);
    const char* p = skip_wrapped(h.text, h.first_line, kHelpWrap);
    for (int r = 0; r < h.visible_rows && p && *p; ++r) {
        WrappedLine l = wrap_line(p, kHelpWrap);
        out_text(h.text_row + r, h.left + 2, l.start, l.length, col[kColBackground]);
        // A wrap step without progress would repeat the same line on the remaining rows, so
        // drawing ends there.
        if (l.next == p) break;
        p = l.next;
    }
    if (h.scroll_col) draw_scroll_bar(h.text_row, h.scroll_col, h.visible_rows, h.first_line, h.total_lines);
    h.last_drawn = h.text;
}

void draw_help_window() {
    HelpWindow& h = ctx().help;
    const uint8_t* col = help_colours();
    Drawing d;
    draw_window(h.top, h.left, h.height, h.width, kFrames[2], col[kColFrame], col[kColBackground]);
    static const char kTitle[] = " Help ";
    out_text(h.top, h.left + (h.width - 6) / 2, kTitle, 6, col[kColGroupOther]);
    if (!h.non_modal) {
        const int sep = h.text_row + h.visible_rows;
        out_fill(sep, h.left + 1, 0xC4, h.width - 2, col[kColFrame]);
        if (h.ok_shown) out_text(sep + 1, h.left + 2, "\x10Ok\x11", 4, col[kColHighlight]);
    }
    draw_text_rows();
}

// Rows overlap as half-open ranges. Of the columns only the right edge is compared, exclusive: a
// field ending in column 21 gives right_col 22 and is clear. The shadow is not counted.
bool covers(const HelpWindow& h, int row, int height, int right_col) {
    return right_col > kHelpLeft && row + height > h.top && row < h.top + h.height;
}

void scroll_to(int first) {
    HelpWindow& h = ctx().help;
    int max_first = std::max(0, h.total_lines - int(h.visible_rows));
    first = std::clamp(first, 0, max_first);
    if (first == h.first_line) return;
    h.first_line = int16_t(first);
    draw_text_rows();
}

}  // namespace

const char* help_window_text(const char* help) {
    if (!help) return nullptr;
    if (help[0] != '\x01') return help;
    const char* nl = std::strchr(help, '\n');
    // With a status part but no newline the result is the empty string at the end of the text, not
    // null.
    return nl ? nl + 1 : help + std::strlen(help);
}

bool help_open_now() {
    return ctx().help.shown != 0;
}

void help_close() {
    Context& c = ctx();
    HelpWindow& h = c.help;
    if (!h.shown) return;
    // This must be the rectangle that help_open saved, one row and two columns larger than the
    // window for its shadow, and it must be written back before the buffer is freed.
    restore_cells(h.saved, h.top, h.left, h.height + 1, h.width + 2);
    h.saved = static_cast<uint8_t*>(mem_free(h.saved));
    if (h.source) text_unlock(h.source);
    h = {};
    c.help_overlaps = 0;
    // The restored cells show the bar as it was when they were last saved, so it is drawn afresh.
    if (Screen* s = top(); s && s->pages > 1) draw_body_scroll_bar(*s);
}

void help_open(Screen& s, int row, int height, int right_col, bool modal) {
    Context& c = ctx();
    if (!c.current_help) return;
    help_close();
    HelpWindow& h = c.help;
    h.source = c.current_help;
    h.text = help_window_text(text_lock(c.current_help));
    h.group = s.field_count > 0 && s.state == kStateFields ? s.fields[s.focus_field].group : int16_t(-1);
    const int rows = c.rows;
    int16_t lines = 0, wide = 0;
    cui_text_measure(h.text, kHelpWrap, &lines, &wide);
    h.total_lines = lines;
    h.width = kHelpWidth;
    h.left = kHelpLeft;
    h.height = int16_t(rows - 5);
    h.non_modal = modal ? 0 : -1;
    int visible = h.height - 4;
    const bool automatic = !modal && (s.flags & kCuiAutoHelp);
    if (automatic) {
        visible = c.auto_help_rows;
        h.height = int16_t(visible + 2);
    } else if (lines < visible) {
        // Two frame rows, the separator and the Ok row add 4: two lines of text make height 6. An
        // automatic window has only the frame, hence its 2.
        visible = lines;
        h.height = int16_t(lines + 4);
    }
    // When the room beside the focus leaves a long text too few rows, the window takes ten rows
    // even if that covers the focus. keep_end moves the top up so that the bottom edge stays where
    // it was.
    auto raise = [&](bool keep_end) {
        if (h.height < 10 && lines > h.height - 4) {
            h.height = 10;
            if (keep_end) h.top = int16_t(rows - 2 - h.height);
        }
    };
    // The larger side of the focus gets the window. On 25 rows a field in row 5 has 19 rows below
    // it, and height 6 gives top 17. Only if that meets the field does the window start right
    // under it and fill the space to the same end.
    if (rows - (row + height) > row) {
        h.top = int16_t(rows - h.height - 2);
        if (covers(h, row, height, right_col)) {
            h.top = int16_t(row + height);
            h.height = int16_t(rows - h.top - 2);
            raise(true);
        }
    } else {
        h.top = 3;
        if (covers(h, row, height, right_col)) {
            // Leaves one row free between shadow and focus: row 15 gives height 10, so rows 3 to
            // 12 with the shadow in 13.
            h.height = int16_t(row - 5);
            raise(false);
        }
    }
    c.help_overlaps = covers(h, row, height, right_col) ? -1 : 0;
    // The placement may have changed the height, so the text rows are counted again from it.
    if (!automatic) visible = h.height - 4;
    h.visible_rows = uint8_t(std::max(visible, 0));
    h.text_row = int16_t(h.top + 1);
    h.scroll_col = lines > h.visible_rows ? int16_t(h.left + h.width - 2) : int16_t(0);
    h.first_line = 0;
    h.ok_shown = modal ? -1 : 0;
    h.ok_len = 4;
    // Must come before the first drawing, or closing would put the window's own cells back.
    h.saved = save_cells(h.top, h.left, h.height + 1, h.width + 2);
    h.shown = -1;
    draw_help_window();
}

void help_for_focus(Screen& s, bool modal) {
    int row = 0, height = 1, right = 0;
    if (s.state == kStateButtons && s.button_count > 0) {
        const ButtonEntry& b = s.buttons[s.focus_button];
        row = b.row;
        right = b.col + b.width;
    } else if ((s.state == kStateMenuBar || s.state == kStatePullDown) && s.menu_count > 0) {
        const MenuEntry& m = s.menus[s.menu_entry];
        row = m.row;
        right = m.col + m.text_width;
        if (s.state == kStatePullDown) {
            // Counts the items above the selected one; the first item lies two rows below the menu
            // bar entry, so it gives m.row + 2.
            int r = 0;
            for (cui_menu_def* it = m.def->items; it && it != s.menu_item; it = it->next) ++r;
            row = m.row + 2 + r;
            right = m.pull_left + m.pull_width;
        }
    } else if (s.field_count > 0) {
        const FieldEntry& f = s.fields[s.focus_field];
        row = body_row(s, f.line);
        height = f.height;
        right = s.left + 1 + f.col + f.width;
    }
    help_open(s, row, height, right, modal);
}

void help_follow(Screen& s, const char* help) {
    Context& c = ctx();
    c.current_help = help;
    draw_status_line(s);
    draw_help_label(s);
    if (!c.help.shown) return;
    if (!help) {
        help_close();
        return;
    }
    HelpWindow& h = c.help;
    const int group = s.field_count > 0 && s.state == kStateFields ? s.fields[s.focus_field].group : -1;
    // The text is exchanged in place only within one group and while the window leaves the newly
    // focused field uncovered; otherwise the window is closed and placed anew.
    bool same_place = group >= 0 && group == h.group;
    if (same_place) {
        const FieldEntry& f = s.fields[s.focus_field];
        same_place = !covers(h, body_row(s, f.line), f.height, s.left + 1 + f.col + f.width);
    }
    if (!same_place) {
        // Read before help_close, which clears the whole state.
        const bool modal = !h.non_modal;
        help_close();
        help_for_focus(s, modal);
        return;
    }
    if (h.source) text_unlock(h.source);
    h.source = help;
    h.text = help_window_text(text_lock(help));
    int16_t lines = 0, wide = 0;
    cui_text_measure(h.text, kHelpWrap, &lines, &wide);
    h.total_lines = lines;
    h.first_line = 0;
    h.scroll_col = lines > h.visible_rows ? int16_t(h.left + h.width - 2) : int16_t(0);
    draw_help_window();
}

int help_hit(int col, int row, int16_t* slot) {
    const HelpWindow& h = ctx().help;
    if (!h.shown) return -1;
    // The scroll bar and Ok are tested before the window as a whole, which contains them and would
    // give 0. Track slots count from 0 just below the upper arrow.
    if (h.scroll_col && col == h.scroll_col && row >= h.text_row && row < h.text_row + h.visible_rows) {
        if (row == h.text_row) return 37;
        if (row == h.text_row + h.visible_rows - 1) return 38;
        *slot = int16_t(row - h.text_row - 1);
        return 39;
    }
    if (!h.non_modal && h.ok_shown) {
        const int ok_row = h.text_row + h.visible_rows + 1;
        if (row == ok_row && col >= h.left + 2 && col < h.left + 2 + h.ok_len) return 45;
    }
    if (row >= h.top && row < h.top + h.height && col >= h.left && col < h.left + h.width) return 0;
    return -1;
}

bool help_hides(int row, int col, int height, int width) {
    const HelpWindow& h = ctx().help;
    if (!h.shown) return false;
    // The extra row and columns are the shadow, as in the saved rectangle. help_hit leaves them
    // out, so a click on the shadow is not the window's.
    return row < h.top + h.height + 1 && row + height > h.top && col < h.left + h.width + 2 &&
           col + width > h.left;
}

void help_scroll_hit(int hit, int slot) {
    HelpWindow& h = ctx().help;
    if (!h.shown) return;
    if (hit == 37) scroll_to(h.first_line - 1);
    if (hit == 38) scroll_to(h.first_line + 1);
    if (hit == 39) {
        const int v = h.visible_rows;
        if (slot >= v - 3)
            scroll_to(h.total_lines);
        else if (v > 2)
            scroll_to(slot * (h.total_lines - v) / (v - 2));
    }
}

UnderHelp::UnderHelp() : lifted_(help_open_now() && ctx().help.saved) {
    const HelpWindow& h = ctx().help;
    if (lifted_) restore_cells(h.saved, h.top, h.left, h.height + 1, h.width + 2);
}

UnderHelp::~UnderHelp() {
    HelpWindow& h = ctx().help;
    // The window may have been closed while this object lived; its saved buffer is then gone and
    // there is nothing to draw.
    if (!lifted_ || !h.shown) return;
    read_cells(h.saved, h.top, h.left, h.height + 1, h.width + 2);
    draw_help_window();
}

void help_modal(Screen& s, cui_result* ev) {
    Context& c = ctx();
    if (!c.current_help) return;
    // A window left open by Alt+F6 or opened automatically has no Ok button, so a modal one takes
    // its place.
    if (c.help.shown && c.help.non_modal) help_close();
    if (!c.help.shown) help_for_focus(s, true);
    HelpWindow& h = c.help;
    if (!h.shown) return;
    for (;;) {
        next_event(s, ev);
        if (ev->code == kEvKey) {
            switch (ev->key) {
                case kKeyEsc:
                case kKeyEnter:
                case kKeySpace:
                    help_close();
                    return;
                case kKeyUp:
                    scroll_to(h.first_line - 1);
                    break;
                case kKeyDown:
                    scroll_to(h.first_line + 1);
                    break;
                case kKeyPgUp:
                    scroll_to(h.first_line - (h.visible_rows - 1));
                    break;
                case kKeyPgDn:
                    scroll_to(h.first_line + (h.visible_rows - 1));
                    break;
                case kKeyAltF6: {
                    // Left open: the window follows the focus without keys of its own.
                    Drawing d;
                    const uint8_t* col = help_colours();
                    out_fill(h.text_row + h.visible_rows + 1, h.left + 1, ' ', h.width - 2,
                             col[kColBackground]);
                    h.ok_shown = 0;
                    h.non_modal = -1;
                    return;
                }
                default:
                    break;
            }
            continue;
        }
        int hit = hit_code(s, ev);
        // Ok acts on release, the scroll bar on the press and its repeats, so holding the button
        // goes on scrolling.
        if (hit == 45 && ev->code == kEvLeftUp) {
            help_close();
            return;
        }
        if (hit >= 37 && hit <= 39 && (ev->code == kEvLeftDown || ev->code == kEvRepeat))
            help_scroll_hit(hit, c.hit_slot);
    }
}

}  // namespace cui
