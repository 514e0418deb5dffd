/*
 * Applies the operations of each parameter's type across a table, and holds the name and
 * dialog-cache helpers those types share.
 */
#include "testfw/tmparam.hpp"

#include <cctype>
#include <string>

#include "window/clmenu.hpp"
#include "window/tmlang.hpp"

void tm_param_read_all(tm_param* table, int count) {
    for (int i = 0; i < count; ++i) {
        if (table[i].active) table[i].type->read(&table[i]);
    }
}

void tm_param_print_all(tm_param* table, int count) {
    for (int i = 0; i < count; ++i) table[i].type->print(&table[i]);
}

std::string tm_lower_env_name(const char* env) {
    std::string name(env ? env : "");
    if (name.size() > 79) name.resize(79);
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    return name;
}

bool tm_dialog_cache_valid(cl_menu* cache) {
    // A null cache counts as invalid, so the first use builds the dialog.
    return cache && cl_menu_lang_get(cache) == tm_opt_lang();
}

// Clearing the pointer makes a second call do nothing.
void tm_dialog_cache_free(cl_menu** cache) {
    if (*cache) cl_menu_free(*cache);
    *cache = nullptr;
}
