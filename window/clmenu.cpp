/*
 * Makes and frees menu records and keeps their fields, cursor and check marks, without drawing
 * them itself. A set shared by the process holds each live menu, and handles are tested against it
 * before the record is read. Moving the cursor or setting a mark clears the drawn flags of the
 * lines concerned, so that the next show paints them again. Hiding closes the window but keeps the
 * fields, and freeing hides first.
 */
#include "window/clmenu.hpp"

#include <new>

#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/policy.hpp"
#include "window/state.hpp"
#include "window/tmlang.hpp"

namespace {
constexpr const char* kMenuNoMemory = "Error: can't allocate memory.";
}

void cl_menu_handle_check(const cl_menu* menu) {
    // Membership comes first, because the magic values of a deleted menu must not be read.
    const auto& live = window_process_state().menus;
    if (!live.contains(menu) || menu->magic1 != kClMenuMagic1 || menu->magic2 != kClMenuMagic2)
        window_fatal("Invalid menu handle");
}

void cl_menu_field_check(const cl_menu* menu, int field) {
    if (field < 0 || size_t(field) >= menu->fields.size()) window_fatal("Invalid field");
}

// The size checks are unsigned 16-bit comparisons.
cl_menu* cl_menu_create(int top, int bottom, int left, int right, uint8_t normal_attribute) {
    // A negative argument wraps to a large number, -1 to 65535, and so fails the upper limit.
    uint16_t t = uint16_t(top), b = uint16_t(bottom), l = uint16_t(left), r = uint16_t(right);
    if (t > 24) window_fatal("Invalid row = %d", top);
    if (b > 24 || uint16_t(b - t + 1) < 3) window_fatal("Invalid row = %d", bottom);
    if (l > 79) window_fatal("Invalid col = %d", left);
    if (r > 79 || uint16_t(r - l + 1) <= 21) window_fatal("Invalid col = %d", right);

    cl_menu* menu = new (std::nothrow) cl_menu;
    if (!menu) window_fatal(kMenuNoMemory);
    menu->normal_attr = normal_attribute;
    menu->highlight_attr = cl_attr_swap(normal_attribute);
    menu->language = int16_t(tm_opt_lang());
    menu->top = uint8_t(t);
    menu->bottom = uint8_t(b);
    menu->left = uint8_t(l);
    menu->right = uint8_t(r);
    window_process_state().menus.insert(menu);
    // Field 0, the legend, can be added only once the menu is in the set, since adding checks the
    // handle. It is not selectable, so the cursor cannot land on it.
    cl_menu_field_add(menu, bottom - top - 1, 1, right - left - 1, 0, 0, 0, 0, "");
    return menu;
}

int cl_menu_field_new(cl_menu* menu) {
    cl_menu_handle_check(menu);
    if (menu->fields.size() == size_t(menu->capacity)) {
        menu->capacity = int16_t(menu->capacity + kClMenuGrowth);
        try {
            // Growth may move the fields, so a reference to one must not be held across this call.
            menu->fields.reserve(size_t(menu->capacity));
        } catch (const std::bad_alloc&) {
            window_fatal(kMenuNoMemory);
        }
    }
    menu->fields.emplace_back();
    return int(menu->fields.size() - 1);
}

int cl_menu_field_add(cl_menu* menu, int row, int column, int width, int selectable, int accepts_enter,
                      int check_box, int checked, const char* text) {
    int index = cl_menu_field_new(menu);
    cl_menu_field& f = menu->fields[size_t(index)];
    f.row = uint8_t(row);
    f.column = uint8_t(column);
    f.width = uint8_t(width);
    f.selectable = selectable ? 1 : 0;
    f.accepts_enter = accepts_enter ? 1 : 0;
    f.check_box = check_box ? 1 : 0;
    f.checked = check_box && checked ? 1 : 0;
    if (f.selectable && menu->selectable_count++ == 0) menu->cursor = int16_t(index);
    // The text goes in last because its cut depends on the width and check box set above.
    cl_menu_text_put(menu, index, text);
    return index;
}

int cl_menu_cursor_get(cl_menu* menu) {
    cl_menu_handle_check(menu);
    if (menu->selectable_count == 0) window_fatal("cl_menu_cursor_get: no cursor");
    return menu->cursor;
}

void cl_menu_cursor_put(cl_menu* menu, int field) {
    cl_menu_handle_check(menu);
    cl_menu_field_check(menu, field);
    if (!menu->fields[size_t(field)].selectable) return;
    // Both lines need painting, one to lose the highlight and one to gain it.
    if (menu->cursor >= 0) menu->fields[size_t(menu->cursor)].drawn = 0;
    menu->fields[size_t(field)].drawn = 0;
    menu->cursor = int16_t(field);
}

int cl_menu_check_get(cl_menu* menu, int field) {
    cl_menu_handle_check(menu);
    cl_menu_field_check(menu, field);
    const cl_menu_field& f = menu->fields[size_t(field)];
    return f.check_box ? f.checked : 0;
}

void cl_menu_check_put(cl_menu* menu, int field, int value) {
    cl_menu_handle_check(menu);
    cl_menu_field_check(menu, field);
    cl_menu_field& f = menu->fields[size_t(field)];
    if (!f.check_box) return;
    f.checked = value ? 1 : 0;
    f.drawn = 0;
}

int cl_menu_lang_get(cl_menu* menu) {
    cl_menu_handle_check(menu);
    return menu->language;
}

void cl_menu_hide(cl_menu* menu) {
    cl_menu_handle_check(menu);
    if (menu->window) {
        cl_win_close(menu->window);
        menu->window = nullptr;
    }
    // Closing took the drawn cells away, so the next show has to draw each field.
    for (cl_menu_field& f : menu->fields) {
        f.drawn = 0;
        f.drawn_length = 0;
    }
}

void cl_menu_free(cl_menu* menu) {
    cl_menu_hide(menu);
    menu->magic1 = 0;
    menu->magic2 = 0;
    // Left in the set, the pointer would let a later check read a deleted record.
    window_process_state().menus.erase(menu);
    delete menu;
}
