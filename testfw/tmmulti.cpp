/*
 * Implements the parameter type whose value is a set of items, each of which can be enabled and
 * selected. The environment carries the set as a list of words, which multi_read parses and
 * multi_write produces. multi_edit runs a check-box dialog that build lays out and the caller's
 * cache keeps between calls. All operations work on the tm_multi_value behind p->value and are
 * reached through tm_multi_type.
 */
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "testfw/tmchoice_layout.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmparam.hpp"
#include "testfw/tmtext.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"

namespace {

// The cast is unchecked and holds only for a parameter whose value really is a tm_multi_value.
tm_multi_value& multi(tm_param* p) {
    return *static_cast<tm_multi_value*>(p->value);
}

std::string lower(const char* s) {
    std::string out(s);
    for (char& ch : out) ch = char(std::tolower(uint8_t(ch)));
    return out;
}

void multi_read(tm_param* p) {
    std::optional<std::string> v = tm_getenv(p->env);
    // An unset variable keeps the present selection. One that is set replaces it as a whole, so a
    // value without a known word leaves nothing selected.
    if (!v) return;
    tm_multi_value& mv = multi(p);
    for (int i = 0; i < mv.count; ++i) mv.items[i].selected = 0;
    size_t at = 0;
    while (at < v->size()) {
        size_t end = v->find_first_of(", \t", at);
        if (end == std::string::npos) end = v->size();
        std::string token = v->substr(at, end - at);
        // Steps over the separator. In "a, c" the comma and the blank enclose an empty token,
        // which is skipped, leaving "a" and "c". After the last token the position is past the
        // end, which stops the loop.
        at = end + 1;
        if (token.empty()) continue;
        for (int i = 0; i < mv.count; ++i) {
            if (mv.items[i].enabled && strcasecmp(mv.items[i].env, token.c_str()) == 0)
                mv.items[i].selected = 1;
        }
    }
}

// With a and c selected out of a, b and c, the value is "a,c", a form multi_read takes back.
void multi_write(tm_param* p) {
    tm_multi_value& mv = multi(p);
    std::string value;
    for (int i = 0; i < mv.count; ++i) {
        if (!mv.items[i].enabled || !mv.items[i].selected) continue;
        if (!value.empty()) value += ",";
        value += mv.items[i].env;
    }
    tm_env_put(tm_format("%s=%s", p->env, value.c_str()).c_str());
}

// Selected words come first and the rest follow in brackets: a and c out of a, b and c print as
// a,c(b). Disabled items are listed too, unlike in multi_write.
void multi_print(tm_param* p) {
    tm_multi_value& mv = multi(p);
    std::string line = "rem set " + tm_lower_env_name(p->env) + "=";
    bool first = true;
    for (int i = 0; i < mv.count; ++i) {
        if (!mv.items[i].selected) continue;
        line += (first ? "" : ",") + lower(mv.items[i].env);
        first = false;
    }
    bool any = false;
    for (int i = 0; i < mv.count; ++i) {
        if (mv.items[i].selected) continue;
        line += (any ? "," : "(") + lower(mv.items[i].env);
        any = true;
    }
    if (any) line += ")";
    tm_stdout(line + "(Select one or more.)\n");
}

// The first selected item stands for the whole set. With none, the field is emptied so that no
// earlier text stays in it.
void multi_show(tm_param* p, cl_menu* menu, int field) {
    tm_multi_value& mv = multi(p);
    for (int i = 0; i < mv.count; ++i) {
        if (mv.items[i].enabled && mv.items[i].selected) {
            cl_menu_text_put(menu, field, mv.items[i].text);
            return;
        }
    }
    cl_menu_text_put(menu, field, "");
}

// One check box per enabled item; a disabled item leaves its row empty.
cl_menu* build(tm_param* p) {
    tm_multi_value& mv = multi(p);
    std::vector<const char*> texts;
    // Disabled items are passed too, because the rows below are placed by item index.
    for (int i = 0; i < mv.count; ++i) texts.push_back(mv.items[i].text);
    tm_list_dialog d = tm_list_dialog_open(p->name, texts);
    for (int i = 0; i < mv.count; ++i) {
        if (!mv.items[i].enabled) continue;
        std::string text = tm_format("%s ", mv.items[i].text);
        // The box takes a cell before the text.
        int width = int(text.size()) + 1;
        // "ABC" becomes four characters with its blank and five cells with the box; the string of
        // blanks makes the centring count all five.
        cl_menu_field_add(d.menu, 3 + i, cl_ctr_offset_in(std::string(size_t(width), ' '), d.width), width, 1,
                          0, 1, mv.items[i].selected, text.c_str());
    }
    return d.menu;
}

// The fields of the enabled items in order, after the legend and the title.
void multi_edit(tm_param* p, cl_menu** cache) {
    if (!tm_dialog_cache_valid(*cache)) {
        tm_dialog_cache_free(cache);
        *cache = build(p);
    }
    tm_multi_value& mv = multi(p);
    cl_menu* menu = *cache;
    // A kept dialog can hold old marks, so they are set afresh. Field numbers count enabled items
    // only, in the order build added them: with the middle one of three disabled, the first and
    // third are fields 2 and 3.
    for (int i = 0, field = 2; i < mv.count; ++i) {
        if (mv.items[i].enabled) cl_menu_check_put(menu, field++, mv.items[i].selected);
    }
    for (;;) {
        cl_menu_run(menu);
        int any = 0;
        for (int i = 0, field = 2; i < mv.count; ++i) {
            if (!mv.items[i].enabled) continue;
            // The boxes are copied back before the check, so the items match the screen even in a
            // round that is refused.
            mv.items[i].selected = int16_t(cl_menu_check_get(menu, field++));
            any |= mv.items[i].selected;
        }
        if (any) break;
        cl_error_popup(tm_text(kTmSelectOne));
    }
    cl_menu_hide(menu);
}

}  // namespace

// The order matters: read, write and print share one signature, so a swapped pair would still
// compile.
const tm_param_type tm_multi_type = {multi_read, multi_write, multi_edit, multi_show, multi_print};
