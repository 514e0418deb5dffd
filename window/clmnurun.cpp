/*
 * Runs a menu's key loop until Enter or Esc ends it. Each change of the cursor or a check mark
 * goes through the menu's setters and then cl_menu_show, which repaints and adapts the legend to
 * the new current field. The menu stays open on return, with its cursor where the user left it.
 */
#include "console/clsound.hpp"
#include "window/clfatal.hpp"
#include "window/clmenu.hpp"

namespace {

// The next selectable field from the cursor in the direction, wrapping at either end.
int next_selectable(const cl_menu* menu, int step) {
    int count = int(menu->fields.size());
    int i = menu->cursor;
    // Steps before testing, so the cursor's own field comes last. At least one field must be
    // selectable, or the loop would not end.
    do {
        // Adding count keeps the dividend from going negative: from field 0 of 5 going up, (0 - 1
        // + 5) % 5 gives 4.
        i = (i + step + count) % count;
    } while (!menu->fields[size_t(i)].selectable);
    return i;
}

}  // namespace

int cl_menu_run(cl_menu* menu) {
    cl_menu_show(menu);
    for (;;) {
        // Fetched anew for each key, because the arrows may have moved the cursor.
        const cl_menu_field* cur = menu->cursor >= 0 ? &menu->fields[size_t(menu->cursor)] : nullptr;
        switch (int key = cl_kb_get()) {
            case kKeyEnter:
                if (cur && cur->accepts_enter) return kKeyEnter;
                cl_beep();
                break;
            case kKeyEsc:
                return kKeyEsc;
            case kKeySpace:
                if (cur && cur->check_box) {
                    cl_menu_check_put(menu, menu->cursor, !cur->checked);
                    cl_menu_show(menu);
                } else {
                    cl_beep();
                }
                break;
            case kKeyUp:
            case kKeyDown:
                if (menu->selectable_count > 1) {
                    cl_menu_cursor_put(menu, next_selectable(menu, key == kKeyUp ? -1 : 1));
                    cl_menu_show(menu);
                } else {
                    cl_beep();
                }
                break;
            default:
                cl_beep();
                break;
        }
    }
}
