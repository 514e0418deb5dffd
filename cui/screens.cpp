// cui_create, cui_display and cui_close.

#include "cui/screens.hpp"

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/layout.hpp"
#include "cui/navigate.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/status.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// A count of 0 also gives null, so callers must take null as a failure only when the count is not
// 0.
template <class T>
T* alloc_array(int n) {
    return n > 0 ? static_cast<T*>(mem_alloc(uint16_t(n), uint16_t(sizeof(T)))) : nullptr;
}

int count_fields(cui_group_def* groups) {
    int n = 0;
    for (cui_group_def* g = groups; g; g = g->next)
        for (cui_field_def* f = g->first; f; f = f->next) ++n;
    return n;
}

}  // namespace

// A title of three lines gives 2. The lower bound keeps the result at 0 if line_count finds no
// line at all.
int extra_title_lines(const char* title) {
    LockedText t(title);
    return std::max(line_count(t.get(), nullptr) - 1, 0);
}

// Pointers and counts are reset together, so that later loops over groups or fields have nothing
// to visit.
void free_arrays(Screen& s) {
    s.groups = static_cast<GroupEntry*>(mem_free(s.groups));
    s.fields = static_cast<FieldEntry*>(mem_free(s.fields));
    s.group_count = s.field_count = 0;
}

// Overwrites the array pointers without freeing what they held, so a screen that already has
// groups needs free_arrays first. On failure both arrays are gone and the counts are 0.
bool build_groups(Screen& s, cui_group_def* groups) {
    s.group_defs = groups;
    int ng = 0;
    for (cui_group_def* g = groups; g; g = g->next) ++ng;
    int nf = count_fields(groups);
    s.group_count = int16_t(ng);
    s.field_count = int16_t(ng > 0 ? nf : 0);
    s.groups = alloc_array<GroupEntry>(ng);
    s.fields = ng > 0 ? alloc_array<FieldEntry>(nf) : nullptr;
    if ((ng > 0 && !s.groups) || (s.field_count > 0 && !s.fields)) {
        free_arrays(s);
        return false;
    }
    if (!s.fields) s.field_count = 0;
    setup_groups(s);
    layout_groups(s);
    return true;
}

// With restore false the cells under the screen are left as they are and only the memory, the slot
// and the stack entry are given up.
void release_top_screen(bool restore) {
    Context& c = ctx();
    if (c.stack_count == 0) return;
    cui_handle h = c.stack[c.stack_count - 1];
    Screen* s = screen_of(h);
    if (s) {
        if (restore && s->displayed) {
            if (s->type == kCuiMainScreen) {
                Drawing d;
                for (int r = 0; r < c.rows; ++r) out_fill(r, 0, ' ', 80, 0x07);
            } else {
                // The rectangle must match the one cui_display saved: the window plus one row and
                // two columns for the shadow.
                restore_cells(s->saved, s->top, s->left, s->height + 1, s->width + 2);
            }
        }
        if (s->type == kCuiDialog) --c.nesting;
        if (s->type == kCuiMainScreen) c.main_exists = false;
        // The saved cells of the pull-downs hang on the menu array, so they go before the array
        // itself.
        for (int i = 0; i < s->menu_count && s->menus; ++i)
            s->menus[i].saved = static_cast<uint8_t*>(mem_free(s->menus[i].saved));
        free_arrays(*s);
        mem_free(s->buttons);
        mem_free(s->menus);
        mem_free(s->saved);
        mem_free(s);
    }
    int slot = h - kHandleBase;
    // Marks the time in which the slot table and the stack disagree; it returns to 0 once both are
    // updated.
    c.popup_busy = -1;
    c.slot[slot] = nullptr;
    c.slot_used[slot] = 0;
    --c.stack_count;
    c.popup_busy = 0;
}

// Pass -1 as old when no field had the focus before; an index i out of range changes nothing.
void focus_to_field(Screen& s, int i, int old) {
    if (i < 0 || i >= s.field_count) return;
    const int old_group = old >= 0 ? s.fields[old].group : -1;
    bool reopen = false;
    {
        // The old focus's look goes and the new one's comes under the window, which then follows.
        UnderHelp under;
        unhighlight(s);
        s.focus_field = int16_t(i);
        s.focus_group = s.fields[i].group;
        // A check row's editor starts on its first item each time the field takes the focus.
        if (s.fields[i].def->type == kCuiCheckRow) s.fields[i].current = 0;
        // Redraws as little as the move allows: the whole body after scrolling, both groups when
        // the group changes, otherwise just the old field.
        if (scroll_to_field(s, i, old_group)) {
            reopen = help_open_now();
            if (reopen) help_close();
            draw_body(s, true);
        } else if (old_group != s.focus_group) {
            if (old_group >= 0) draw_group(s, old_group, false);
            draw_group(s, s.focus_group, true);
        } else if (old >= 0 && field_visible(s, old)) {
            draw_field(s, old, field_colour(s, old));
        }
        forget_highlight(s);
        if (field_visible(s, i)) highlight(s);
    }
    help_follow(s, s.fields[i].def->help);
    // Help closed by the scrolling opens again only after the UnderHelp block has ended, and only
    // if the new field has a help text.
    if (reopen && ctx().current_help) help_for_focus(s);
}

void focus_to_button(Screen& s, int old_button, int i) {
    s.focus_button = int16_t(i);
    button_focus(s, old_button, i);
}

}  // namespace cui

// Builds and registers the screen without drawing it; cui_display does that. The new screen goes
// on top of the stack even before it is displayed.
cui_handle cui_create(int16_t type, int16_t screen_flags, const char* title, cui_menu_def* menu_bar,
                      cui_group_def* groups, cui_button_def* buttons) {
    using namespace cui;
    Context& c = ctx();
    if (type < kCuiMainScreen || type > kCuiHelpScreen) return kCuiBadScreenType;
    if (type == kCuiMainScreen && c.main_exists) return kCuiBadScreenType;
    int slot = -1;
    // The lowest free slot wins, so handles are reused: after all screens are closed the next one
    // is 100 again.
    for (int i = 0; i < kSlots; ++i) {
        if (!c.slot_used[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return kCuiNoMemory;
    auto* s = static_cast<Screen*>(mem_alloc(1, sizeof(Screen)));
    if (!s) return kCuiNoMemory;
    // The fail function below reads counts and pointers that may not have been set yet; zeroed
    // memory makes them empty.
    std::memset(static_cast<void*>(s), 0, sizeof(Screen));
    auto fail = [&](int16_t code) {
        for (int i = 0; i < s->menu_count && s->menus; ++i) mem_free(s->menus[i].saved);
        free_arrays(*s);
        mem_free(s->buttons);
        mem_free(s->menus);
        mem_free(s);
        return code;
    };
    int nb = 0, nm = 0;
    for (cui_button_def* b = buttons; b; b = b->link) ++nb;
    for (cui_menu_def* m = menu_bar; m; m = m->next) ++nm;
    s->button_count = s->button_capacity = int16_t(nb);
    s->menu_count = s->menu_capacity = int16_t(nm);
    s->buttons = alloc_array<ButtonEntry>(nb);
    s->menus = alloc_array<MenuEntry>(nm);
    if ((nb && !s->buttons) || (nm && !s->menus)) return fail(kCuiNoMemory);

    s->first_visible = 0;
    s->type = type;
    s->flags = screen_flags;
    s->title = title;
    s->menu_bar = menu_bar;
    s->button_defs = buttons;
    s->extra_title_lines = int16_t(extra_title_lines(title));
    const Geometry& g = kGeometry[type];
    // The geometry table is for 25 rows. On 43 rows the height grows by 18, and warning and
    // caution boxes start 18 rows lower before the layout fits them.
    const int extra_rows = c.rows - 25;
    s->top = g.top;
    s->left = g.left;
    s->height = int16_t(g.height + extra_rows);
    s->width = g.width;
    if (type == kCuiWarningBox || type == kCuiCautionBox) s->top = int16_t(s->top + extra_rows);
    s->button_rows = 0;
    s->frame_style = g.frame;
    s->frame = kFrames[g.frame];
    s->visible_rows = int16_t(s->height - s->extra_title_lines - s->button_rows - 2);
    int set = type;
    if (type == kCuiDialog) {
        // Dialogs nested deeper than the table share its last entry.
        s->top = c.cascade_row[std::min<int>(c.nesting, kCascadeLevels - 1)];
        s->left = c.cascade_col[std::min<int>(c.nesting, kCascadeLevels - 1)];
    }
    // An odd nesting counter switches these three types to set 7, so stacked dialogs alternate in
    // colour.
    if ((type == kCuiDialog || type == kCuiInfoBox || type == kCuiPanel) && (c.nesting & 1)) set = 7;
    std::memcpy(s->colours, c.palette->sets[set], kColourSetSize);
    s->state = kStateCreated;

    if (!build_groups(*s, groups)) return fail(kCuiNoMemory);
    if (type == kCuiMainScreen) {
        layout_body(*s);
    } else if (!layout_window(*s)) {
        return fail(kCuiBadScreenSize);
    }
    if (type == kCuiDialog) {
        ++c.nesting;
        // Sets the place of the next dialog from where this one ended up after layout_window: one
        // at row 3, column 2 puts the next at 5, 5.
        int n = std::min<int>(c.nesting, kCascadeLevels - 1);
        c.cascade_row[n] = int16_t(s->top + 2);
        c.cascade_col[n] = int16_t(s->left + 3);
    }
    if (s->menus) layout_menu_bar(*s);
    place_buttons(*s);
    build_accelerators(*s);
    compute_pages(*s);
    s->focus_field = 0;
    s->focus_group = s->field_count > 0 ? s->fields[0].group : int16_t(0);
    s->focus_button = 0;

    // Registration comes after the last failure return, so a failed call leaves neither a used
    // slot nor a stack entry.
    if (type == kCuiMainScreen) c.main_exists = true;
    c.popup_busy = -1;
    c.slot[slot] = s;
    c.slot_used[slot] = 1;
    cui_handle h = cui_handle(slot + kHandleBase);
    c.stack[c.stack_count++] = h;
    c.popup_busy = 0;
    return h;
}

int16_t cui_display(cui_handle h) {
    using namespace cui;
    Context& c = ctx();
    Screen* s = top_screen(h);
    // Only the top screen can be displayed, and only once, because the state leaves kStateCreated
    // below.
    if (!s || s->state != kStateCreated) return kCuiBadHandle;
    if (c.stack_count > 1) {
        c.popup_busy = -1;
        status_suspend_for_display();
        // The screen below is made to look inactive: highlight, scroll bar and buttons go.
        // cui_close draws them again.
        if (Screen* below = screen_of(c.stack[c.stack_count - 2]); below && below->displayed) {
            if (below->state == kStateFields && field_visible(*below, below->focus_field))
                unhighlight(*below);
            forget_highlight(*below);
            c.click_count = 0;
            help_close();
            Drawing d;
            for (int r = below->first_body_row; r <= below->last_body_row; ++r)
                out_fill(r, below->scroll_col, ' ', 1, below->colours[kColBackground]);
            blank_buttons(*below);
        }
        c.popup_busy = 0;
    }
    if (s->type != kCuiMainScreen) {
        // The cells must be saved before draw_screen covers them. A warning box is shown even when
        // there is no memory for that; other types stay created and on the stack, so the handle
        // still has to be closed.
        s->saved = save_cells(s->top, s->left, s->height + 1, s->width + 2);
        if (!s->saved && s->type != kCuiWarningBox) return kCuiNoMemory;
    }
    s->displayed = 1;
    s->state = kStateFields;
    draw_screen(*s, true);
    // With no selectable field the focus goes to the buttons, if there are any.
    int f = s->field_count > 0 ? next_selectable(*s, s->focus_field, +1) : -1;
    if (f >= 0) {
        s->focus_field = int16_t(f);
        s->focus_group = s->fields[f].group;
        if (field_visible(*s, f)) {
            forget_highlight(*s);
            focus_to_field(*s, f, -1);
        } else {
            // The field lies outside the view, so nothing is highlighted and only its help text is
            // recorded.
            c.current_help = s->fields[f].def->help;
        }
    } else if (s->button_rows > 0) {
        s->state = kStateButtons;
        focus_to_button(*s, -1, s->focus_button);
    }
    // Rows count from 0, so row c.rows is one below the display and the cursor is out of sight.
    cui_cursor_goto(c.rows, 0);
    return 0;
}

int16_t cui_close(cui_handle h) {
    using namespace cui;
    Context& c = ctx();
    Screen* s = top_screen(h);
    if (!s) return kCuiBadHandle;
    // Help goes first, while the screen it belongs to still exists and before the cells underneath
    // are restored.
    help_close();
    release_top_screen(true);
    if (Screen* t = top(); t && t->displayed) {
        if (t->pages > 1) draw_body_scroll_bar(*t);
        if (t->button_rows > 0) draw_buttons(*t);
        forget_highlight(*t);
        // The screen below kept its state and focus while covered, so only their look is renewed
        // here.
        if (t->state == kStateButtons) {
            focus_to_button(*t, -1, t->focus_button);
        } else if (t->field_count > 0) {
            if (field_visible(*t, t->focus_field)) highlight(*t);
            c.current_help = t->fields[t->focus_field].def->help;
        }
        draw_help_label(*t);
    }
    return 0;
}
