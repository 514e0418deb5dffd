// The menu bar inside the run loop: entering and leaving it, moving between entries and items.

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/keys.hpp"
#include "cui/run.hpp"
#include "cui/screens.hpp"

namespace cui {

namespace {

bool in_menu(const Screen& s) {
    return s.state == kStateMenuBar || s.state == kStatePullDown;
}

// Null when the entry has no items or nothing but separators. Disabled items are not skipped, so
// one of them can be the first selection.
cui_menu_def* first_item(const MenuEntry& m) {
    cui_menu_def* it = m.def->items;
    while (it && (it->flags & kCuiMenuSeparator)) it = it->next;
    return it;
}

// The selected item's help wins over its entry's. An open pull-down without a selected item falls
// back to the entry.
void show_item_help(Screen& s) {
    const char* help = nullptr;
    if (s.state == kStatePullDown && s.menu_item)
        help = s.menu_item->help;
    else if (s.menu_entry < s.menu_count)
        help = s.menus[s.menu_entry].def->help;
    help_follow(s, help);
}

}  // namespace

void menu_enter(Run& run, int entry, bool open) {
    Screen& s = run.s;
    Context& c = ctx();
    if (!s.menus || entry < 0 || entry >= s.menu_count) return;
    // Only an entry from outside the menu saves the state. Moving between entries also comes
    // through here, and saving then would leave menu_leave with a menu state to return to.
    if (!in_menu(s)) {
        s.saved_state = s.state;
        s.saved_help = c.current_help;
        help_close();
        if (s.state == kStateFields) unhighlight(s);
    }
    // This needs the old index, so it comes before menu_entry changes.
    if (s.state == kStatePullDown) close_pull_down(s, s.menu_entry);
    s.menu_entry = int16_t(entry);
    const MenuEntry& m = s.menus[entry];
    if (open && m.items > 0) {
        s.state = kStatePullDown;
        s.menu_item = first_item(m);
        draw_menu_bar(s);
        draw_pull_down(s, entry);
    } else {
        s.state = kStateMenuBar;
        s.menu_item = nullptr;
        draw_menu_bar(s);
    }
    show_item_help(s);
}

void menu_leave(Run& run) {
    Screen& s = run.s;
    if (!in_menu(s)) return;
    if (s.state == kStatePullDown) close_pull_down(s, s.menu_entry);
    // The state must be back before the tests below, which choose between focusing a button and
    // highlighting a field.
    s.state = s.saved_state;
    s.menu_item = nullptr;
    draw_menu_bar(s);
    help_follow(s, s.saved_help);
    if (s.state == kStateButtons && s.button_count > 0) button_focus(s, -1, s.focus_button);
    if (s.state == kStateFields && s.field_count > 0) {
        forget_highlight(s);
        highlight(s);
    }
}

void menu_select_entry(Run& run, int entry) {
    Screen& s = run.s;
    // An open pull-down stays open on the new entry; a closed bar stays closed.
    menu_enter(run, entry, s.state == kStatePullDown);
}

void menu_item_step(Run& run, int dir) {
    Screen& s = run.s;
    const MenuEntry& m = s.menus[s.menu_entry];
    if (!s.menu_item) return;
    cui_menu_def* it = s.menu_item;
    // The guard bounds the walk to items + 1 steps, since wrapping would otherwise let it circle
    // for ever.
    for (int guard = 0; guard <= m.items; ++guard) {
        it = dir > 0 ? it->next : it->previous;
        // Past either end the walk wraps: with Open, separator, Exit, stepping down from Exit
        // gives null and then Open.
        if (!it) it = dir > 0 ? m.def->items : m.last;
        if (it && !(it->flags & kCuiMenuSeparator)) break;
    }
    if (!it) return;
    s.menu_item = it;
    draw_pull_down(s, s.menu_entry);
    show_item_help(s);
}

void menu_choose(Run& run, cui_menu_def* item) {
    Screen& s = run.s;
    // The F1 item opens the help window and the run goes on; its result is not used.
    if (item->hotkey == kKeyF1) {
        menu_leave(run);
        help_modal(s, run.ev);
        return;
    }
    const int16_t result = item->result;
    menu_leave(run);
    run.end(result);
}

}  // namespace cui
