#pragma once
// The menu levels, the menu loop and the launch of a command through the launcher.

#include <cstdint>

#include "apps/mainmenu/menu_tables.hpp"

namespace mainmenu {

int16_t menu_build_level(int level, menu_item* table);
int16_t menu_reset_levels();
void menu_return_to_main();
[[noreturn]] void menu_exit();
// Returns only when the user cancels the diskette prompt (-1).
int16_t menu_launch(int exit_code, const char* label, const char* disk_name);
[[noreturn]] void menu_loop();

// 0 when the diskette is there or no check applies, -1 when the user cancels. `drive` 0 is the
// current drive.
int16_t disk_prompt_label(const char* label, const char* disk_name, char drive, const char* ok_help);
// 0 when the diskette in `drive` carries `label`.
int16_t disk_has_label(char drive, const char* label);

// The "Insert Diskette" dialog with `text` as its prompt; the result code of its run.
int16_t insert_diskette_dialog(const char* text, int16_t ok_result, const char* ok_help,
                               int16_t cancel_result, const char* cancel_help);

}  // namespace mainmenu
