/*
 * Sizes and opens the menu for list dialogs and adds its title, leaving the caller to add the
 * items.
 */
#include "testfw/tmchoice_layout.hpp"

#include <algorithm>
#include <cstring>

#include "window/clcons.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"

tm_list_dialog tm_list_dialog_open(const char* title, const std::vector<const char*>& item_texts) {
    int longest = int(std::strlen(title));
    for (const char* t : item_texts) longest = std::max(longest, int(std::strlen(t)));
    // A longest text of 10 gives 14, raised to 23, so the menu spans columns 28 to 50. From 76
    // characters on, the width is the full 80.
    int width = std::clamp(longest + 4, 23, 80);
    int count = int(item_texts.size());
    int top = (19 - count) / 2;
    int left = (80 - width) / 2;
    cl_menu* menu = cl_menu_create(top, top + count + 5, left, left + width - 1, cl_norm_color_get());
    cl_menu_field_add(menu, 1, cl_ctr_offset(title, width), int(std::strlen(title)), 0, 0, 0, 0, title);
    return {menu, width};
}

int cl_ctr_offset_in(const std::string& text, int width) {
    return cl_ctr_offset(text.c_str(), width);
}
