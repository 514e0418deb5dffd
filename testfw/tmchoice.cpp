/*
 * Implements the parameter type whose value is one item of a fixed list. The functions are reached
 * through the tm_choice_type table: reading and writing carry the selection between the
 * environment and the value, printing puts it out as a "rem set" line, and editing runs a menu.
 * They share the tm_choice_value behind p->value, whose selected field must stay a valid index
 * into its items.
 */
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "testfw/tmchoice_layout.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmparam.hpp"
#include "window/clmenu.hpp"

namespace {

tm_choice_value& choice(tm_param* p) {
    return *static_cast<tm_choice_value*>(p->value);
}

// The comparison ignores case and the first equal item wins. When the variable is unset or matches
// no item, selected keeps its earlier value, which thus acts as the default.
void choice_read(tm_param* p) {
    std::optional<std::string> v = tm_getenv(p->env);
    if (!v) return;
    tm_choice_value& c = choice(p);
    for (int i = 0; i < c.count; ++i) {
        if (strcasecmp(c.items[i].env, v->c_str()) == 0) {
            c.selected = int16_t(i);
            return;
        }
    }
}

void choice_write(tm_param* p) {
    tm_choice_value& c = choice(p);
    tm_env_put(tm_format("%s=%s", p->env, c.items[c.selected].env).c_str());
}

std::string lower(const char* s) {
    std::string out(s);
    for (char& ch : out) ch = char(std::tolower(uint8_t(ch)));
    return out;
}

void choice_print(tm_param* p) {
    tm_choice_value& c = choice(p);
    // The selected item comes first and the others follow in brackets: items A, B and C with B
    // selected end the line in "=b(a,c)". A single item gets no brackets.
    std::string line = "rem set " + tm_lower_env_name(p->env) + "=" + lower(c.items[c.selected].env);
    bool any = false;
    for (int i = 0; i < c.count; ++i) {
        if (i == c.selected) continue;
        line += (any ? "," : "(") + lower(c.items[i].env);
        any = true;
    }
    if (any) line += ")";
    tm_stdout(line + "\n");
}

void choice_show(tm_param* p, cl_menu* menu, int field) {
    tm_choice_value& c = choice(p);
    cl_menu_text_put(menu, field, c.items[c.selected].text);
}

cl_menu* build(tm_param* p) {
    tm_choice_value& c = choice(p);
    std::vector<const char*> texts;
    for (int i = 0; i < c.count; ++i) texts.push_back(c.items[i].text);
    tm_list_dialog d = tm_list_dialog_open(p->name, texts);
    for (int i = 0; i < c.count; ++i) {
        std::string text = tm_format(" %s ", c.items[i].text);
        cl_menu_field_add(d.menu, 3 + i, cl_ctr_offset_in(text, d.width), int(text.size()), 1, 0, 0, 0,
                          text.c_str());
    }
    return d.menu;
}

// Items follow the legend and the title: item i is field i + 2.
void choice_edit(tm_param* p, cl_menu** cache) {
    // The menu is kept between calls and built again only when the cache is no longer valid, after
    // the old one is freed.
    if (!tm_dialog_cache_valid(*cache)) {
        tm_dialog_cache_free(cache);
        *cache = build(p);
    }
    tm_choice_value& c = choice(p);
    cl_menu* menu = *cache;
    // Set on each call, since a cached menu may still have its cursor on an earlier choice.
    cl_menu_cursor_put(menu, c.selected + 2);
    cl_menu_run(menu);
    cl_menu_hide(menu);
    // The key that ended the menu is not looked at: the item under the cursor becomes the
    // selection, so field 4 gives item 2.
    c.selected = int16_t(cl_menu_cursor_get(menu) - 2);
}

}  // namespace

const tm_param_type tm_choice_type = {choice_read, choice_write, choice_edit, choice_show, choice_print};
