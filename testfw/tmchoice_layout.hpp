#pragma once
// The layout the select-one and select-more dialogs share: a menu as wide as the longest of the
// title and the item texts plus 4 (23 to 80), centred, rows (19 - count) / 2 to that + count + 5,
// the title centred on row 1 and the items from row 3.

#include <string>
#include <vector>

struct cl_menu;

struct tm_list_dialog {
    cl_menu* menu;
    int width;
};

tm_list_dialog tm_list_dialog_open(const char* title, const std::vector<const char*>& item_texts);
// The column that centres a text in the width.
int cl_ctr_offset_in(const std::string& text, int width);
