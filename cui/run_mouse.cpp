// The run loop's mouse table.

#include <algorithm>

#include "cui/draw.hpp"
#include "cui/events.hpp"
#include "cui/help.hpp"
#include "cui/layout.hpp"
#include "cui/navigate.hpp"
#include "cui/platform.hpp"
#include "cui/run.hpp"
#include "cui/screens.hpp"

namespace cui {

namespace {

bool in_menu(const Screen& s) {
    return s.state == kStateMenuBar || s.state == kStatePullDown;
}

// Leaves the menu first, because menu_leave puts back the saved state and only then can the test
// for the button state be right.
void click_field(Run& run, int i) {
    Screen& s = run.s;
    cui_result* ev = run.ev;
    if (in_menu(s)) {
        help_close();
        menu_leave(run);
    }
    if (s.state == kStateButtons) {
        s.state = kStateFields;
        // The buttons lose their focus look, and the body is redrawn as the active part.
        for (int k = 0; k < s.button_count; ++k) draw_button(s, k, false);
        forget_highlight(s);
        draw_body(s, true);
    }
    // A click on the focus field still refocuses when hl belongs to another definition. The old
    // index is then -1, so focus_to_field treats the field as newly entered and not as its own
    // predecessor.
    if (i != s.focus_field || s.hl.def != s.fields[i].def)
        focus_to_field(s, i, s.focus_field == i ? -1 : s.focus_field);
    // The editor of a text, number, date or time field starts at the clicked column.
    if (s.fields[i].def->type < kCuiList) cui_cursor_goto(ev->mouse_row, ev->mouse_col);
}

// A press only moves the focus; the release ends the run, and only on the button that has the
// focus. Pressing one button and releasing on another therefore chooses nothing.
void click_button(Run& run, int i) {
    Screen& s = run.s;
    if (i < 0 || i >= s.button_count) return;
    if (run.ev->code == kEvLeftDown) {
        if (s.state != kStateButtons) {
            to_buttons(run, i);
        } else if (i != s.focus_button) {
            int old = s.focus_button;
            s.focus_button = int16_t(i);
            button_focus(s, old, i);
        }
        return;
    }
    if (run.ev->code == kEvLeftUp && s.state == kStateButtons && i == s.focus_button) {
        help_close();
        run.end(s.buttons[i].def->result);
    }
}

void body_arrow(Run& run, int dir) {
    Screen& s = run.s;
    if (s.state == kStatePullDown) return;
    // The focus is brought along only if the body really moved.
    if (scroll_body(s, dir)) keep_focus_in_view(run, dir);
}

void body_track(Run& run, int slot) {
    Screen& s = run.s;
    if (s.state == kStatePullDown) return;
    const int v = s.visible_rows;
    const int max_first = std::max(0, s.total_lines - v);
    // Maps the track slot to a first line. With 10 visible rows and 50 lines, slot 4 gives 4 * 40
    // / 8 = 20, and slot 7 or more goes to the last page at 40. The test for v <= 2 also keeps the
    // division from a zero divisor.
    int first = slot >= v - 3 || v <= 2 ? max_first : slot * (s.total_lines - v) / (v - 2);
    // A body shorter than the view has max_first 0 and a negative factor above, so the clamp
    // brings it back to 0.
    first = std::clamp(first, 0, max_first);
    if (first == s.first_visible) return;
    // Remembered because help closes before the body is redrawn and opens again at the end for the
    // field then in focus.
    const bool help_open = help_open_now();
    help_close();
    unhighlight(s);
    s.first_visible = int16_t(first);
    draw_body(s, true);
    int dir = s.field_count > 0 && s.fields[s.focus_field].line < first ? +1 : -1;
    if (field_visible(s, s.focus_field) && s.state == kStateFields) highlight(s);
    keep_focus_in_view(run, dir);
    if (help_open && !run.done) help_for_focus(s);
}

}  // namespace

void run_mouse(Run& run, int hit) {
    Screen& s = run.s;
    Context& c = ctx();
    cui_result* ev = run.ev;
    switch (hit) {
        case kHitField:
            if (ev->code == kEvLeftDown || ev->code == kEvLeftUp) click_field(run, c.hit_slot);
            return;
        case kHitButton:
            // Done while the state is still the field state; click_button may change it to the
            // button state.
            if (s.state == kStateFields && ev->code == kEvLeftDown) unhighlight(s);
            click_button(run, c.hit_slot);
            return;
        case kHitBodyUp:
        case kHitBodyDown:
            // Once on the press, then while held.
            if (ev->code == kEvLeftDown || ev->code == kEvRepeat)
                body_arrow(run, hit == kHitBodyUp ? -1 : +1);
            return;
        case kHitBodyTrack:
            if (ev->code == kEvLeftDown) body_track(run, c.hit_slot);
            return;
        case kHitHelpLabel:
            if (ev->code == kEvLeftUp && c.current_help && s.type != kCuiHelpScreen) help_modal(s, ev);
            return;
        case kHitHelpOk:
            if (ev->code == kEvLeftUp) help_close();
            return;
        case kHitHelpUp:
        case kHitHelpDown:
        case kHitHelpTrack:
            if (ev->code == kEvLeftDown || ev->code == kEvRepeat) help_scroll_hit(hit, c.hit_slot);
            return;
        case kHitDouble:
            if (s.field_count > 0 && (s.fields[s.focus_field].def->flags & kCuiReturnOnDouble)) {
                help_close();
                run.end(kCuiResultDoubleClick);
            }
            return;
        case kHitMenuEntry:
            // An entry without items ignores the mouse.
            if (s.menus[c.hit_slot].items == 0) return;
            if (ev->code == kEvLeftDown) menu_enter(run, c.hit_slot, true);
            return;
        case kHitMenuItem:
            if (ev->code == kEvLeftDown) {
                s.menu_item = c.hit_item;
                // The press selects even a disabled item; the release below chooses it only if it
                // is enabled and still the one under the mouse.
                draw_pull_down(s, s.menu_entry);
            } else if (ev->code == kEvLeftUp && c.hit_item == s.menu_item && s.menu_item &&
                       !(s.menu_item->flags & kCuiMenuDisabled)) {
                // Leaves the chosen item visible for three ticks before menu_choose closes the
                // pull-down.
                cui_ticks_wait(3);
                menu_choose(run, s.menu_item);
            }
            return;
        default:
            // Waiting for the release means that the press alone, outside the other targets, does
            // not close the menu.
            if (in_menu(s) && ev->code == kEvLeftUp) menu_leave(run);
            return;
    }
}

}  // namespace cui
