#pragma once
// The library's run-time records: one cui_screen per open screen with its arrays of group, field,
// button and menu-bar entries (allocated through the program's mem_alloc_or_die, zeroed), and the
// one library-wide context that every part shares.

#include <cstdint>
#include <type_traits>

#include "cui/cui.hpp"
#include "platform/machine/machine.hpp"

namespace cui {

inline constexpr int kSlots = 50;
inline constexpr int kHandleBase = 100;
inline constexpr int kAccelerators = 20;
inline constexpr int kPopups = 10;
inline constexpr int kCascadeLevels = kSlots + 2;
inline constexpr int kChoiceItems = 50;

// Screen states.
inline constexpr int16_t kStateMenuBar = 1;
inline constexpr int16_t kStatePullDown = 2;
inline constexpr int16_t kStateButtons = 3;
inline constexpr int16_t kStateFields = 4;
inline constexpr int16_t kStateCreated = 5;

// Colour-set bytes.
enum ColourByte : int {
    kColFrame = 0,
    kColTitle = 1,
    kColBackground = 2,
    kColGroupOther = 3,
    kColLabelOther = 4,
    kColValueOther = 5,  // also every button
    kColGroupFocus = 6,
    kColLabelFocus = 7,
    kColValueFocus = 8,
    kColHighlight = 9,
    kColHotKey = 10,
};
inline constexpr int kColourSetSize = 11;

// Menu colour bytes.
enum MenuColour : int {
    kMenuBar = 0,
    kMenuText = 1,
    kMenuPullDown = 2,
    kMenuSelected = 3,
    kMenuHot = 4,
    kMenuHotSelected = 5,
    kMenuDisabled = 6,
};

struct GroupEntry {
    int16_t first_line;
    int16_t title_lines;
    int16_t title_width;
    int16_t height;
    int16_t width;
    int16_t first_field;
    uint8_t colour_other;
    uint8_t colour_focus;
    cui_group_def* def;
};

struct FieldEntry {
    int16_t line;  // body line of the value's first row
    int16_t col;   // column of the value inside the body
    int16_t label_col;
    int16_t value_col_off;
    int16_t label_row;  // inside the group
    int16_t value_row_off;
    int16_t label_lines;
    int16_t label_width;
    int16_t height;
    int16_t width;
    int16_t first_item;  // first visible list item or text row
    int16_t hscroll;     // horizontal scroll offset
    int16_t longest;     // longest item
    int16_t items;       // item count
    cui_field_def* def;
    uint8_t value_other;
    uint8_t value_focus;
    uint8_t highlight;
    uint8_t label_other;
    uint8_t label_focus;
    int16_t group;
    int16_t changed;  // -1 when the editor changed the value since it started
    int16_t current;  // lists and choice rows: the current item (the highlight's)
};

struct ButtonEntry {
    int16_t row;
    int16_t col;
    int16_t width;  // text width + 2; 0 for an invisible button
    uint8_t colour;
    cui_button_def* def;
};

struct MenuEntry {
    int16_t row;
    int16_t col;
    int16_t pull_left;
    int16_t text_width;
    int16_t items;
    int16_t pull_height;
    int16_t pull_width;
    uint8_t left_char;
    uint8_t right_char;
    uint16_t alt_key;
    cui_menu_def* def;
    cui_menu_def* last;
    uint8_t* saved;  // the cells under the open pull-down
};

struct Accelerator {
    uint16_t key;
    int16_t result;
    cui_menu_def* item;  // null for a button
};

struct HighlightCache {
    int16_t row, col, height, width;
    uint8_t attr;
    const void* def;  // null: no highlight drawn
    uint8_t cells[160];
};

struct Screen {
    int16_t type;
    const char* title;
    int16_t flags;
    int16_t top, left, scroll_col;
    uint8_t* saved;  // cells under the window and its shadow; null for the main screen
    int16_t extra_title_lines;
    int16_t visible_rows;
    int16_t button_rows;
    int16_t height, width;
    int16_t total_lines;
    int16_t pages;
    int16_t first_body_row, last_body_row;
    int16_t first_visible;
    int16_t state;
    int16_t group_count, field_count, button_count, menu_count, accel_count;
    int16_t button_capacity, menu_capacity;  // the counts given at creation
    GroupEntry* groups;
    FieldEntry* fields;
    ButtonEntry* buttons;
    MenuEntry* menus;
    Accelerator accel[kAccelerators];
    int16_t focus_group, focus_field, focus_button, menu_entry;
    cui_group_def* group_defs;
    cui_menu_def* menu_bar;
    cui_menu_def* menu_item;  // the current pull-down item
    cui_button_def* button_defs;
    int16_t time_field;
    int16_t frame_style;
    const uint8_t* frame;
    uint8_t colours[kColourSetSize];
    HighlightCache hl;
    // Inside the menu: the state and help text from before.
    int16_t saved_state;
    const char* saved_help;
    uint8_t displayed;
};
static_assert(std::is_trivial_v<Screen>);
static_assert(std::is_trivial_v<FieldEntry>);

struct CursorRecord {
    int16_t row, col, start, end;
};

struct MouseEvent {
    uint16_t bit;
    int16_t x, y;
};

struct HelpWindow {
    int16_t shown;  // -1 shown
    int16_t top, left, scroll_col, text_row;
    int16_t first_line;
    uint8_t visible_rows;
    int16_t total_lines;
    const char* text;  // the help-window text (after a status line)
    uint8_t* saved;
    int16_t height, width;
    int16_t ok_shown;
    int16_t ok_len;
    const char* last_drawn;
    int16_t non_modal;
    const char* source;  // the whole help text the window shows
    int16_t group;       // the focused group when it opened (-1 buttons or menu)
};

struct Popup {
    uint16_t ticks;
    int16_t row, col, height, width;
    const char* text;
    uint8_t* saved;
    int16_t owner;  // screen-stack position of the screen it belongs to
    int16_t state;  // 0 free, 1 shown, 2 waiting, 3 waiting and suspended, 4 shown and suspended
    int16_t colour_set;
};

struct ChoiceRegion {
    int16_t active, row, count;
    int16_t col[kChoiceItems];
    int16_t width[kChoiceItems];
};

struct ListRegion {
    int16_t active, top, left, bottom, right, scroll_col;
};

struct Palette {
    uint8_t sets[8][kColourSetSize];
    uint8_t menu[8];
    uint8_t status;
};

struct Context {
    cui_services services{};
    bool services_set = false;
    bool started = false;
    // The shell's allocator (shell_services.cpp): bytes it may still hand out (-1 no limit) and the
    // routine that gives INT 24h back before the program ends.
    long shell_budget = -1;
    void (*shell_before_exit)() = nullptr;

    Screen* slot[kSlots]{};
    uint8_t slot_used[kSlots]{};
    cui_handle stack[kSlots]{};
    int16_t stack_count = 0;

    bool main_exists = false;
    int16_t nesting = 1;
    int16_t cascade_row[kCascadeLevels]{};
    int16_t cascade_col[kCascadeLevels]{};

    int16_t adapter = 0;
    int16_t start_mode = 3;
    int16_t mode = 3;
    int16_t rows = 25;
    int16_t cols = 80;
    uint16_t video_seg = 0xB800;
    bool bios_output = false;
    bool mouse_off = true;
    const Palette* palette = nullptr;
    uint8_t status_attr = 0x1B;
    uint8_t shadow_attr = 0x07;
    CursorRecord start_cursor{};
    CursorRecord park{};

    uint16_t break_check = 0;
    pcsim::Hook break_hook{};
    pcsim::Hook timer_hook{};
    uint8_t last_shift = 0;

    bool insert_mode = false;

    HelpWindow help{};
    int16_t auto_help_rows = 0;
    int16_t help_label_col = 72;
    int16_t help_label_len = 7;
    const char* current_help = nullptr;
    int16_t help_overlaps = 0;

    Popup popups[kPopups]{};
    int16_t popup_top = 0;
    int16_t popup_busy = 0;
    int16_t spinner = 0;

    // Event input.
    int16_t last_hit = 0;
    int16_t last_slot = -1;
    int16_t click_count = 0;
    int16_t repeat_hit = 0;
    int16_t hit_slot = 0;
    cui_menu_def* hit_item = nullptr;
    int16_t mouse_col = -1, mouse_row = -1;
    int16_t held = 0;
    bool repeating = false;
    uint16_t ticks = 0;
    uint8_t last_hundredths = 0xFF;
    uint8_t last_seconds = 0xFF;
    uint32_t event_seq = 0;  // counts the events stored
    uint32_t hit_seq = 0;    // the event last translated, and its hit code
    int16_t hit_result = 0;
    ChoiceRegion choice{};
    ListRegion list{};

    // Mouse ring and the driver's previous handler.
    MouseEvent ring[8]{};
    uint16_t ring_head = 0, ring_tail = 0;
    pcsim::FarPtr mouse_stub{};
    uint16_t prev_mouse_mask = 0;
    pcsim::FarPtr prev_mouse_handler{};

    pcsim::FarPtr prev_timer{};

    // Rows that the cell output writes (the body while it is drawn); others are left alone.
    int16_t clip_top = 0, clip_bottom = 255;
};

Context& ctx();
// The screen of a handle, or null when the handle names no screen in use.
Screen* screen_of(cui_handle h);
// The screen of a handle when it is the top screen, else null.
Screen* top_screen(cui_handle h);
Screen* top();
cui_handle top_handle();

// The program's services.
const char* text_lock(const char* ref);
void text_unlock(const char* ref);
void* mem_alloc(uint16_t count, uint16_t size);
void* mem_free(void* block);

// A text read between text_lock and text_unlock.
class LockedText {
  public:
    explicit LockedText(const char* ref) : ref_(ref), text_(ref ? text_lock(ref) : nullptr) {}
    LockedText(const LockedText&) = delete;
    LockedText& operator=(const LockedText&) = delete;
    ~LockedText() {
        if (ref_) text_unlock(ref_);
    }
    const char* get() const { return text_; }
    explicit operator bool() const { return text_ != nullptr; }

  private:
    const char* ref_;
    const char* text_;
};

}  // namespace cui
