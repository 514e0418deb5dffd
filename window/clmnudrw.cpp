/*
 * Builds and paints a menu's fields inside its window. cl_menu_show is the entry: it rebuilds the
 * legend in field 0, opens the window on first use, then draws the fields whose drawn flag is 0.
 * cl_menu_text_put only stores text and clears that flag, so it works before a window exists,
 * while cl_menu_field_draw needs an open one.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "console/clmsg.hpp"
#include "window/clmenu.hpp"
#include "window/clwin.hpp"

namespace {

const char* const kLegendArrows = "\x19\x20\x18";
const char* const kLegendEnter = CL_ENTER_GLYPH;
// Indexed by the result of cl_lang_index, so the order of the words must follow the language
// numbers.
const char* const kLegendSpace[kLanguages] = {"SPACE", "LEER", "ESPACIO", "ESPACE", "SPAZIO"};
const char* const kLegendEsc[kLanguages] = {"ESC", "ESC", "ESC", "ECHAP", "ESC"};

constexpr uint8_t kCheckMark = 0x1A;

// A negative cursor means that no field is current; callers must expect null.
const cl_menu_field* cursor_field(const cl_menu* menu) {
    return menu->cursor >= 0 ? &menu->fields[size_t(menu->cursor)] : nullptr;
}

}  // namespace

void cl_menu_text_put(cl_menu* menu, int field, const char* text) {
    cl_menu_handle_check(menu);
    cl_menu_field_check(menu, field);
    cl_menu_field& f = menu->fields[size_t(field)];
    // The comparison is with the stored, already cut text, so a text longer than the field never
    // matches and is redrawn each time.
    if (f.text && *f.text == text) return;
    size_t length = std::strlen(text);
    // Room counts a terminator. With width 10 a plain field keeps 10 characters, but a check box
    // keeps 9, because its mark takes the first column.
    size_t room =
        f.check_box ? std::min<size_t>(length + 1, f.width) : std::min<size_t>(length + 1, f.width + 1u);
    // A check box of width 0 would give room 0 and make room - 1 wrap around; it stores an empty
    // text instead.
    room = std::max<size_t>(room, 1);
    f.text = std::string(text, room - 1);
    f.drawn = 0;
}

void cl_menu_legend_put(cl_menu* menu) {
    cl_menu_handle_check(menu);
    int lang = cl_lang_index(menu->language);
    const cl_menu_field* cur = cursor_field(menu);
    std::string legend;
    auto add = [&legend](const char* part) {
        if (!legend.empty()) legend += ' ';
        legend += part;
    };
    if (menu->selectable_count > 1) add(kLegendArrows);
    if (cur && cur->accepts_enter) add(kLegendEnter);
    if (cur && cur->check_box) add(kLegendSpace[lang]);
    add(kLegendEsc[lang]);
    int inner = menu->right - menu->left - 1;
    // With borders at columns 10 and 49, inner is 38; the 9 characters of "SPACE ESC" get 14
    // leading spaces.
    int pad = (inner - int(legend.size())) / 2;
    if (pad > 0) legend.insert(0, size_t(pad), ' ');
    cl_menu_text_put(menu, 0, legend.c_str());
}

void cl_menu_field_draw(cl_menu* menu, int field) {
    cl_menu_handle_check(menu);
    cl_menu_field_check(menu, field);
    cl_menu_field& f = menu->fields[size_t(field)];
    // Blanks what the last drawing left, since a shorter text would not cover the tail of a longer
    // one.
    if (f.drawn_length != 0) cl_win_fill(menu->window, f.row, f.column, f.drawn_length);
    uint8_t attr =
        menu->selectable_count > 0 && menu->cursor == field ? menu->highlight_attr : menu->normal_attr;
    const std::string text = f.text.value_or("");
    if (f.check_box) {
        const char mark[2] = {char(f.checked ? kCheckMark : ' '), '\0'};
        cl_win_str_put(menu->window, mark, attr, f.row, f.column);
        cl_win_str_put(menu->window, text.c_str(), attr, f.row, f.column + 1);
        f.drawn_length = uint8_t(text.size() + 1);
    } else {
        cl_win_str_put(menu->window, text.c_str(), attr, f.row, f.column);
        f.drawn_length = uint8_t(text.size());
    }
}

void cl_menu_show(cl_menu* menu) {
    cl_menu_handle_check(menu);
    // Must precede the loop: a changed legend clears the drawn flag of field 0, and the loop then
    // paints it.
    cl_menu_legend_put(menu);
    if (!menu->window)
        menu->window = cl_win_open(menu->top, menu->bottom, menu->left, menu->right, menu->normal_attr);
    for (size_t i = 0; i < menu->fields.size(); ++i) {
        if (menu->fields[i].drawn) continue;
        cl_menu_field_draw(menu, int(i));
        menu->fields[i].drawn = 1;
    }
}
