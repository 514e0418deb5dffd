#include <algorithm>
#include <cstring>
#include <string>

#include "window/clcons.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"
#include "window/tmlang.hpp"
#include "window/winlang.hpp"

namespace {
constexpr int kPopupTop = 9;
constexpr int kPopupBottom = 15;
// The widest text a popup (text + 4 columns) can show on an 80-column screen.
constexpr size_t kPopupMaxText = 76;
}  // namespace

int cl_ctr_offset(const char* text, int width) {
    int w = uint8_t(width);
    int length = int(std::strlen(text));
    return length > w ? 0 : (w - length) / 2;
}

// A text too wide for the screen is shown cut to the widest that fits.
cl_menu* cl_error_popup_open(const char* text) {
    std::string shown(text, std::min(std::strlen(text), kPopupMaxText));
    int width = std::max(int(shown.size()) + 4, 23);
    int left = (80 - width) / 2;
    cl_menu* menu = cl_menu_create(kPopupTop, kPopupBottom, left, left + width - 1, cl_norm_color_get());
    const char* title = kWinTextError[cl_lang_index(tm_opt_lang())];
    cl_menu_field_add(menu, 1, cl_ctr_offset(title, width), int(std::strlen(title)), 0, 0, 0, 0, title);
    cl_menu_field_add(menu, 3, cl_ctr_offset(shown.c_str(), width), int(shown.size()), 0, 0, 0, 0,
                      shown.c_str());
    return menu;
}

void cl_error_popup(const char* text) {
    cl_menu* menu = cl_error_popup_open(text);
    cl_menu_run(menu);
    cl_menu_free(menu);
}
