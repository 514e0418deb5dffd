// cui_run: the rounds of the run loop and the focus moves the key and mouse tables share.

#include "cui/run.hpp"

#include "cui/draw.hpp"
#include "cui/edit.hpp"
#include "cui/events.hpp"
#include "cui/help.hpp"
#include "cui/keys.hpp"
#include "cui/navigate.hpp"
#include "cui/platform.hpp"
#include "cui/screens.hpp"

namespace cui {

// Runs a screen until an event ends it. Each round notes the focused field and the state, takes
// one event from the field editor or next_event, and hands it to the key or mouse table. The
// tables move the focus with the functions here or call Run::end, which sets the result code and
// stops the loop. Moves between fields and buttons set the new state before they redraw the
// buttons.
void to_field(Run& run, int i) {
    Screen& s = run.s;
    if (i < 0 || i >= s.field_count) return;
    // When the focus was not on a field there is none to leave, which -1 stands for.
    int old = s.state == kStateFields ? s.focus_field : -1;
    if (s.state == kStateButtons) {
        buttons_to_field(run, i);
        return;
    }
    focus_to_field(s, i, old);
}

void to_buttons(Run& run, int button) {
    Screen& s = run.s;
    unhighlight(s);
    if (s.field_count > 0 && field_visible(s, s.focus_field))
        draw_field(s, s.focus_field, field_colour(s, s.focus_field));
    s.state = kStateButtons;
    // The default button's mark goes with the focus.
    for (int k = 0; k < s.button_count; ++k) draw_button(s, k, false);
    focus_to_button(s, -1, button);
}

void buttons_to_field(Run& run, int i) {
    Screen& s = run.s;
    s.state = kStateFields;
    for (int k = 0; k < s.button_count; ++k) draw_button(s, k, false);
    forget_highlight(s);
    focus_to_field(s, i, -1);
}

void check_left(Run& run) {
    Screen& s = run.s;
    if (run.round_field < 0 || run.round_state != kStateFields) return;
    if (!(s.fields[run.round_field].def->flags & kCuiReturnOnLeave)) return;
    // Moving to the buttons also counts as leaving, even with focus_field unchanged, because the
    // state is part of the test.
    if (s.state == kStateFields && s.focus_field == run.round_field) return;
    help_close();
    forget_highlight(s);
    run.end(kCuiResultLeft);
}

void keep_focus_in_view(Run& run, int dir) {
    Screen& s = run.s;
    if (s.state != kStateFields || s.field_count == 0 || field_visible(s, s.focus_field)) return;
    // Scrolling up pushes the focused field off the bottom, so the last visible one is nearest;
    // scrolling down, the first. With none to select, the focus stays on the hidden field.
    int i = dir < 0 ? last_visible_selectable(s) : first_visible_selectable(s);
    forget_highlight(s);
    if (i >= 0) {
        focus_to_field(s, i, -1);
        check_left(run);
    }
}

}  // namespace cui

// The return value only tells whether the screen could be run; how the run ended is in
// result->code.
int16_t cui_run(cui_handle h, cui_result* result) {
    using namespace cui;
    Context& c = ctx();
    Screen* sp = top_screen(h);
    if (!sp || !result || sp->state == kStateCreated || sp->type == kCuiPanel) return kCuiBadHandle;
    Screen& s = *sp;
    {
        Drawing d;
        out_fill(c.rows - 1, 0, ' ', 80, c.palette->sets[0][kColFrame]);
    }
    result->mouse_held = c.mouse_off ? 0 : ((cui_mouse_buttons() & 1) ? 0xFF : 0);
    c.held = result->mouse_held;
    if (s.state == kStateButtons) button_focus(s, -1, s.focus_button);
    draw_status_line(s);
    draw_help_label(s);
    // The -1 and the state are placeholders, set anew at the start of each round.
    Run run{s, result, -1, s.state};
    while (!run.done) {
        cui_cursor_park();
        result->code = 0;
        if (s.field_count > 0) {
            result->field = s.fields[s.focus_field].def;
            s.focus_group = s.fields[s.focus_field].group;
        } else {
            result->field = nullptr;
        }
        if (s.group_count > 0) result->group = s.groups[s.focus_group].def;
        // Must be noted before the event is taken, as check_left compares the focus after a move
        // with these.
        run.round_field = s.field_count > 0 ? s.focus_field : -1;
        run.round_state = s.state;
        if (c.current_help && !c.help.shown && (s.flags & kCuiAutoHelp) && s.type != kCuiHelpScreen)
            help_for_focus(s, false);
        // A hidden or unselectable field and a text box are not edited; their events come from
        // next_event.
        const bool edit = s.field_count > 0 && s.state == kStateFields && field_visible(s, s.focus_field) &&
                          field_selectable(s, s.focus_field) &&
                          s.fields[s.focus_field].def->type != kCuiTextBox;
        if (edit) {
            FieldEntry& f = s.fields[s.focus_field];
            edit_field(s, result);
            const uint16_t flags = f.def->flags;
            // Tested before Enter and double click, so a changed field that asks for both reports
            // the change. Clearing the flag keeps the next run from reporting the same change
            // again.
            if (f.changed && (flags & kCuiReturnOnChange)) {
                help_close();
                f.changed = 0;
                run.end(kCuiResultChanged);
                break;
            }
            if (result->code == kEvKey && result->key == kKeyEnter && (flags & kCuiReturnOnEnter)) {
                help_close();
                run.end(kCuiResultEnter);
                break;
            }
            if (result->code == kEvDoubleClick && (flags & kCuiReturnOnDouble)) {
                help_close();
                run.end(kCuiResultDoubleClick);
                break;
            }
        } else {
            next_event(s, result);
        }
        // Whatever is not a key goes to the mouse table, a double click under its own hit code and
        // the rest by what they hit.
        if (result->code == kEvKey)
            run_key(run);
        else
            run_mouse(run, result->code == kEvDoubleClick ? kHitDouble : hit_code(s, result));
    }
    blank_help_label();
    return 0;
}
