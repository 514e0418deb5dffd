#pragma once
// The help window beside the focus (on F1, or always with automatic help) and its keys.

#include "cui/model.hpp"

namespace cui {

// The help-window part of a help text: after the status line when it starts with 01h.
const char* help_window_text(const char* help);
bool help_open_now();
void help_close();
// Opens the help window beside the place (row, height, the column right of it); non-modal windows
// have no Ok button and no key loop.
void help_open(Screen& s, int row, int height, int right_col, bool modal);
// Opens it beside the focused field, button, menu-bar entry or pull-down item.
void help_for_focus(Screen& s, bool modal = false);
// The focus changed: the new help text becomes current; an open window follows it.
void help_follow(Screen& s, const char* help);
// F1: the window with its own keys until it is closed or left open with Alt+F6.
void help_modal(Screen& s, cui_result* ev);
// Mouse on the open window: 37, 38, 39 scroll bar (track position in *slot), 45 Ok, 0 inside;
// -1 when the cell is not the window's.
int help_hit(int col, int row, int16_t* slot);
// True when the open window (with its shadow) covers any cell of the rectangle.
bool help_hides(int row, int col, int height, int width);
// Scrolls the open window by a hit code of its scroll bar.
void help_scroll_hit(int hit, int slot);

// Drawing under the open window, for the life of the object: the window's saved cells are written
// back first, and afterwards the cells are saved again and the window drawn over them, so that
// closing it later puts back what was drawn.
class UnderHelp {
  public:
    UnderHelp();
    ~UnderHelp();
    UnderHelp(const UnderHelp&) = delete;
    UnderHelp& operator=(const UnderHelp&) = delete;

  private:
    bool lifted_;
};

}  // namespace cui
