#pragma once
// A small demonstration program for the tests: static definitions, as a program of the family would
// write them, of a main screen with a menu bar, a dialog with every field type, and one screen of
// each other type.

#include "cui/cui.hpp"

namespace cuidemo {

// The values the dialog's fields edit.
struct Values {
    char name[21];
    char digits[9];
    char keys[9];
    char secret[9];
    char note[64];
    int16_t i16;
    uint16_t u16;
    uint32_t u32;
    uint16_t h16;
    uint32_t h32;
    cui_date date;
    cui_time time;
    char box[81];
    int16_t list;
    uint8_t checks[4];
    int16_t radio;
    int16_t radio_row;
    uint8_t check_row[3];
};

// Fills the values with their starting contents and links the definitions to them.
void demo_reset();
Values& demo_values();

cui_menu_def* demo_menu_bar();
// Groups of the every-field dialog: texts, numbers, date and time, the framed box and the lists,
// and the rows.
cui_group_def* demo_field_groups();
cui_button_def* demo_dialog_buttons();
cui_group_def* demo_message_group();
cui_button_def* demo_ok_button();

// The whole demonstration: the main screen, the dialog run until Ok or Cancel, then each box
// shown and run; returns the dialog's result code.
int16_t demo_main();

}  // namespace cuidemo
