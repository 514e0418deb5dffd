// The list editor (field types 11 to 13) and the choice-row editor (types 14 and 15).

#include <algorithm>

#include "cui/draw.hpp"
#include "cui/edit.hpp"
#include "cui/events.hpp"
#include "cui/help.hpp"
#include "cui/keys.hpp"
#include "cui/layout.hpp"
#include "cui/platform.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// For the check types the value is an array with one byte per item.
uint8_t* marks(FieldEntry& f) {
    return static_cast<uint8_t*>(f.def->value);
}

// For the list and radio types the value is a single 16-bit item index.
int16_t* selection(FieldEntry& f) {
    return static_cast<int16_t*>(f.def->value);
}

bool any_marked(FieldEntry& f) {
    for (int k = 0; k < f.items; ++k)
        if (marks(f)[k]) return true;
    return false;
}

void toggle(FieldEntry& f, int item) {
    if (item < 0 || item >= f.items || !f.def->value) return;
    // Any nonzero byte counts as marked and is cleared; zero becomes 0xFF.
    marks(f)[item] = marks(f)[item] ? 0 : 0xFF;
    mark_changed(f);
}

void select(FieldEntry& f, int item) {
    if (!f.def->value || item < 0 || item >= f.items) return;
    // Selecting the item already selected is no change, so it neither sets the modified flag nor
    // ends an edit under kCuiReturnOnChange.
    if (*selection(f) != item) {
        *selection(f) = int16_t(item);
        mark_changed(f);
    }
}

void release_on_help_label(Screen& s, cui_result* ev) {
    // Acts on the release of the button only; the press and its repeats pass without effect, and
    // so does a click on a field without help.
    if (ev->code == kEvLeftUp && s.type != kCuiHelpScreen && s.fields[s.focus_field].def->help) {
        cui_cursor_park();
        help_modal(s, ev);
    }
}

// Moves the current item and the scroll position of the focused list together and repaints as much
// as the move needs. The state lives in the FieldEntry, so it outlasts this object, which exists
// for one edit.
class ListBox {
  public:
    // Two of the field's rows are the top and bottom of the frame.
    ListBox(Screen& s) : s_(s), f_(s.fields[s.focus_field]), visible_(f_.height - 2) {}

    int visible() const { return visible_; }

    void redraw() {
        // The highlight comes off before the field is repainted and its record is dropped
        // afterwards, so that highlight_item starts afresh on the current item.
        unhighlight(s_);
        Drawing d;
        draw_field(s_, s_.focus_field, f_.value_focus);
        forget_highlight(s_);
        highlight_item(s_, f_.current);
    }

    // Makes `item` current, scrolling the box so that it is inside; the selection follows for
    // types 11 and 13.
    void go(int item) {
        // The inner max keeps the upper bound at 0 for an empty list; select then refuses item 0,
        // so the value stays as it was.
        item = std::clamp(item, 0, std::max(f_.items - 1, 0));
        bool scroll = false;
        if (item < f_.first_item) {
            f_.first_item = int16_t(item);
            scroll = true;
        } else if (item >= f_.first_item + visible_) {
            // Puts the item on the last visible row: with 3 rows, going to item 4 makes item 2 the
            // first.
            f_.first_item = int16_t(item - visible_ + 1);
            scroll = true;
        }
        f_.current = int16_t(item);
        if (f_.def->type != kCuiCheckList) select(f_, item);
        if (scroll)
            redraw();
        else
            move_bar();
    }

    void scroll_to(int first) {
        // The last full window: 6 items in 3 rows can start at item 3 at the latest, and a list
        // shorter than the box starts at 0.
        int max_first = std::max(f_.items - visible_, 0);
        first = std::clamp(first, 0, max_first);
        if (first == f_.first_item) return;
        f_.first_item = int16_t(first);
        // Scrolling drags the current item along when it would fall outside. With 3 rows and item
        // 1 current, scrolling to first item 2 makes item 2 current, and for the single-choice
        // types that also changes the value.
        int cur = std::clamp<int>(f_.current, first, first + visible_ - 1);
        f_.current = int16_t(cur);
        if (f_.def->type != kCuiCheckList) select(f_, cur);
        redraw();
    }

    // Repaints the item rows only, which is enough while first_item stays the same.
    void move_bar() {
        unhighlight(s_);
        Drawing d;
        for (int r = 0; r < visible_; ++r) draw_list_row(s_, s_.focus_field, r, f_.value_focus);
        highlight_item(s_, f_.current);
    }

  private:
    Screen& s_;
    FieldEntry& f_;
    int visible_;
};

}  // namespace

void edit_list(Screen& s, cui_result* ev) {
    Context& c = ctx();
    FieldEntry& f = s.fields[s.focus_field];
    cui_field_def* d = f.def;
    const int type = d->type;
    ListBox box(s);
    // The first item row lies one below the field's row, under the top of the frame.
    const int row0 = body_row(s, f.line) + 1, col0 = s.left + 1 + f.col;
    // Publishes the item area in screen coordinates, inside the frame. For a field 12 wide the
    // items span col0 + 1 to col0 + 10 and the scroll bar takes col0 + 11, or -1 when everything
    // fits. The region stays active until finish clears it.
    c.list.active = 1;
    c.list.top = int16_t(row0);
    c.list.left = int16_t(col0 + 1);
    c.list.bottom = int16_t(row0 + box.visible() - 1);
    c.list.right = int16_t(col0 + f.width - 2);
    c.list.scroll_col = f.items > box.visible() ? int16_t(col0 + f.width - 1) : int16_t(-1);
    // The value decides the current item on entry, so a selection set by the program is picked up.
    // A check list has no single selection and keeps its own current item.
    if (type != kCuiCheckList && d->value) f.current = *selection(f);
    // Entered with the button held on an item (the press that gave the list the focus, or one
    // still held): the highlight goes there first, so that the release acts on that item.
    const ListRegion& l = c.list;
    // With first_item 2 and the mouse one row below row0 this is item 3. It is used only after the
    // bounds tests in the condition below.
    const int held_item = f.first_item + ev->mouse_row - row0;
    if (ev->mouse_held && ev->mouse_row >= l.top && ev->mouse_row <= l.bottom && ev->mouse_col >= l.left &&
        ev->mouse_col <= l.right && held_item < f.items && held_item != f.current)
        box.go(held_item);
    // The loop returns through here, so the region does not stay active for a field that is no
    // longer edited, and the current item stays highlighted.
    auto finish = [&] {
        c.list.active = 0;
        unhighlight(s);
        highlight_item(s, f.current);
    };
    for (;;) {
        // Tested before reading, so a selection changed by the held button above returns at once,
        // without waiting for another event.
        if (f.changed && (d->flags & kCuiReturnOnChange)) return finish();
        next_event(s, ev);
        if (ev->code == kEvKey) {
            const uint16_t key = ev->key;
            switch (key) {
                case kKeyUp:
                    box.go(f.current - 1);
                    continue;
                case kKeyDown:
                    box.go(f.current + 1);
                    continue;
                case kKeyPgUp:
                case kKeyPgDn: {
                    // With a help window open, or nothing to page through, the key is left in the
                    // record for the caller.
                    if (help_open_now() || f.items <= box.visible()) return finish();
                    // One row of the old page stays in view. With 5 items in 3 rows the step is 2,
                    // so PgDn from item 0 makes item 2 both first and current.
                    const int step = box.visible() - 1;
                    // The row of the bar within the box, kept across the page move; the min below
                    // stops it at the last item.
                    const int r = f.current - f.first_item;
                    f.first_item = int16_t(key == kKeyPgUp ? std::max(f.first_item - step, 0)
                                                           : std::min(f.first_item + step, f.items - 1));
                    f.current = int16_t(std::min(f.first_item + r, f.items - 1));
                    if (type != kCuiCheckList) select(f, f.current);
                    box.redraw();
                    continue;
                }
                case kKeyHome:
                    box.go(0);
                    continue;
                case kKeyEnd:
                    box.go(f.items - 1);
                    continue;
                case kKeyLeft:
                    if (f.hscroll > 0) {
                        --f.hscroll;
                        box.redraw();
                    }
                    continue;
                case kKeyRight:
                    // Scrolls right until the end of the longest item shows: with a longest item
                    // of 12 and a display width of 8, hscroll stops at 4.
                    if (f.longest - f.hscroll > d->display_width) {
                        ++f.hscroll;
                        box.redraw();
                    }
                    continue;
                case kKeySpace:
                    if (type == kCuiCheckList) {
                        toggle(f, f.current);
                        box.move_bar();
                    }
                    continue;
                case kKeyEnter:
                    // Enter alone picks the current item, but it adds nothing once a mark exists.
                    // As no item is marked here, toggle can only set.
                    if (type == kCuiCheckList && !any_marked(f)) {
                        toggle(f, f.current);
                        box.move_bar();
                    }
                    return finish();
                case kKeyF1:
                    editor_help(s, ev);
                    continue;
                default:
                    break;
            }
            // Hot letters work for the single-choice types only; in a check list the key leaves
            // the editor unchanged.
            if (type != kCuiCheckList) {
                LockedText items(static_cast<const char*>(d->extra));
                int k = hotkey_item(items.get(), key);
                if (k >= 0) {
                    box.go(k);
                    // The letter both selects and confirms, so the caller gets Enter in its place.
                    ev->key = kKeyEnter;
                }
            }
            return finish();
        }
        const int hit = hit_code(s, ev);
        // Counting repeats as presses keeps the list scrolling while the button is held on an
        // arrow.
        const bool press = ev->code == kEvLeftDown || ev->code == kEvRepeat;
        switch (hit) {
            case kHitItem: {
                int item = f.first_item + c.hit_slot;
                // A list shorter than its box has rows without an item.
                if (item >= f.items) continue;
                // A press on another item only moves the bar there; the release then finds it
                // current and acts. Dragging across a check list thus moves the bar without
                // marking the items passed.
                if (item != f.current) {
                    box.go(item);
                } else if (ev->code == kEvLeftUp) {
                    if (type == kCuiCheckList) {
                        toggle(f, item);
                        box.move_bar();
                    } else {
                        select(f, item);
                    }
                }
                continue;
            }
            case kHitDouble:
                if (type == kCuiCheckList) {
                    toggle(f, f.current);
                    box.move_bar();
                    continue;
                }
                // For the single-choice types the double click is passed on to the caller as an
                // event of its own.
                ev->code = kEvDoubleClick;
                return finish();
            case kHitListUp:
                if (press) box.scroll_to(f.first_item - 1);
                continue;
            case kHitListDown:
                if (press) box.scroll_to(f.first_item + 1);
                continue;
            case kHitListTrack: {
                if (ev->code != kEvLeftDown) continue;
                int v = box.visible();
                // Slots near the bottom go straight to the end, where scroll_to clamps the item
                // count. Others scale: with 20 items in 8 rows, slot 2 gives 2 * 12 / 6 = 4. The
                // test on v keeps the divisor above zero.
                if (c.hit_slot >= v - 3)
                    box.scroll_to(f.items);
                else if (v > 2)
                    box.scroll_to(c.hit_slot * (f.items - v) / (v - 2));
                continue;
            }
            case kHitHelpUp:
            case kHitHelpDown:
            case kHitHelpTrack:
                // An open help window can be scrolled without ending the list edit.
                if (press) help_scroll_hit(hit, c.hit_slot);
                continue;
            case kHitHelpLabel:
                release_on_help_label(s, ev);
                continue;
            case kHitField:
                // A click on a part of this same field that is not an item changes nothing.
                if (c.hit_slot == s.focus_field) continue;
                return finish();
            default:
                return finish();
        }
    }
}

void edit_choice_row(Screen& s, cui_result* ev) {
    Context& c = ctx();
    FieldEntry& f = s.fields[s.focus_field];
    cui_field_def* d = f.def;
    const bool radio = d->type == kCuiRadioRow;
    // The item columns and widths go into the shared context, which stays active until finish
    // clears it.
    c.choice.count = int16_t(row_items(s, s.focus_field, c.choice.col, c.choice.width, kChoiceItems));
    c.choice.row = int16_t(body_row(s, f.line));
    c.choice.active = 1;
    if (radio && d->value) f.current = *selection(f);
    // A check row has no selection to start from, so its remembered item is only kept within
    // range, 0 for an empty row.
    if (!radio) f.current = std::min<int16_t>(f.current, int16_t(std::max(f.items - 1, 0)));
    auto show = [&] {
        Drawing dr;
        // The whole row is drawn first and the current item over it in the highlight colour; the
        // other order would wipe the highlight out.
        draw_field(s, s.focus_field, f.value_focus);
        draw_choice_item(s, s.focus_field, f.current, f.highlight);
    };
    auto go = [&](int item) {
        item = std::clamp(item, 0, std::max(f.items - 1, 0));
        f.current = int16_t(item);
        // In a radio row moving is selecting, so the value follows the arrow keys; in a check row
        // only Space, Enter or the mouse changes marks.
        if (radio) select(f, item);
        show();
    };
    auto finish = [&] { c.choice.active = 0; };
    show();
    for (;;) {
        if (f.changed && (d->flags & kCuiReturnOnChange)) return finish();
        next_event(s, ev);
        if (ev->code == kEvKey) {
            switch (ev->key) {
                case kKeyLeft:
                    go(f.current - 1);
                    continue;
                case kKeyRight:
                    go(f.current + 1);
                    continue;
                case kKeyHome:
                    go(0);
                    continue;
                case kKeyEnd:
                    go(f.items - 1);
                    continue;
                case kKeySpace:
                    if (!radio) {
                        toggle(f, f.current);
                        show();
                    }
                    continue;
                case kKeyEnter:
                    if (!radio && !any_marked(f)) {
                        toggle(f, f.current);
                        show();
                    }
                    return finish();
                case kKeyF1:
                    editor_help(s, ev);
                    continue;
                default:
                    // Up, Down, Tab and letters are not handled here, unlike in the list, and
                    // reach the caller as they are.
                    return finish();
            }
        }
        const int hit = hit_code(s, ev);
        switch (hit) {
            case kHitDouble:
                // A radio row reports the double click to its caller; a check row takes it as
                // another toggle and goes on.
                if (radio) {
                    ev->code = kEvDoubleClick;
                    return finish();
                }
                toggle(f, f.current);
                show();
                continue;
            case kHitItem:
                // A row does not scroll, so the slot is the item itself. As in the list, the press
                // moves and the release on the current item acts.
                if (c.hit_slot != f.current) {
                    go(c.hit_slot);
                } else if (ev->code == kEvLeftUp) {
                    if (radio) {
                        select(f, c.hit_slot);
                    } else {
                        toggle(f, c.hit_slot);
                    }
                    show();
                }
                continue;
            case kHitField:
                if (c.hit_slot == s.focus_field) continue;
                return finish();
            case kHitHelpLabel:
                release_on_help_label(s, ev);
                continue;
            default:
                return finish();
        }
    }
}

}  // namespace cui
