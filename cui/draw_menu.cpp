// The menu bar of the main screen and its pull-downs.

#include <algorithm>

#include "cui/draw.hpp"
#include "cui/palette.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// Draws the menu bar and opens and closes the pull-down under an entry, with colours from the
// current palette. draw_pull_down keeps the covered cells in the entry's saved buffer, and
// close_pull_down writes them back and frees them, so each opened entry has to be closed before
// the screen beneath is drawn anew.
const uint8_t* menu_colours() {
    return ctx().palette->menu;
}

}  // namespace

void draw_menu_bar(Screen& s) {
    if (!s.menus || s.menu_count == 0) return;
    Drawing d;
    const uint8_t* mc = menu_colours();
    const int row = s.top + 1;
    out_fill(row, s.left, ' ', s.width, mc[kMenuBar]);
    const bool active = s.state == kStateMenuBar || s.state == kStatePullDown;
    for (int i = 0; i < s.menu_count; ++i) {
        const MenuEntry& m = s.menus[i];
        LockedText text(m.def->text);
        const bool sel = active && i == s.menu_entry;
        const uint8_t attr = sel ? mc[kMenuSelected] : mc[kMenuText];
        // The selection reaches one blank cell beyond the text on either side.
        if (sel) {
            out_fill(row, m.col - 1, ' ', 1, attr);
            out_fill(row, m.col + m.text_width, ' ', 1, attr);
        }
        draw_hot_text(row, m.col, text.get(), m.text_width, attr, sel ? mc[kMenuHotSelected] : mc[kMenuHot]);
    }
}

void draw_pull_down(Screen& s, int entry) {
    MenuEntry& m = s.menus[entry];
    if (m.items == 0) return;
    Drawing d;
    const uint8_t* mc = menu_colours();
    const int top = m.row + 1;
    // Saved only on the first drawing; a redraw for a new selection would otherwise save the
    // pull-down itself. The extra row and two columns take in the shadow of draw_window.
    if (!m.saved) m.saved = save_cells(top, m.pull_left, m.pull_height + 1, m.pull_width + 2);
    draw_window(top, m.pull_left, m.pull_height, m.pull_width, kFrames[1], mc[kMenuPullDown],
                mc[kMenuPullDown]);
    // These replace the top corners that draw_window has just drawn.
    out_fill(top, m.pull_left, m.left_char, 1, mc[kMenuPullDown]);
    out_fill(top, m.pull_left + m.pull_width - 1, m.right_char, 1, mc[kMenuPullDown]);
    int r = 0;
    // r advances on separators too, as each takes up a row.
    for (cui_menu_def* it = m.def->items; it; it = it->next, ++r) {
        const int row = top + 1 + r;
        const int col = m.pull_left + 1;
        const int w = m.pull_width - 2;
        if (it->flags & kCuiMenuSeparator) {
            out_fill(row, m.pull_left, 0xC3, 1, mc[kMenuPullDown]);
            out_fill(row, col, 0xC4, w, mc[kMenuPullDown]);
            out_fill(row, m.pull_left + m.pull_width - 1, 0xB4, 1, mc[kMenuPullDown]);
            continue;
        }
        const bool sel = it == s.menu_item;
        const bool disabled = it->flags & kCuiMenuDisabled;
        uint8_t attr = sel ? mc[kMenuSelected] : disabled ? mc[kMenuDisabled] : mc[kMenuPullDown];
        out_fill(row, col, ' ', w, attr);
        if (it->flags & kCuiMenuChecked) out_fill(row, col + 1, 0xFB, 1, attr);
        LockedText text(it->text);
        uint8_t hot = disabled ? attr : sel ? mc[kMenuHotSelected] : mc[kMenuHot];
        // The text starts after the check mark's column and leaves the last inner cell blank: a
        // pull_width of 20 gives 15 cells.
        draw_hot_text(row, col + 2, text.get(), w - 3, attr, hot);
    }
}

void close_pull_down(Screen& s, int entry) {
    if (entry < 0 || entry >= s.menu_count) return;
    MenuEntry& m = s.menus[entry];
    // Without saved cells there is nothing to put back, as for an entry that was not opened.
    if (!m.saved) return;
    restore_cells(m.saved, m.row + 1, m.pull_left, m.pull_height + 1, m.pull_width + 2);
    m.saved = static_cast<uint8_t*>(mem_free(m.saved));
}

}  // namespace cui
