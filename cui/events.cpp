/*
 * Gathers mouse events, keys, a press of Alt and the repeat of a held button into one cui_result
 * at a time, and finds which part of the screen a mouse event hit. next_event polls its sources in
 * a fixed order and raises a sequence number; hit_code uses that number to translate an event once
 * and keep the answer. The translation leaves its slot, menu item and repeat target in the shared
 * Context, so those are read after hit_code. Machine time is moved on when a poll finds nothing,
 * and a running clock field is advanced from the same loop.
 */
#include "cui/events.hpp"

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/keys.hpp"
#include "cui/navigate.hpp"
#include "cui/platform.hpp"
#include "platform/machine/program_io.hpp"

namespace cui {

namespace {

// Takes events from the queue until one is worth reporting. A cell is 8 pixels wide and high, so x
// 100 is column 12, and a move inside the same cell is dropped.
bool take_mouse(cui_result* ev) {
    Context& c = ctx();
    MouseEvent e;
    while (cui_mouse_take(&e)) {
        int16_t col = int16_t(e.x >> 3), row = int16_t(e.y >> 3);
        if (e.bit == kEvMove && col == c.mouse_col && row == c.mouse_row) continue;
        c.mouse_col = col;
        c.mouse_row = row;
        ev->code = int16_t(e.bit);
        ev->mouse_col = col;
        ev->mouse_row = row;
        c.repeating = false;
        if (e.bit == kEvLeftUp) c.held = 0;
        // A reported event ends the repeat, and a left press starts it anew. Clearing ticks gives
        // the delay before the first repeat, which waits for more than 3.
        if (e.bit == kEvLeftDown) {
            c.held = -1;
            c.repeating = true;
            c.ticks = 0;
        }
        ev->mouse_held = c.held;
        return true;
    }
    return false;
}

}  // namespace

void next_event(Screen& s, cui_result* ev) {
    Context& c = ctx();
    ++c.event_seq;
    for (;;) {
        if (take_mouse(ev)) return;
        if (cui_key_peek()) {
            ev->code = kEvKey;
            ev->key = cui_key_read();
            return;
        }
        uint8_t shift = cui_shift_state();
        // Bit 3 is Alt. It has to differ from the last reading and be set now, so a press counts
        // once, and holding or releasing Alt gives nothing.
        bool alt_down = ((shift ^ c.last_shift) & 0x08) && (shift & 0x08);
        c.last_shift = shift;
        if (alt_down) {
            ev->code = kEvKey;
            ev->key = kKeyAlt;
            return;
        }
        DosTime t = cui_dos_time();
        // Counts changes of the clock's reading, not hundredths gone by: a jump from 10 to 15 adds
        // one.
        if (t.hundredths != c.last_hundredths) {
            c.last_hundredths = t.hundredths;
            ++c.ticks;
        }
        if (t.second != c.last_seconds) {
            // The first reading only starts the count: no second has gone by yet.
            const bool first = c.last_seconds == 0xFF;
            c.last_seconds = t.second;
            if (!first && s.time_field >= 0) clock_field_tick(s, s.time_field);
        }
        // Goes back to 4 and not to 0, so a repeat that is due stays due.
        if (c.ticks > 65520) c.ticks = 4;
        // Nothing yet: let machine time move on (and with it the repeat's ticks).
        pcsim::idle();
        // ticks is not cleared here, so after the first delay a repeat follows on each call that
        // finds nothing else waiting.
        if (c.repeating && c.ticks > 3) {
            ev->code = kEvRepeat;
            ev->mouse_held = c.held;
            return;
        }
    }
}

namespace {

// The order of the tests decides what wins where areas overlap: help, buttons, lists and menus
// come before fields. slot is written just for hits that have a position or an index.
int find_hit(Screen& s, int col, int row, int16_t* slot) {
    Context& c = ctx();
    if (row == 0 && col >= c.help_label_col && col < c.help_label_col + c.help_label_len)
        return kHitHelpLabel;
    if (c.help.shown) {
        int h = help_hit(col, row, slot);
        if (h > 0) return h;
    } else if (s.pages > 1 && col == s.scroll_col && row >= s.first_body_row && row <= s.last_body_row) {
        if (row == s.first_body_row) return kHitBodyUp;
        if (row == s.last_body_row) return kHitBodyDown;
        *slot = int16_t(row - s.first_body_row - 1);
        // The slot counts from the cell below the up arrow: with the bar's top at row 4, row 5
        // gives 0.
        return kHitBodyTrack;
    }
    if (s.button_rows > 0 && s.type != kCuiMainScreen && s.type != kCuiPanel) {
        for (int i = 0; i < s.button_count; ++i) {
            const ButtonEntry& b = s.buttons[i];
            if (b.width > 0 && row == b.row && col >= b.col && col < b.col + b.width) {
                *slot = int16_t(i);
                return kHitButton;
            }
        }
    }
    if (c.list.active) {
        const ListRegion& l = c.list;
        if (l.scroll_col >= 0 && col == l.scroll_col && row >= l.top && row <= l.bottom) {
            if (row == l.top) return kHitListUp;
            if (row == l.bottom) return kHitListDown;
            *slot = int16_t(row - l.top - 1);
            return kHitListTrack;
        }
        if (row >= l.top && row <= l.bottom && col >= l.left && col <= l.right) {
            *slot = int16_t(row - l.top);
            return kHitItem;
        }
    } else if (c.choice.active && row == c.choice.row) {
        for (int i = 0; i < c.choice.count; ++i) {
            if (col >= c.choice.col[i] && col < c.choice.col[i] + c.choice.width[i]) {
                *slot = int16_t(i);
                return kHitItem;
            }
        }
    }
    if (s.type == kCuiMainScreen && s.menus) {
        for (int i = 0; i < s.menu_count; ++i) {
            const MenuEntry& m = s.menus[i];
            // One column on either side belongs to the entry: text of width 4 at column 10 is hit
            // from 9 to 14.
            if (row == m.row && col >= m.col - 1 && col <= m.col + m.text_width) {
                *slot = int16_t(i);
                return kHitMenuEntry;
            }
        }
        if (s.state == kStatePullDown && s.menu_entry < s.menu_count) {
            const MenuEntry& m = s.menus[s.menu_entry];
            const int top = m.row + 2;
            // Items start two rows below the menu entry, and the strict column tests leave out the
            // frame: left 5 and width 10 give columns 6 to 13.
            if (row >= top && row < top + m.items && col > m.pull_left &&
                col < m.pull_left + m.pull_width - 1) {
                cui_menu_def* it = m.def->items;
                for (int k = 0; it && k < row - top; ++k) it = it->next;
                if (!it || (it->flags & kCuiMenuSeparator)) return kHitNone;
                c.hit_item = it;
                *slot = int16_t(row - top);
                return kHitMenuItem;
            }
        }
    }
    // A point inside the help popup but on none of its parts must not reach the field underneath.
    if (c.help.shown && help_hit(col, row, slot) == 0) return kHitNone;
    if (row >= s.first_body_row && row <= s.last_body_row) {
        for (int i = 0; i < s.field_count; ++i) {
            const FieldEntry& f = s.fields[i];
            if (f.def->flags & kCuiNotSelectable) continue;
            const int r0 = body_row(s, f.line), c0 = s.left + 1 + f.col;
            if (row >= r0 && row < r0 + f.height && col >= c0 && col < c0 + f.width) {
                *slot = int16_t(i);
                return kHitField;
            }
        }
    }
    return kHitNone;
}

bool is_arrow(int hit) {
    return hit == kHitBodyUp || hit == kHitBodyDown || hit == kHitHelpUp || hit == kHitHelpDown ||
           hit == kHitListUp || hit == kHitListDown;
}

}  // namespace

namespace {

int translate(Screen& s, cui_result* ev) {
    Context& c = ctx();
    // A repeat does not look at the pointer again; it gives the last arrow hit, and other parts do
    // not repeat.
    if (ev->code == kEvRepeat) return is_arrow(c.repeat_hit) ? c.repeat_hit : kHitNone;
    int16_t slot = 0;
    int hit = find_hit(s, ev->mouse_col, ev->mouse_row, &slot);
    c.hit_slot = slot;
    if ((ev->code == kEvLeftDown || ev->code == kEvLeftUp) && (hit == kHitField || hit == kHitItem)) {
        if (hit == c.last_hit && slot == c.last_slot) {
            ++c.click_count;
        } else {
            c.last_hit = int16_t(hit);
            c.last_slot = slot;
            c.click_count = 1;
        }
        // Presses and releases both count, so a double click is the fourth event on one slot:
        // down, up, down, up. Testing held makes sure that it ends on a release.
        if (c.click_count >= 4 && !c.held) {
            c.click_count = 0;
            c.last_hit = 0;
            c.last_slot = -1;
            return kHitDouble;
        }
    }
    // While the button is down the target follows the pointer, so dragging off an arrow stops its
    // repeat. Moves with no button held hit nothing.
    if (c.held || ev->code == kEvLeftUp) {
        c.repeat_hit = int16_t(hit);
        return hit;
    }
    return kHitNone;
}

}  // namespace

int hit_code(Screen& s, cui_result* ev) {
    Context& c = ctx();
    // An event that an editor translated and handed back keeps its hit code.
    if (c.hit_seq == c.event_seq) return c.hit_result;
    // Translating twice would count one click twice, which is why the result is kept by sequence
    // number.
    c.hit_seq = c.event_seq;
    c.hit_result = int16_t(translate(s, ev));
    return c.hit_result;
}

// Adds one second with its carries, so 23:59:59 becomes 0:00:00. The value moves on even when the
// field is hidden; the tests after it decide about the drawing alone.
void clock_field_tick(Screen& s, int i) {
    if (i < 0 || i >= s.field_count) return;
    FieldEntry& f = s.fields[i];
    if (f.def->type != kCuiTime || !(f.def->flags & kCuiRunningClock) || !f.def->value) return;
    cui_time* t = static_cast<cui_time*>(f.def->value);
    if (++t->second >= 60) {
        t->second = 0;
        if (++t->minute >= 60) {
            t->minute = 0;
            if (++t->hour > 23) t->hour = 0;
        }
    }
    if (!s.displayed || !field_visible(s, i) || s.state == kStatePullDown) return;
    if (help_hides(body_row(s, f.line), s.left + 1 + f.col, f.height, f.width)) return;
    if (i == s.focus_field && s.state != kStateButtons) return;
    draw_field(s, i, field_colour(s, i));
}

}  // namespace cui
