#pragma once
// The shell's menu tables: one record per item, a record with a null item text ends a table.

#include <cstdint>

namespace mainmenu {

enum menu_action : int16_t {
    kActionRunWithP = 0,  // the command with " /p" appended (unless flag 0001h)
    kActionHandler = 1,   // call the handler
    kActionSubmenu = 2,   // open the submenu
    kActionRunAsIs = 3,   // the command unchanged
};

struct menu_item {
    const char* title;  // read from the first record only
    const char* text;   // null ends the table
    const char* help;
    const char* disk_name;  // for the "Insert Diskette" prompt; null for none
    const char* label;      // the volume label the diskette must carry; null for no check
    int16_t visibility;     // 0 always, 1 in advanced mode only
    int16_t action;
    char* command;       // actions 0 and 3; the run's own copy, changed in place
    void (*handler)();   // action 1
    menu_item* submenu;  // action 2
};

// The run's tables (each process has its own copy).
menu_item* main_menu_table();
menu_item* configure_table();
menu_item* features_table();

int16_t table_count(const menu_item* table);
bool item_visible(const menu_item& item, bool advanced);

// Handlers of the Configure Computer items.
void cfg_copy_from_option_diskette();
void cfg_copy_from_library();

}  // namespace mainmenu
