#pragma once
// Menus: fields over a window (plain texts, selectable lines with a highlight bar, check boxes)
// with a legend of the keys that work, on the window's last inner row. The menu owns its window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct cl_win;

inline constexpr uint16_t kClMenuMagic1 = 0x5678;
inline constexpr uint16_t kClMenuMagic2 = 0x1234;
inline constexpr int kClMenuGrowth = 10;

struct cl_menu_field {
    uint8_t row = 0, column = 0;
    uint8_t width = 0;
    uint8_t selectable = 0;
    uint8_t accepts_enter = 0;
    uint8_t check_box = 0;
    uint8_t checked = 0;
    uint8_t drawn = 0;
    uint8_t drawn_length = 0;
    std::optional<std::string> text;  // the menu's own copy, cut to the width
};

struct cl_menu {
    uint16_t magic1 = kClMenuMagic1, magic2 = kClMenuMagic2;
    std::vector<cl_menu_field> fields;  // field 0 is the legend
    int16_t capacity = 0;               // entries allocated, grown by ten
    int16_t selectable_count = 0;
    int16_t cursor = -1;  // field holding the highlight; -1 before the first selectable field
    uint8_t normal_attr = 0, highlight_attr = 0;
    cl_win* window = nullptr;  // none until shown
    int16_t language = 0;      // OPT_LANG at creation
    uint8_t top = 0, bottom = 0, left = 0, right = 0;
};

cl_menu* cl_menu_create(int top, int bottom, int left, int right, uint8_t normal_attribute);
int cl_menu_field_add(cl_menu* menu, int row, int column, int width, int selectable, int accepts_enter,
                      int check_box, int checked, const char* text);
void cl_menu_text_put(cl_menu* menu, int field, const char* text);
void cl_menu_show(cl_menu* menu);
// Keys until Enter on a field that accepts it (13) or Esc (27).
int cl_menu_run(cl_menu* menu);
int cl_menu_cursor_get(cl_menu* menu);
void cl_menu_cursor_put(cl_menu* menu, int field);
int cl_menu_check_get(cl_menu* menu, int field);
void cl_menu_check_put(cl_menu* menu, int field, int value);
int cl_menu_lang_get(cl_menu* menu);
void cl_menu_hide(cl_menu* menu);
void cl_menu_free(cl_menu* menu);
void cl_menu_legend_put(cl_menu* menu);
void cl_menu_field_draw(cl_menu* menu, int field);
int cl_menu_field_new(cl_menu* menu);
void cl_menu_field_check(const cl_menu* menu, int field);
void cl_menu_handle_check(const cl_menu* menu);
