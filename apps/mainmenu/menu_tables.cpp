/*
 * Holds the menus as three static tables: the main menu points to the two submenus, and other
 * items name a program to run or a handler to call. Each table ends with an empty entry whose null
 * text stops the loops. Selections are kept as table indexes in the launcher's block, so moving an
 * item changes what a stored selection means.
 */
#include "apps/mainmenu/menu_tables.hpp"

#include "apps/mainmenu/menus.hpp"

namespace mainmenu {

namespace {

constexpr char kSysConfig[] = "System Configuration";
constexpr char kSetupLabel[] = "SETUPDISK";

// The commands are writable arrays and not string literals, because preselect_configure lowers
// their case in place.
char cmd_exam[] = "EXAM";
char cmd_dupdisk[] = "DUPDISK.EXE /I";
// Once lowered, this command and the next two must equal the strings in preselect_configure to the
// character, including the blank that ends the /n command; without a match the stored selection
// stays as it was.
char cmd_slotset_e[] = "SLOTSET /E";
char cmd_slotset[] = "SLOTSET";
char cmd_slotset_n[] = "SLOTSET /n ";
char cmd_timedate[] = "TIMEDATE.EXE";
char cmd_password[] = "PASSWORD.EXE";
char cmd_typerate[] = "TYPERATE.EXE";
char cmd_panelopt[] = "PANELOPT";
char cmd_diskwait[] = "DISKWAIT.EXE";

// The entries are filled by position, so unused members need their nullptr or 0. The number before
// the action is the visibility: only the modeling item has 1, so it shows in advanced mode alone.
// This table and features must stand before main_menu, which takes their addresses.
menu_item configure[] = {
    {"Configure Computer", " Copy files from an option configuration diskette ",
     "To copy option diskettes that were included with your boards and options, press [Enter].  These "
     "diskettes "
     "contain configuration (CFG) files that need to be copied to your System Configuration diskette BEFORE "
     "you "
     "configure your computer.",
     nullptr, nullptr, 0, kActionHandler, nullptr, cfg_copy_from_option_diskette, nullptr},
    {nullptr, " Copy files from the configuration file library ",
     "To copy configuration (CFG) files from the configuration file library, press [Enter].  You need to "
     "copy to "
     "your System Configuration diskette a CFG file for each board or option you plan to install BEFORE you "
     "configure your computer.",
     nullptr, nullptr, 0, kActionHandler, nullptr, cfg_copy_from_library, nullptr},
    {nullptr, " Configure computer - basic method ",
     "To add or remove boards or options, press [Enter]. You must have already copied CFG files to your "
     "system "
     "configuration diskette for the boards and options you will be installing.",
     kSysConfig, kSetupLabel, 0, kActionRunWithP, cmd_slotset_e, nullptr, nullptr},
    {nullptr, " Configure computer - advanced method ",
     "To add, move, or remove boards or options and to change functions or resources, press [Enter].  You "
     "must "
     "have already copied CFG files to your system configuration diskette for the boards and options you "
     "will be "
     "installing. ",
     kSysConfig, kSetupLabel, 0, kActionRunWithP, cmd_slotset, nullptr, nullptr},
    {nullptr, " Model computer configuration ",
     "To model various computer configurations, press [Enter].  With this option you can add new boards and "
     "edit "
     "and select various resources assigned to the boards.  Each configuration can be saved in a separate "
     "file.",
     kSysConfig, kSetupLabel, 1, kActionRunWithP, cmd_slotset_n, nullptr, nullptr},
    {nullptr, " Return to the main menu ", "To return to the main menu, press [Enter].", nullptr, nullptr, 0,
     kActionHandler, nullptr, menu_return_to_main, nullptr},
    {},
};

// Each item but the last runs a program and names the same diskette; the last goes back through
// menu_return_to_main. With that one counted, the valid indexes are 0 to 5.
menu_item features[] = {
    {"Set Features", " Set date and time ",
     "This command sets the date and time. Press [Enter] to select this item.", kSysConfig, kSetupLabel, 0,
     kActionRunWithP, cmd_timedate, nullptr, nullptr},
    {nullptr, " Set passwords ",
     "This command sets the System, Server, and Keyboard passwords. Press [Enter] to select this item.",
     kSysConfig, kSetupLabel, 0, kActionRunWithP, cmd_password, nullptr, nullptr},
    {nullptr, " Set keyboard speed ",
     "This command sets the keyboard speed. Press [Enter] to select this item.", kSysConfig, kSetupLabel, 0,
     kActionRunWithP, cmd_typerate, nullptr, nullptr},
    {nullptr, " Console board options ",
     "This command sets the console board options.Press [Enter] to select this item.", kSysConfig,
     kSetupLabel, 0, kActionRunWithP, cmd_panelopt, nullptr, nullptr},
    {nullptr, " Set hard disk boot delay ",
     "This command sets a boot device delay.Press [Enter] to select this item.", kSysConfig, kSetupLabel, 0,
     kActionRunWithP, cmd_diskwait, nullptr, nullptr},
    {nullptr, " Return to the main menu ", "Press [Enter] to return to the main menu.", nullptr, nullptr, 0,
     kActionHandler, nullptr, menu_return_to_main, nullptr},
    {},
};

// The first two items open submenus, so levels_valid accepts only the indexes 0 and 1, or -1 read
// as 0, above an open submenu.
menu_item main_menu[] = {
    {"Main Menu", " Configure computer ",
     "To copy configuration (CFG) files to your system configuration diskette and configure your computer, "
     "press "
     "[Enter].",
     nullptr, nullptr, 0, kActionSubmenu, nullptr, nullptr, configure},
    {nullptr, " Set features ", "Press [Enter] to display selections that will help you setup your computer.",
     nullptr, nullptr, 0, kActionSubmenu, nullptr, nullptr, features},
    {nullptr, " Test computer ", "Press [Enter] to display selections that will help you test your computer.",
     "Diagnostics", "EXAM", 0, kActionRunWithP, cmd_exam, nullptr, nullptr},
    {nullptr, " Copy User Diskette ", "Press [Enter] to create a working version of your User Diskette.",
     kSysConfig, kSetupLabel, 0, kActionRunWithP, cmd_dupdisk, nullptr, nullptr},
    {nullptr, " Exit from this utility ", "To exit this utility, press [Enter].", nullptr, nullptr, 0,
     kActionHandler, nullptr, menu_exit, nullptr},
    {},
};

}  // namespace

menu_item* main_menu_table() {
    return main_menu;
}
// Gives the array itself and not a copy: preselect_configure recognizes the submenu by comparing
// this pointer, and writes to the commands through it.
menu_item* configure_table() {
    return configure;
}
menu_item* features_table() {
    return features;
}

// Counts hidden items too, so indexes do not shift when advanced mode is switched on: configure
// gives 6 in either mode.
int16_t table_count(const menu_item* table) {
    int16_t n = 0;
    while (table[n].text) ++n;
    return n;
}

// Visibility 0 shows in both modes and 1 in advanced mode; with another value the item stays
// hidden.
bool item_visible(const menu_item& item, bool advanced) {
    return item.visibility == 0 || (item.visibility == 1 && advanced);
}

}  // namespace mainmenu
