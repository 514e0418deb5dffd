#pragma once
// The character user interface: full-screen text dialogs built from static definitions of groups of
// fields, buttons and a menu bar. A program fills the definition records, hands them to cui_create,
// and displays, runs and closes the screens in stack order; every entry point that takes a handle
// acts on the top screen only. Results: 0 or a handle for success, a negative cui_error otherwise.
//
// Texts are NUL-terminated code page 437 byte strings; the library reads each one between the
// program's text_lock and text_unlock (cui_services). Definitions stay owned by the program; the
// library writes into them where stated (a display width of 0, a type-10 text wrapped in place,
// a selected index out of range, the modified flag, the values being edited).

#include <cstdint>

using cui_handle = int16_t;  // slot number + 100

// cui_error
inline constexpr int16_t kCuiBadHandle = -1;
inline constexpr int16_t kCuiNoMemory = -2;
inline constexpr int16_t kCuiBadOperation = -3;
inline constexpr int16_t kCuiBadScreenType = -4;
inline constexpr int16_t kCuiBadGroup = -5;
inline constexpr int16_t kCuiBadField = -6;
inline constexpr int16_t kCuiBadVideoMode = -7;
inline constexpr int16_t kCuiBadScreenSize = -8;

// cui_screen_type
enum cui_screen_type : int16_t {
    kCuiMainScreen = 0,
    kCuiDialog = 1,
    kCuiInfoBox = 2,
    kCuiPanel = 3,  // no buttons; can be displayed but not run
    kCuiWarningBox = 4,
    kCuiCautionBox = 5,
    kCuiHelpScreen = 6,
};

// cui_field_type
enum cui_field_type : int16_t {
    kCuiText = 0,
    kCuiTextSet = 1,     // extra: the characters allowed
    kCuiTextScan = 2,    // extra: the scan codes refused; stores scan codes
    kCuiInt16 = 3,       // int16_t, signed decimal
    kCuiUint16 = 4,      // uint16_t, decimal
    kCuiUint32 = 5,      // uint32_t, decimal
    kCuiHex16 = 6,       // uint16_t, hexadecimal
    kCuiHex32 = 7,       // uint32_t, hexadecimal
    kCuiDate = 8,        // cui_date; extra: template of D, M, Y and separators
    kCuiTime = 9,        // cui_time
    kCuiTextBox = 10,    // text buffer shown wrapped in a frame; extra: two bytes rows, columns
    kCuiList = 11,       // int16_t index; extra: "\n"-separated items
    kCuiCheckList = 12,  // uint8_t per item, 0 or FFh
    kCuiRadioList = 13,  // int16_t index
    kCuiRadioRow = 14,   // int16_t index
    kCuiCheckRow = 15,   // uint8_t per item
};

// cui_field_flags
inline constexpr uint16_t kCuiDisplayMode = 0x0003;  // == 2: hidden entry, one "X" per character
inline constexpr uint16_t kCuiHidden = 0x0002;
inline constexpr uint16_t kCuiAutoLeave = 0x0010;
inline constexpr uint16_t kCuiReturnOnChange = 0x0020;
inline constexpr uint16_t kCuiReturnOnEnter = 0x0040;
inline constexpr uint16_t kCuiReturnOnDouble = 0x0080;
inline constexpr uint16_t kCuiReadOnly = 0x0100;
inline constexpr uint16_t kCuiNotSelectable = 0x0200;
inline constexpr uint16_t kCuiRunningClock = 0x0400;
inline constexpr uint16_t kCuiModified = 0x0800;
inline constexpr uint16_t kCuiNoFrame = 0x1000;
inline constexpr uint16_t kCuiReturnOnLeave = 0x2000;
inline constexpr uint16_t kCuiSingleLine = 0x4000;

// cui_screen_flags
inline constexpr int16_t kCuiKeepGroupInView = 0x0001;
inline constexpr int16_t kCuiAutoHelp = 0x0002;

// cui_init_flags
inline constexpr uint16_t kCuiInitMono = 0x0001;
inline constexpr uint16_t kCuiInitNoMouse = 0x0002;
inline constexpr uint16_t kCuiInitLongScreen = 0x0004;
inline constexpr uint16_t kCuiInitBios = 0x0008;

// Result codes that cui_run gives for fields.
inline constexpr int16_t kCuiResultDoubleClick = 21;
inline constexpr int16_t kCuiResultChanged = 22;
inline constexpr int16_t kCuiResultEnter = 23;
inline constexpr int16_t kCuiResultLeft = 24;

// Menu item flags.
inline constexpr uint8_t kCuiMenuDisabled = 0x01;
inline constexpr uint8_t kCuiMenuChecked = 0x02;
inline constexpr uint8_t kCuiMenuSeparator = 0x04;

struct cui_date {
    uint8_t day;
    uint8_t month;
    int16_t year;
};

struct cui_time {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

struct cui_field_def {
    cui_field_def* next;
    cui_field_def* previous;  // not read
    int16_t type;             // cui_field_type
    int16_t label_row;        // inside the group; -1: the next free row
    int16_t label_col;        // inside the window body
    int16_t label_width;      // wrap width; 0 or less: the window width - 4
    const char* label;
    int16_t value_row;  // offset from the label row; -1: the row below the label
    int16_t value_col;  // offset from the label column
    int16_t display_width;
    int16_t value_width;  // characters of a text; visible rows of a list
    void* value;
    const void* extra;
    uint16_t flags;
    int16_t reserved;
    const char* help;
};

struct cui_group_def {
    cui_group_def* next;
    cui_group_def* previous;  // not read
    const char* title;
    int16_t title_col;
    cui_field_def* first;
};

struct cui_button_def {
    cui_button_def* link;
    cui_button_def* back;  // followed only when a row of buttons overflows
    const char* text;      // null: an invisible button that only answers its hot key
    int16_t result;
    const char* help;
    int16_t reserved;
    uint16_t hotkey;  // BIOS key word; 1C0Dh (Enter) marks the default button
};

struct cui_menu_def {
    cui_menu_def* next;
    cui_menu_def* previous;
    const char* text;
    cui_menu_def* items;  // a bar entry's pull-down
    const char* help;
    int16_t result;
    uint8_t flags;  // kCuiMenuDisabled, kCuiMenuChecked, kCuiMenuSeparator
    uint16_t hotkey;
};

struct cui_result {
    int16_t code;
    cui_group_def* group;
    cui_field_def* field;
    uint16_t key;
    int16_t mouse_held;
    int16_t mouse_col;
    int16_t mouse_row;
};

struct cui_geometry {
    int16_t top;
    int16_t left;
    int16_t first_body_row;
    int16_t last_body_row;
    int16_t first_visible_line;
    int16_t height;
    int16_t width;
    int16_t frame_style;
    uint8_t* colours;  // 11 bytes, or null
};

// cui_modify operations 2 and 3: the colours of one group or field.
struct cui_group_colours {
    cui_group_def* group;
    uint8_t title_other;  // the title while the focus is in another group
    uint8_t title_focus;
};

struct cui_field_colours {
    cui_field_def* field;
    uint8_t value_other;
    uint8_t value_focus;
    uint8_t highlight;
};

// cui_display_info capability bits.
inline constexpr uint16_t kCuiCapMouse = 0x0001;
inline constexpr uint16_t kCuiCapBios = 0x0002;
inline constexpr uint16_t kCuiCapEgaVga = 0x0004;
inline constexpr uint16_t kCuiCapInsert = 0x0008;

// Display adapter codes.
inline constexpr int16_t kCuiAdapterVga = 10;
inline constexpr int16_t kCuiAdapterEga = 20;
inline constexpr int16_t kCuiAdapterCga = 30;
inline constexpr int16_t kCuiAdapterMono = 40;

struct cui_display_info {
    int16_t rows;
    int16_t cols;
    int16_t cursor_row;
    int16_t cursor_col;
    int16_t adapter;
    int16_t video_mode;
    uint16_t capabilities;
};

// cui_set operations.
enum cui_set_op : int16_t {
    kCuiSetTitle = 0,
    kCuiSetButtons = 1,
    kCuiSetField = 2,
    kCuiSetGroup = 3,
    kCuiSetMenuBar = 4,
    kCuiSetFocusGroup = 5,
    kCuiSetFocusField = 6,
    kCuiSetGroups = 7,
};

// The four services of the linking program. mem_alloc_or_die gives count * size zeroed bytes; the
// program's own rule decides what happens when it cannot (the shell's never returns null).
struct cui_services {
    const char* (*text_lock)(const char* ref);
    void (*text_unlock)(const char* ref);
    void* (*mem_alloc_or_die)(uint16_t count, uint16_t size);
    void* (*mem_free)(void* block);  // returns null
};

// Registers the program's services; called once before cui_init.
void cui_set_services(const cui_services& services);
// Rows of the automatic help window (5 when left at 0); read by cui_init.
void cui_set_auto_help_rows(int16_t rows);

int16_t cui_init(uint16_t flags);
cui_handle cui_create(int16_t type, int16_t screen_flags, const char* title, cui_menu_def* menu_bar,
                      cui_group_def* groups, cui_button_def* buttons);
int16_t cui_display(cui_handle h);
int16_t cui_run(cui_handle h, cui_result* result);
int16_t cui_query(cui_handle h, int16_t op, void* record);
int16_t cui_modify(cui_handle h, int16_t op, void* record);
int16_t cui_set(cui_handle h, int16_t op, void* value);
int16_t cui_close(cui_handle h);
void cui_shutdown();
void cui_exit_shutdown();
int16_t cui_resume();
void cui_status_show(const char* text);
void cui_status_hide();
void cui_beep(uint16_t frequency, uint16_t ticks);
