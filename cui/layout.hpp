#pragma once
// Sizes and places: fields, groups, the window, the body, buttons, the menu bar, the accelerator
// table.

#include "cui/model.hpp"

namespace cui {

bool is_text_type(int type);
bool is_list_type(int type);
bool is_row_type(int type);
// A text type drawn as wrapped lines (read only or not selectable, without single-line scrolling).
bool is_wrapped_text(const cui_field_def* d);

int field_height(cui_field_def* d);
int field_width(cui_field_def* d);

void setup_field(Screen& s, int index, int group);
void setup_groups(Screen& s);
void layout_groups(Screen& s);
// False when the window does not fit (wider than 76 columns).
bool layout_window(Screen& s);
void layout_body(Screen& s);
int button_rows(cui_button_def* list, int width, int* last_width);
void layout_menu_bar(Screen& s);
void build_accelerators(Screen& s);
int find_accelerator(const Screen& s, uint16_t key);  // index, or -1
void compute_pages(Screen& s);
// The group holding a body line and the line's offset inside it.
int group_of_line(const Screen& s, int line, int* offset);

}  // namespace cui
