/*
 * Supplies the five operations of a yes/no parameter, whose value is an int16_t flag. Reading and
 * writing exchange the letters Y and N with the environment, while the screen shows translated
 * words. The dialog has no separate notion of a choice: the cursor is placed from the flag
 * beforehand and turned back into the flag afterwards.
 */
#include <strings.h>

#include <cstring>

#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmparam.hpp"
#include "testfw/tmtext.hpp"
#include "window/clcons.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"

namespace {

constexpr int kTop = 8, kBottom = 15, kLeft = 28, kRight = 50;
constexpr int kWidth = kRight - kLeft + 1;
// Depends on the order in which build adds its fields; a field put in before the answers would
// shift both numbers.
constexpr int kYesField = 2, kNoField = 3;  // after the legend and the title

int16_t& flag(tm_param* p) {
    return *static_cast<int16_t*>(p->value);
}

// An unset variable or any text other than Y or N, in either case, leaves the current value in
// place.
void yesno_read(tm_param* p) {
    std::optional<std::string> v = tm_getenv(p->env);
    if (!v) return;
    if (strcasecmp(v->c_str(), "Y") == 0) flag(p) = 1;
    if (strcasecmp(v->c_str(), "N") == 0) flag(p) = 0;
}

void yesno_write(tm_param* p) {
    tm_env_put(tm_format("%s=%s", p->env, flag(p) ? "Y" : "N").c_str());
}

// Prints the current value first and the alternative in brackets, so a set flag ends in "=y(n)".
void yesno_print(tm_param* p) {
    bool on = flag(p) != 0;
    tm_stdout(
        tm_format("rem set %s=%c(%c)\n", tm_lower_env_name(p->env).c_str(), on ? 'y' : 'n', on ? 'n' : 'y'));
}

void yesno_show(tm_param* p, cl_menu* menu, int field) {
    cl_menu_text_put(menu, field, tm_text(flag(p) ? kTmYes : kTmNo));
}

// The column comes from the bare word: "Yes" in the 23-column box gives 10, and the leading blank
// puts the word itself at 11.
void add_answer(cl_menu* menu, int row, const char* word) {
    std::string text = tm_format(" %s ", word);
    int column = (kWidth - int(std::strlen(word))) / 2;
    cl_menu_field_add(menu, row, column, int(text.size()), 1, 0, 0, 0, text.c_str());
}

cl_menu* build(tm_param* p) {
    cl_menu* menu = cl_menu_create(kTop, kBottom, kLeft, kRight, cl_norm_color_get());
    cl_menu_field_add(menu, 1, cl_ctr_offset(p->name, kWidth), int(std::strlen(p->name)), 0, 0, 0, 0,
                      p->name);
    add_answer(menu, 3, tm_text(kTmYes));
    add_answer(menu, 4, tm_text(kTmNo));
    return menu;
}

// Esc keeps the answer under the cursor (Enter only beeps).
void yesno_edit(tm_param* p, cl_menu** cache) {
    if (!tm_dialog_cache_valid(*cache)) {
        tm_dialog_cache_free(cache);
        *cache = build(p);
    }
    cl_menu* menu = *cache;
    // A kept dialog still has its cursor where the last use left it, so it is set from the flag
    // each time.
    cl_menu_cursor_put(menu, flag(p) ? kYesField : kNoField);
    cl_menu_run(menu);
    cl_menu_hide(menu);
    flag(p) = cl_menu_cursor_get(menu) == kYesField ? 1 : 0;
}

}  // namespace

const tm_param_type tm_yesno_type = {yesno_read, yesno_write, yesno_edit, yesno_show, yesno_print};
