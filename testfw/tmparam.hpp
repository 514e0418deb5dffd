#pragma once
// Parameter types (five operations each) and the parameter editor.

#include <string>
#include <vector>

#include "testfw/tmtypes.hpp"

extern const tm_param_type tm_yesno_type;   // value: int16_t flag
extern const tm_param_type tm_number_type;  // value: tm_number_value
extern const tm_param_type tm_choice_type;  // value: tm_choice_value
extern const tm_param_type tm_multi_type;   // value: tm_multi_value

// The read operation of every active parameter.
void tm_param_read_all(tm_param* table, int count);
// The print operation of every parameter, active or not.
void tm_param_print_all(tm_param* table, int count);

// The editor's menu and one row per active parameter, kept between calls.
struct tm_editor_row {
    int name_field;
    int value_field;
    int index;                        // in the parameter table
    cl_menu* dialog_cache = nullptr;  // the parameter's own dialog
};
struct tm_editor_cache {
    cl_menu* menu = nullptr;
    int active = 0;
    std::vector<tm_editor_row> rows;
};

// A menu of the active parameters with their values; Enter edits one. Returns on Esc.
void tm_param_editor(const char* title, tm_param* table, int count, tm_editor_cache** cache);
// Builds the editor's menu, or rebuilds it (freeing the old) into the cache.
void tm_param_editor_build(const char* title, tm_param* table, int count, tm_editor_cache** cache);

// Frees the editor's menu and its dialogs.
void tm_param_editor_free(tm_editor_cache** cache);

// Helpers the types share: "rem set" names are the variable's name in lower case, at most 79
// characters; a dialog cache is rebuilt when OPT_LANG changed since it was built.
std::string tm_lower_env_name(const char* env);
bool tm_dialog_cache_valid(cl_menu* cache);
// Frees a dialog cache of one of the types above.
void tm_dialog_cache_free(cl_menu** cache);
