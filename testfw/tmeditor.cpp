/*
 * Runs the menu in which a table of parameters is edited, one row for each active entry. The build
 * step creates the menu and ties each row to its table entry and fields; the editor then refreshes
 * the values, runs the menu and hands Enter on a name to that parameter type's edit function. Menu
 * and dialogs stay in a cache the caller holds between calls, until tm_param_editor_free.
 */
#include <cstring>
#include <string>

#include "testfw/tmout.hpp"
#include "testfw/tmparam.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"
#include "window/tmlang.hpp"

void tm_param_editor_free(tm_editor_cache** cache) {
    if (!*cache) return;
    // The dialogs go first, because the pointers to them live in the rows that the delete
    // destroys.
    for (tm_editor_row& row : (*cache)->rows) tm_dialog_cache_free(&row.dialog_cache);
    if ((*cache)->menu) cl_menu_free((*cache)->menu);
    delete *cache;
    *cache = nullptr;
}

void tm_param_editor_build(const char* title, tm_param* table, int count, tm_editor_cache** cache) {
    tm_param_editor_free(cache);
    tm_editor_cache* c = new tm_editor_cache;
    *cache = c;
    // Counted ahead of the menu, whose height depends on it: 5 active entries give screen rows 7
    // to 17.
    for (int i = 0; i < count; ++i) c->active += table[i].active ? 1 : 0;
    int top = (19 - c->active) / 2;
    c->menu = cl_menu_create(top, top + c->active + 5, 0, 79, cl_norm_color_get());
    cl_menu_field_add(c->menu, 1, cl_ctr_offset(title, 80), int(std::strlen(title)), 0, 0, 0, 0, title);
    int row = 3;
    for (int i = 0; i < count; ++i) {
        if (!table[i].active) continue;
        tm_editor_row r;
        // The index counts inactive entries too: if only entry 1 of three is inactive, the second
        // row holds index 2.
        r.index = i;
        r.name_field =
            cl_menu_field_add(c->menu, row, 1, 48, 1, 1, 0, 0, tm_format(" %s ", table[i].name).c_str());
        r.value_field = cl_menu_field_add(c->menu, row, 50, 29, 0, 0, 0, 0, "");
        table[i].type->show(&table[i], c->menu, r.value_field);
        c->rows.push_back(r);
        ++row;
    }
}

void tm_param_editor(const char* title, tm_param* table, int count, tm_editor_cache** cache) {
    // A change of language forces a rebuild. Otherwise the cached rows are used with their stored
    // indexes, so the same table must come with the same cache.
    if (!*cache || cl_menu_lang_get((*cache)->menu) != tm_opt_lang())
        tm_param_editor_build(title, table, count, cache);
    tm_editor_cache* c = *cache;
    // Values may have changed since the cache was filled, so each one is written into its field
    // again.
    for (tm_editor_row& r : c->rows) table[r.index].type->show(&table[r.index], c->menu, r.value_field);
    // Any result other than Enter ends the editing.
    while (cl_menu_run(c->menu) == kKeyEnter) {
        int cursor = cl_menu_cursor_get(c->menu);
        for (tm_editor_row& r : c->rows) {
            if (r.name_field != cursor) continue;
            tm_param& p = table[r.index];
            p.type->edit(&p, &r.dialog_cache);
            p.type->show(&p, c->menu, r.value_field);
        }
    }
    cl_menu_hide(c->menu);
}
