/*
 * Builds the definition records of a demonstration in static storage and walks its screens through
 * the library. The fields point into one shared values record, so what the user edits can be read
 * back after a run. demo_reset must come before the accessors' results are handed to cui_create,
 * because until then the records are empty and unlinked. demo_main does this itself, then shows
 * the main screen, runs the dialog over it, and goes through the message boxes and the panel one
 * at a time.
 */
#include "cui/demo_screens.hpp"

#include <cstring>
#include <initializer_list>

namespace cuidemo {

namespace {

Values values;

const char kHelpName[] = "\x01Type your name.\nThe name is shown on every screen.";
const char kHelpNumbers[] = "\nNumbers in decimal or hexadecimal.";
// The item order gives the stored index: a list value of 1 is Green. The flavours have one entry
// for each byte of Values::checks.
const char kColours[] = "~Red\n~Green\n~Blue\n~Cyan\n~Magenta\n~Yellow";
const char kFlavours[] = "~Sweet\nS~our\nS~alty\n~Bitter";
const char kSizes[] = "~Small\n~Medium\n~Large";
const char kChoices[] = "~Yes\n~No\n~Ask";
// Rows first, then columns: three lines of 30 characters.
const uint8_t kBoxSize[2] = {3, 30};

cui_field_def f_name, f_digits, f_keys, f_secret, f_note;
cui_field_def f_i16, f_u16, f_u32, f_h16, f_h32;
cui_field_def f_date, f_time;
cui_field_def f_box, f_list, f_checks, f_radio;
cui_field_def f_radio_row, f_check_row;
cui_group_def g_texts, g_numbers, g_datetime, g_lists, g_rows;
cui_button_def b_ok, b_cancel, b_help_key, b_only_ok;
cui_menu_def m_file, m_view, i_open, i_sep, i_exit, i_gone, i_wide, i_help;
cui_group_def g_message;

// Starts from a zeroed record, so the links are null until link() sets them and a label width of 0
// wraps at the window width - 4. The label takes the next free row; the value stands on that row,
// 12 columns to the right of the label.
cui_field_def text_field(int16_t type, const char* label, void* value, int16_t dw, int16_t vw, uint16_t flags,
                         const void* extra, const char* help) {
    cui_field_def f{};
    f.type = type;
    f.label_row = -1;
    f.label_col = 1;
    f.label = label;
    f.value_row = 0;
    f.value_col = 12;
    f.display_width = dw;
    f.value_width = vw;
    f.value = value;
    f.extra = extra;
    f.flags = flags;
    f.help = help;
    return f;
}

// Sets only the links between neighbours. The first previous and the last next stay null from
// text_field, which is what ends the list.
template <size_t N>
void link(cui_field_def* (&fs)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) {
        fs[i]->next = fs[i + 1];
        fs[i + 1]->previous = fs[i];
    }
}

}  // namespace

Values& demo_values() {
    return values;
}

// Rebuilds every record from scratch, which also undoes what the library writes into definitions,
// such as a computed display width, a modified flag or the box text wrapped in place.
void demo_reset() {
    Values& v = values;
    // Zeroing first leaves the texts not set below empty and the other check marks off.
    v = {};
    std::strcpy(v.name, "Pat");
    std::strcpy(v.note, "Read only: the note wraps at the field's width.");
    v.i16 = -5;
    v.u16 = 640;
    v.u32 = 16777216;
    v.h16 = 0x3F8;
    v.h32 = 0xFEED;
    v.date = {21, 12, 1990};
    v.time = {12, 30, 0};
    std::strcpy(v.box, "A framed box of text that is wrapped inside its frame.");
    v.list = 1;
    // Check values are 0 or FFh per item; index 2 is Salty.
    v.checks[2] = 0xFF;
    v.radio = 2;
    v.check_row[0] = 0xFF;

    // The value width is one less than the buffer, to leave room for the NUL: 20 for name[21], 63
    // for note[64]. The display width may be smaller, here 10.
    f_name = text_field(kCuiText, "Name", v.name, 10, 20, 0, nullptr, kHelpName);
    f_digits = text_field(kCuiTextSet, "Digits", v.digits, 8, 8, 0, "0123456789", nullptr);
    // For this type extra lists the scan codes refused, here 01h (Esc), and the buffer receives
    // scan codes, not characters.
    f_keys = text_field(kCuiTextScan, "Keys", v.keys, 8, 8, 0, "\x01", nullptr);
    f_secret = text_field(kCuiText, "Password", v.secret, 8, 8, kCuiHidden, nullptr, nullptr);
    f_note = text_field(kCuiText, "Note", v.note, 24, 63, kCuiNotSelectable, nullptr, nullptr);
    cui_field_def* texts[] = {&f_name, &f_digits, &f_keys, &f_secret, &f_note};
    link(texts);

    f_i16 = text_field(kCuiInt16, "Offset", &v.i16, 6, 6, 0, nullptr, kHelpNumbers);
    f_u16 = text_field(kCuiUint16, "Memory KB", &v.u16, 5, 5, 0, nullptr, kHelpNumbers);
    f_u32 = text_field(kCuiUint32, "Bytes", &v.u32, 10, 10, 0, nullptr, kHelpNumbers);
    f_h16 = text_field(kCuiHex16, "Port", &v.h16, 4, 4, 0, nullptr, kHelpNumbers);
    f_h32 = text_field(kCuiHex32, "Address", &v.h32, 8, 8, 0, nullptr, kHelpNumbers);
    // Two columns: Offset and Port, Memory and Address, then Bytes alone.
    f_i16.label_row = f_h16.label_row = 2;
    f_u16.label_row = f_h32.label_row = 3;
    f_u32.label_row = 4;
    f_h16.label_col = f_h32.label_col = 30;
    // The list order is the order in which Tab visits the fields, so it runs across each row:
    // Offset, Port, Memory, Address, Bytes.
    cui_field_def* numbers[] = {&f_i16, &f_h16, &f_u16, &f_h32, &f_u32};
    link(numbers);

    // The template sets only the order of entry and display; the record keeps day, month, year, so
    // {21, 12, 1990} is the 21st of December.
    f_date = text_field(kCuiDate, "Date", &v.date, 10, 10, 0, "M/D/Y", nullptr);
    f_time = text_field(kCuiTime, "Time", &v.time, 8, 8, kCuiRunningClock, nullptr, nullptr);
    cui_field_def* datetime[] = {&f_date, &f_time};
    link(datetime);

    // The display width of 0 is filled in by the library; the size comes from kBoxSize.
    f_box = text_field(kCuiTextBox, nullptr, v.box, 0, 80, kCuiNotSelectable, kBoxSize, nullptr);
    f_box.value_col = 1;
    f_list = text_field(kCuiList, "Colour", &v.list, 8, 3, kCuiReturnOnDouble, kColours, nullptr);
    f_checks = text_field(kCuiCheckList, "Flavours", v.checks, 7, 3, 0, kFlavours, nullptr);
    f_radio = text_field(kCuiRadioList, "Size", &v.radio, 6, 3, kCuiNoFrame, kSizes, nullptr);
    // Lists stand below their labels, and their value width counts visible rows. Flavours has four
    // items in three rows, so it has to scroll.
    for (cui_field_def* f : {&f_list, &f_checks, &f_radio}) {
        f->value_row = -1;
        f->value_col = 0;
    }
    // All three share a row, at columns 1, 17 and 36, so the row must be given instead of left at
    // the next free one.
    f_checks.label_row = f_radio.label_row = f_list.label_row = 7;
    f_checks.label_col = 17;
    f_radio.label_col = 36;
    cui_field_def* lists[] = {&f_box, &f_list, &f_checks, &f_radio};
    link(lists);

    f_radio_row = text_field(kCuiRadioRow, "Confirm", &v.radio_row, 0, 0, 0, kChoices, nullptr);
    f_check_row = text_field(kCuiCheckRow, "Options", v.check_row, 0, 0, 0, "~Fast\n~Quiet\n~Log", nullptr);
    cui_field_def* rows[] = {&f_radio_row, &f_check_row};
    link(rows);

    // Positional initialisers: next, previous, title, title column, first field.
    g_texts = {&g_numbers, nullptr, "Texts", 1, &f_name};
    g_numbers = {&g_datetime, &g_texts, "Numbers", 1, &f_i16};
    g_datetime = {&g_lists, &g_numbers, "Date and time", 1, &f_date};
    g_lists = {&g_rows, &g_datetime, "Lists", 1, &f_box};
    g_rows = {nullptr, &g_lists, "Rows", 1, &f_radio_row};

    // Hot keys are BIOS key words: 1C0Dh is Enter, which also makes Ok the default button, and
    // 011Bh is Esc.
    b_ok = {&b_cancel, nullptr, "~Ok", 1, "\nSelect <Ok> to keep the values.", 0, 0x1C0D};
    b_cancel = {&b_help_key, &b_ok, "~Cancel", 2, "\nSelect <Cancel> to leave them.", 0, 0x011B};
    b_help_key = {nullptr, &b_cancel, nullptr, 3, nullptr, 0, 0x2C1A};  // Ctrl+Z, invisible
    // A separate record is needed because b_ok is linked to Cancel and would bring the whole row
    // along.
    b_only_ok = {nullptr, nullptr, "Ok", 1, nullptr, 0, 0x1C0D};

    // The hot keys are Alt+O for Open, Alt+X for Exit and F1 for Help; 0 gives an item none.
    i_open = {&i_sep, nullptr, "~Open...", nullptr, "\nOpens a file.", 11, 0, 0x1800};
    i_sep = {&i_exit, &i_open, "", nullptr, nullptr, 0, kCuiMenuSeparator, 0};
    i_exit = {&i_gone, &i_sep, "E~xit", nullptr, nullptr, 12, 0, 0x2D00};
    i_gone = {nullptr, &i_exit, "~Gone", nullptr, nullptr, 13, kCuiMenuDisabled, 0};
    i_wide = {&i_help, nullptr, "~Wide", nullptr, nullptr, 21, kCuiMenuChecked, 0};
    i_help = {nullptr, &i_wide, "~Help", nullptr, nullptr, 22, 0, 0x3B00};
    // The fourth member is the first item of the pull-down; it is null in the items themselves.
    m_file = {&m_view, nullptr, "~File", &i_open, nullptr, 10, 0, 0};
    m_view = {nullptr, &m_file, "~View", &i_wide, nullptr, 20, 0, 0};

    // A message is a group without fields, its text carried by the title.
    g_message = {nullptr, nullptr, "\nThe operation could not be completed. Check the drive and try again.",
                 1, nullptr};
}

cui_menu_def* demo_menu_bar() {
    return &m_file;
}
cui_group_def* demo_field_groups() {
    return &g_texts;
}
cui_button_def* demo_dialog_buttons() {
    return &b_ok;
}
cui_group_def* demo_message_group() {
    return &g_message;
}
cui_button_def* demo_ok_button() {
    return &b_only_ok;
}

int16_t demo_main() {
    demo_reset();
    cui_handle main = cui_create(kCuiMainScreen, 0, "Demonstration", demo_menu_bar(), nullptr, nullptr);
    if (main < 0) return main;
    cui_display(main);
    cui_handle h = cui_create(kCuiDialog, kCuiKeepGroupInView, "Every field", nullptr, demo_field_groups(),
                              demo_dialog_buttons());
    if (h < 0) return h;
    cui_display(h);
    cui_result r{};
    // Other results also end cui_run, such as 21 for a double click in the colour list or 3 for
    // Ctrl+Z. The dialog stays open and is run again until Ok (1) or Cancel (2).
    do {
        cui_run(h, &r);
    } while (r.code != 1 && r.code != 2);
    // Entry points act on the top screen only, so each screen is closed before the next opens and
    // the main screen goes last.
    cui_close(h);
    for (int16_t type : {kCuiInfoBox, kCuiWarningBox, kCuiCautionBox, kCuiHelpScreen}) {
        cui_handle b = cui_create(type, 0, "Message", nullptr, demo_message_group(), demo_ok_button());
        cui_display(b);
        cui_result br{};
        cui_run(b, &br);
        cui_close(b);
    }
    // A panel has no buttons and cannot be run, so it takes no key.
    cui_handle p = cui_create(kCuiPanel, 0, "Panel", nullptr, demo_message_group(), nullptr);
    cui_display(p);
    cui_close(p);
    cui_close(main);
    return r.code;
}

}  // namespace cuidemo
