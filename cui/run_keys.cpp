// The run loop's key table.

#include <algorithm>

#include "cui/draw.hpp"
#include "cui/events.hpp"
#include "cui/help.hpp"
#include "cui/keys.hpp"
#include "cui/layout.hpp"
#include "cui/navigate.hpp"
#include "cui/platform.hpp"
#include "cui/run.hpp"
#include "cui/screens.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// Turns a key into an action that depends on where the focus is: fields, buttons, menu bar or
// pull-down. run_key deals with the navigation keys itself, offers the others to the menu letters
// and then to the accelerators, and beeps when neither takes them. Keyboard moves away from a
// field are followed by check_left, which may end the run, so code after it has to look at
// run.done before it goes on.
bool in_menu(const Screen& s) {
    return s.state == kStateMenuBar || s.state == kStatePullDown;
}

// Buttons without a width are passed over. The result is 0 when there is none to find, so callers
// check button_count first.
int first_button(const Screen& s) {
    for (int i = 0; i < s.button_count; ++i)
        if (s.buttons[i].width > 0) return i;
    return 0;
}

int last_button(const Screen& s) {
    for (int i = s.button_count - 1; i >= 0; --i)
        if (s.buttons[i].width > 0) return i;
    return 0;
}

void button_to(Run& run, int i) {
    Screen& s = run.s;
    int old = s.focus_button;
    s.focus_button = int16_t(i);
    button_focus(s, old, i);
}

// Serves Tab and the Left and Right arrows. Arrows stay on the field's line and circle within the
// buttons; Tab goes on to other lines and crosses between fields and buttons.
void tab(Run& run, bool forward, bool tab_key) {
    Screen& s = run.s;
    const int dir = forward ? 1 : -1;
    if (in_menu(s)) {
        // Adding menu_count keeps the sum from going negative: from entry 0 of 4, Left gives (0 -
        // 1 + 4) % 4 = 3. The max avoids a division by zero without menus.
        menu_select_entry(run, (s.menu_entry + dir + s.menu_count) % std::max<int>(s.menu_count, 1));
        return;
    }
    if (s.state == kStateFields && s.field_count > 0) {
        int n = next_selectable(s, s.focus_field + dir, dir);
        // A field counts only when it lies beyond the focus in the direction asked, so the last
        // field does not lead back to the first.
        const bool moved = n >= 0 && (forward ? n > s.focus_field : n < s.focus_field);
        if (moved && (tab_key || s.fields[n].line == s.fields[s.focus_field].line)) {
            to_field(run, n);
            check_left(run);
            return;
        }
        // An arrow stops here when the next field is on another line. Tab stops only if there is
        // no button row to go to.
        if (moved || !tab_key || s.button_rows <= 0) return;
        to_buttons(run, forward ? first_button(s) : last_button(s));
        check_left(run);
        return;
    }
    if (s.state == kStateButtons || s.field_count == 0) {
        if (s.button_count == 0) return;
        // Kept because next_button moves s.focus_button itself, while button_focus needs the old
        // one too.
        int old = s.focus_button;
        if (next_button(s, dir)) {
            s.focus_button = int16_t(s.focus_button);
            button_focus(s, old, s.focus_button);
            return;
        }
        // Past the end of the buttons.
        if (tab_key) {
            // Tab enters at the first selectable field and Shift-Tab at the last. If there is
            // none, both wrap round the buttons as the arrows do.
            int f = s.field_count > 0 ? next_selectable(s, forward ? 0 : s.field_count - 1, dir) : -1;
            if (f >= 0) {
                buttons_to_field(run, f);
                return;
            }
        }
        s.focus_button = int16_t(old);
        button_to(run, forward ? first_button(s) : last_button(s));
    }
}

// Buttons of another row: Up takes the rightmost not right of the old column, Down the first not
// left of it.
void button_row(Run& run, int dir) {
    Screen& s = run.s;
    if (s.button_rows < 2 || s.button_count == 0) return;
    const ButtonEntry& b = s.buttons[s.focus_button];
    // The button rows start two below the body and wrap: with last_body_row 20 and two rows they
    // are 22 and 23, so Up from 22 gives 21 and then 23.
    int rows_first = s.last_body_row + 2;
    int row = b.row + dir;
    if (row < rows_first) row = rows_first + s.button_rows - 1;
    if (row >= rows_first + s.button_rows) row = rows_first;
    int best = -1, first = -1, last = -1;
    for (int i = 0; i < s.button_count; ++i) {
        const ButtonEntry& e = s.buttons[i];
        if (e.width <= 0 || e.row != row) continue;
        if (first < 0) first = i;
        last = i;
        // From column 30 to a row with buttons at 10, 28 and 50, Up takes 28 and Down takes 50.
        // Down relies on the buttons of a row being stored from left to right.
        if (dir < 0 && e.col <= b.col && (best < 0 || e.col > s.buttons[best].col)) best = i;
        if (dir > 0 && e.col >= b.col && best < 0) best = i;
    }
    // Nothing lies on the wanted side: Up then takes the row's first button, Down its last.
    if (best < 0) best = dir < 0 ? first : last;
    if (best >= 0) button_to(run, best);
}

void scroll_line(Run& run, int dir) {
    // At the end of the text nothing scrolls, and the focus is left alone.
    if (scroll_body(run.s, dir)) keep_focus_in_view(run, dir);
}

void up_down(Run& run, int dir) {
    Screen& s = run.s;
    if (s.state == kStatePullDown) {
        menu_item_step(run, dir);
        return;
    }
    if (s.state == kStateMenuBar) {
        if (dir > 0) menu_enter(run, s.menu_entry, true);
        return;
    }
    if (s.state == kStateButtons) {
        // With a selectable field on the screen the arrows move between button rows; without one
        // they are free to scroll the body.
        if (s.field_count > 0 && field_selectable(s, s.focus_field))
            button_row(run, dir);
        else
            scroll_line(run, dir);
        return;
    }
    if (s.field_count == 0) {
        scroll_line(run, dir);
        return;
    }
    int i = s.focus_field;
    // Steps over rows whose field cannot be selected, until one can or row_step runs out with a
    // negative index.
    do {
        i = row_step(s, i, dir);
    } while (i >= 0 && !field_selectable(s, i));
    if (i >= 0) {
        to_field(run, i);
        check_left(run);
        return;
    }
    if (scroll_body(s, dir)) {
        keep_focus_in_view(run, dir);
        return;
    }
    // Wraps round only when all is on one page: Up from the top field goes to the bottom one, and
    // Down the other way.
    if (s.pages <= 1) {
        int n = dir < 0 ? last_visible_selectable(s) : first_visible_selectable(s);
        if (n >= 0 && n != s.focus_field) {
            to_field(run, n);
            check_left(run);
        }
    }
}

void page(Run& run, int dir) {
    Screen& s = run.s;
    if (in_menu(s)) return;
    int max_first = std::max(0, s.total_lines - s.visible_rows);
    // One line of the old page stays in view. With 50 lines and 20 rows, PgDn goes from 0 to 19
    // and then to 30, the clamp cutting 38.
    int first = std::clamp(s.first_visible + dir * (s.visible_rows - 1), 0, max_first);
    // Read before help_close, since the help is opened again at the end for the new focus.
    const bool help_open = help_open_now();
    help_close();
    // Has to come while first_visible still matches what is on the screen.
    unhighlight(s);
    s.first_visible = int16_t(first);
    draw_body(s, true);
    if (s.state == kStateFields && s.field_count > 0) {
        if (!field_visible(s, s.focus_field)) {
            int i = dir < 0 ? last_visible_selectable(s) : first_visible_selectable(s);
            if (i >= 0) {
                focus_to_field(s, i, -1);
                check_left(run);
            }
        } else {
            highlight(s);
        }
    }
    // If leaving the field ended the run, the help stays closed.
    if (help_open && !run.done) help_for_focus(s);
}

void ctrl_home_end(Run& run, bool home) {
    Screen& s = run.s;
    if (in_menu(s) || s.field_count == 0) return;
    int i = home ? next_selectable(s, 0, +1) : next_selectable(s, s.field_count - 1, -1);
    if (i >= 0) {
        to_field(run, i);
        check_left(run);
    } else if (s.button_count > 0) {
        // Without a selectable field both keys go to the first button.
        to_buttons(run, first_button(s));
    }
}

void press_button(Run& run) {
    Screen& s = run.s;
    if (s.button_count == 0) return;
    help_close();
    run.end(s.buttons[s.focus_button].def->result);
}

bool accelerator(Run& run, uint16_t key) {
    Screen& s = run.s;
    int a = find_accelerator(s, key);
    if (a < 0) return false;
    help_close();
    // The menu is left before the run ends, so the screen does not come back to its caller with a
    // menu still active.
    if (in_menu(s)) menu_leave(run);
    run.end(s.accel[a].result);
    return true;
}

bool menu_letter(Run& run, uint16_t key) {
    Screen& s = run.s;
    if (s.type != kCuiMainScreen || !s.menus) return false;
    if (s.state == kStatePullDown) {
        // The low byte is the key's character. It is 0 for keys such as Alt letters, and testing k
        // keeps those from matching an item that has no hot-key.
        const uint8_t k = upper(uint8_t(key));
        for (cui_menu_def* it = s.menus[s.menu_entry].def->items; it && k; it = it->next) {
            if (it->flags & (kCuiMenuSeparator | kCuiMenuDisabled)) continue;
            LockedText t(it->text);
            if (upper(cui_hotkey_char(t.get())) == k) {
                menu_choose(run, it);
                return true;
            }
        }
    }
    for (int i = 0; i < s.menu_count; ++i) {
        const MenuEntry& m = s.menus[i];
        if (m.alt_key == 0) continue;
        // The full Alt key works from any state. On the bar itself the scan code is enough, so the
        // plain letter does too: Alt-F is 2100h and f is 2166h, both 21h above.
        if (m.alt_key == key || (s.state == kStateMenuBar && (m.alt_key >> 8) == (key >> 8))) {
            menu_enter(run, i, true);
            return true;
        }
    }
    return false;
}

bool has_menu_bar(const Screen& s) {
    return s.type == kCuiMainScreen && s.menus && s.menu_count > 0;
}

void f10(Run& run) {
    Screen& s = run.s;
    if (!has_menu_bar(s)) return;
    if (in_menu(s)) {
        menu_leave(run);
        return;
    }
    help_close();
    // Marks the first entry without opening its pull-down.
    menu_enter(run, 0, false);
}

}  // namespace

// A case that returns has dealt with the key, even if nothing happened; one that breaks passes it
// on to the menu letters and accelerators.
void run_key(Run& run) {
    Screen& s = run.s;
    Context& c = ctx();
    uint16_t key = run.ev->key;
    switch (key) {
        case kKeyTab:
        case kKeyRight:
            tab(run, true, key == kKeyTab);
            return;
        case kKeyShiftTab:
        case kKeyLeft:
            tab(run, false, key == kKeyShiftTab);
            return;
        case kKeyUp:
            up_down(run, -1);
            return;
        case kKeyDown:
            up_down(run, +1);
            return;
        case kKeyPgUp:
            page(run, -1);
            return;
        case kKeyPgDn:
            page(run, +1);
            return;
        case kKeyCtrlHome:
            ctrl_home_end(run, true);
            return;
        case kKeyCtrlEnd:
            ctrl_home_end(run, false);
            return;
        case kKeyEnter:
            help_close();
            if (s.state == kStateMenuBar) {
                menu_enter(run, s.menu_entry, true);
                return;
            }
            if (s.state == kStatePullDown) {
                // Enter on a disabled item does nothing and leaves the pull-down open.
                if (s.menu_item && !(s.menu_item->flags & kCuiMenuDisabled)) menu_choose(run, s.menu_item);
                return;
            }
            if (s.state == kStateButtons) {
                press_button(run);
                return;
            }
            // The answer is not used, so Enter on a field without an accelerator for it makes no
            // beep.
            accelerator(run, kKeyEnter);
            return;
        case kKeySpace:
            if (s.state == kStateButtons) {
                draw_button(s, s.focus_button, false);
                press_button(run);
            }
            return;
        case kKeyEsc:
            // Esc undoes one thing at a time: the help, then the menu, and only then is it looked
            // up as an accelerator. Automatic help does not use up the key.
            if (c.help.shown && !(s.flags & kCuiAutoHelp)) {
                help_close();
                return;
            }
            if (in_menu(s)) {
                menu_leave(run);
                return;
            }
            break;
        case kKeyF1:
            if (c.current_help && !(s.flags & kCuiAutoHelp)) {
                if (s.type == kCuiHelpScreen)
                    cui_error_beep();
                else
                    help_modal(s, run.ev);
            }
            return;
        case kKeyAltF6:
            if (c.help.shown) help_modal(s, run.ev);
            return;
        case kKeyF10:
            if (has_menu_bar(s)) {
                f10(run);
                return;
            }
            break;
        case kKeyAlt:
            if (c.help.shown) return;
            if (has_menu_bar(s)) {
                f10(run);
                return;
            }
            key = kKeyF10;  // as F10, which a screen without a menu bar looks up as any other key
            break;
        default:
            break;
    }
    // Menu letters go first, so a menu's Alt key wins over an accelerator on the same key.
    if (menu_letter(run, key)) return;
    if (!accelerator(run, key)) cui_error_beep();
}

}  // namespace cui
