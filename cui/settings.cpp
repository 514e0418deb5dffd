// cui_query, cui_modify and cui_set.

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/layout.hpp"
#include "cui/navigate.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/screens.hpp"

namespace cui {

namespace {

// Definitions are matched by address, not by content, so a caller must pass the very record the
// screen was built from; an equal copy gives -1.
int field_index(const Screen& s, const void* def) {
    for (int i = 0; i < s.field_count; ++i)
        if (s.fields[i].def == def) return i;
    return -1;
}

int group_index(const Screen& s, const void* def) {
    for (int i = 0; i < s.group_count; ++i)
        if (s.groups[i].def == def) return i;
    return -1;
}

// A field scrolled out of view is left undrawn. When the field holds the focus, its highlight is
// laid down afresh after the entry has been drawn.
void redraw_field(Screen& s, int i) {
    if (!field_visible(s, i)) return;
    draw_field_entry(s, i);
    if (s.state == kStateFields && i == s.focus_field) {
        forget_highlight(s);
        highlight(s);
    }
}

int16_t set_buttons(Screen& s, cui_button_def* list) {
    int n = 0;
    for (cui_button_def* b = list; b; b = b->link) ++n;
    // The entries made at creation are all there is room for.
    s.button_defs = list;
    // Entries past the capacity are ignored: with room for 3, a list of 5 gives a count of 3,
    // though the whole chain stays linked from button_defs.
    s.button_count = int16_t(std::min<int>(n, s.button_capacity));
    blank_buttons(s);
    draw_buttons(s);
    build_accelerators(s);
    // A focus index past the end of the shorter list goes back to the first button, before
    // button_focus uses it.
    if (s.focus_button >= s.button_count) s.focus_button = 0;
    if (s.state == kStateButtons) button_focus(s, -1, s.focus_button);
    return 0;
}

int16_t set_menu_bar(Screen& s, cui_menu_def* bar) {
    int n = 0;
    for (cui_menu_def* m = bar; m; m = m->next) ++n;
    // The pull-downs are closed while menu_count still describes the old bar; once the count is
    // replaced, an open one beyond the new end would be missed.
    for (int i = 0; i < s.menu_count && s.menus; ++i) close_pull_down(s, i);
    s.menu_bar = bar;
    s.menu_count = int16_t(std::min<int>(n, s.menu_capacity));
    if (s.menus) layout_menu_bar(s);
    if (s.type == kCuiMainScreen && bar && s.menus) draw_menu_bar(s);
    build_accelerators(s);
    return 0;
}

// Replaces the body as a whole: the old focus index is kept, the arrays are rebuilt, then layout,
// pages and focus are worked out again in that order. When build_groups fails, kCuiNoMemory is
// returned before any of the later steps.
int16_t set_groups(Screen& s, cui_group_def* groups) {
    const int old_focus = s.focus_field;
    help_close();
    forget_highlight(s);
    free_arrays(s);
    if (!build_groups(s, groups)) return kCuiNoMemory;
    layout_body(s);
    compute_pages(s);
    s.first_visible = 0;
    // The focus keeps its position where the new fields reach that far: old index 2 of 3 fields
    // stays 2, while 5 falls back to 0. With no fields the result is 0, which is why the uses of
    // it below test field_count first.
    const int start = old_focus < s.field_count ? old_focus : 0;
    s.focus_field = int16_t(start);
    s.focus_group = s.field_count > 0 ? s.fields[start].group : int16_t(0);
    draw_body(s, true);
    int f = s.field_count > 0 ? next_selectable(s, start, +1) : -1;
    if (f >= 0) {
        if (s.state == kStateButtons) button_focus(s, s.focus_button, -1);
        s.state = kStateFields;
        s.focus_field = int16_t(f);
        s.focus_group = s.fields[f].group;
        // The old field is given as -1 because its index belonged to the arrays already freed.
        focus_to_field(s, f, -1);
    } else {
        // With no field to select, the focus indexes rest at 0 and the buttons take over if the
        // screen has rows for them.
        s.focus_field = 0;
        s.focus_group = 0;
        if (s.button_rows > 0) {
            s.state = kStateButtons;
            focus_to_button(s, -1, s.focus_button);
        }
    }
    return 0;
}

}  // namespace

}  // namespace cui

// Op 0 describes the display and never looks at the handle; op 1 copies the geometry of the screen
// the handle names. The record's type follows from op, so the two must agree.
int16_t cui_query(cui_handle h, int16_t op, void* record) {
    using namespace cui;
    Context& c = ctx();
    if (!record || (op != 0 && op != 1)) return kCuiBadOperation;
    if (op == 0) {
        auto* info = static_cast<cui_display_info*>(record);
        // The position is packed with the row in the high byte: 0x0C05 gives row 12, column 5.
        uint16_t where = cui_cursor_where();
        info->rows = c.rows;
        info->cols = 80;
        info->cursor_row = int16_t(where >> 8);
        info->cursor_col = int16_t(where & 0xFF);
        info->adapter = c.adapter;
        info->video_mode = c.mode;
        uint16_t caps = 0;
        if (c.bios_output) caps |= kCuiCapBios;
        if (c.insert_mode) caps |= kCuiCapInsert;
        if (c.adapter == kCuiAdapterVga || c.adapter == kCuiAdapterEga) caps |= kCuiCapEgaVga;
        if (!c.mouse_off) caps |= kCuiCapMouse;
        info->capabilities = caps;
        return 0;
    }
    Screen* s = top_screen(h);
    if (!s) return kCuiBadHandle;
    auto* g = static_cast<cui_geometry*>(record);
    g->top = s->top;
    g->left = s->left;
    g->first_body_row = s->first_body_row;
    g->last_body_row = s->last_body_row;
    g->first_visible_line = s->first_visible;
    g->height = s->height;
    g->width = s->width;
    g->frame_style = s->frame_style;
    // The colours go into a buffer the caller supplies, which must hold kColourSetSize bytes; a
    // null pointer skips them.
    if (g->colours) std::memcpy(g->colours, s->colours, kColourSetSize);
    return 0;
}

// Works only on a screen still in kStateCreated, the very state that cui_set refuses. Op 1 takes a
// geometry, op 2 a group's colours and op 3 a field's.
int16_t cui_modify(cui_handle h, int16_t op, void* record) {
    using namespace cui;
    Context& c = ctx();
    Screen* s = top_screen(h);
    if (!s) return kCuiBadHandle;
    if (!record || s->state != kStateCreated || op < 1 || op > 3) return kCuiBadOperation;
    if (op == 1) {
        auto* g = static_cast<cui_geometry*>(record);
        // The raised values are written into the caller's record, even when the size is then
        // refused.
        g->top = std::max<int16_t>(g->top, 3);
        g->left = std::max<int16_t>(g->left, 1);
        // With 25 rows, top 3 and height 20 just fit (23 against 23) and height 21 is refused; at
        // left 1 the widest screen is 76. The test comes before any change to the screen, so a
        // refusal leaves it as it was.
        if (c.rows - 2 < g->top + g->height || g->left + g->width > 77) return kCuiBadScreenSize;
        s->top = g->top;
        s->left = g->left;
        s->height = g->height;
        s->width = g->width;
        // The rows depend on the new width, so this follows its assignment.
        s->button_rows =
            s->type == kCuiPanel ? 0 : int16_t(button_rows(s->button_defs, s->width - 4, nullptr));
        // The clamp keeps the kFrames index within 0 to 2.
        s->frame_style = int16_t(std::clamp<int>(g->frame_style, 0, 2));
        s->frame = kFrames[s->frame_style];
        layout_body(*s);
        if (g->colours) {
            std::memcpy(s->colours, g->colours, kColourSetSize);
            // Each entry holds its own copies of the colours, so a new set must be copied into
            // them. This overwrites colours given earlier through ops 2 and 3.
            for (int i = 0; i < s->field_count; ++i) {
                FieldEntry& f = s->fields[i];
                f.value_other = s->colours[kColValueOther];
                f.value_focus = s->colours[kColValueFocus];
                f.highlight = s->colours[kColHighlight];
                f.label_other = s->colours[kColLabelOther];
                f.label_focus = s->colours[kColLabelFocus];
            }
            for (int i = 0; i < s->group_count; ++i) {
                s->groups[i].colour_other = s->colours[kColGroupOther];
                s->groups[i].colour_focus = s->colours[kColGroupFocus];
            }
        }
        compute_pages(*s);
        s->scroll_col = int16_t(s->left + s->width - 2);
        if (s->type == kCuiDialog) {
            // Nesting levels beyond the last share its slot. A dialog at row 5, column 10 records
            // 7 and 13.
            int n = std::min<int>(c.nesting, kCascadeLevels - 1);
            c.cascade_row[n] = int16_t(s->top + 2);
            c.cascade_col[n] = int16_t(s->left + 3);
        }
        return 0;
    }
    if (op == 2) {
        auto* rec = static_cast<cui_group_colours*>(record);
        int g = group_index(*s, rec->group);
        if (g < 0) return kCuiBadGroup;
        s->groups[g].colour_other = rec->title_other;
        s->groups[g].colour_focus = rec->title_focus;
        return 0;
    }
    auto* rec = static_cast<cui_field_colours*>(record);
    int i = field_index(*s, rec->field);
    if (i < 0) return kCuiBadField;
    s->fields[i].value_other = rec->value_other;
    s->fields[i].value_focus = rec->value_focus;
    s->fields[i].highlight = rec->highlight;
    return 0;
}

int16_t cui_set(cui_handle h, int16_t op, void* value) {
    using namespace cui;
    Screen* s = top_screen(h);
    if (!s || s->state == kStateCreated) return kCuiBadHandle;
    switch (op) {
        case kCuiSetTitle:
            s->title = static_cast<const char*>(value);
            draw_title(*s);
            return 0;
        case kCuiSetButtons:
            return set_buttons(*s, static_cast<cui_button_def*>(value));
        case kCuiSetField: {
            int i = field_index(*s, value);
            if (i < 0) return kCuiBadField;
            // The field keeps its group; only its entry is set up again from the definition.
            setup_field(*s, i, s->fields[i].group);
            redraw_field(*s, i);
            return 0;
        }
        case kCuiSetGroup: {
            int g = group_index(*s, value);
            if (g < 0) return kCuiBadGroup;
            const GroupEntry& ge = s->groups[g];
            // A group's fields run up to the next group's first one, or to field_count for the
            // last group: with first fields 0 and 4 out of 7, the groups cover 0 to 3 and 4 to 6.
            int end = g + 1 < s->group_count ? s->groups[g + 1].first_field : s->field_count;
            for (int i = ge.first_field; i < end; ++i) setup_field(*s, i, g);
            draw_body(*s, true);
            if (s->state == kStateFields && s->field_count > 0 && field_visible(*s, s->focus_field)) {
                forget_highlight(*s);
                highlight(*s);
            }
            return 0;
        }
        case kCuiSetMenuBar:
            return set_menu_bar(*s, static_cast<cui_menu_def*>(value));
        case kCuiSetFocusGroup: {
            int g = group_index(*s, value);
            if (g < 0) return kCuiBadGroup;
            // This must come before the focus indexes change, while they still name the
            // highlighted field.
            unhighlight(*s);
            s->focus_group = int16_t(g);
            const GroupEntry& ge = s->groups[g];
            if (ge.first_line < s->first_visible || ge.first_line >= s->first_visible + s->visible_rows)
                s->first_visible =
                    int16_t(std::min<int>(ge.first_line, std::max(0, s->total_lines - s->visible_rows)));
            if (ge.first_field < s->field_count) s->focus_field = ge.first_field;
            forget_highlight(*s);
            draw_body(*s, true);
            return 0;
        }
        case kCuiSetFocusField: {
            int i = field_index(*s, value);
            if (i < 0) return kCuiBadField;
            if (s->state == kStateButtons) {
                draw_button(*s, s->focus_button, false);
                s->state = kStateFields;
            }
            int old = s->focus_field;
            // When the field already has the focus there is no other field whose look must be
            // removed, so -1 is passed.
            focus_to_field(*s, i, old == i ? -1 : old);
            return 0;
        }
        case kCuiSetGroups:
            return set_groups(*s, static_cast<cui_group_def*>(value));
        default:
            return 0;
    }
}
