// lockinst: copies TLOCK.COM from the current directory onto the drive that holds the user's DOS,
// after checks of the source, the target and its free space; two pages of instructions, a question,
// the drive entry, and a small form for each step and each failure.
#include <cstring>

#include "console/clgetlng.hpp"
#include "console/clmachid.hpp"
#include "console/clvideo.hpp"
#include "forms/cmos.hpp"
#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/fmopen.hpp"
#include "forms/fmread.hpp"
#include "forms/make_form.hpp"
#include "forms/records.hpp"
#include "forms/stdout_bel.hpp"
#include "platform/doscall/call.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/directories.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/ioctl.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "utilities/lockinst/lockinst_install.hpp"
#include "utilities/lockinst/lockinst_texts.hpp"

namespace {

using namespace forms;
namespace dc = pcsim::doscall;
using pcsim::Regs;

constexpr int kForms = 13;
// Form numbers are indexes into kSpecs, so the two must keep the same order. The seven error forms
// follow from kFormError1: error 1 is form 6 and error 7 is form 12.
constexpr int kFormPage1 = 0, kFormPage2 = 1, kFormDrive = 2, kFormInstalling = 3, kFormDone = 4;
constexpr int kFormInsert = 5, kFormError1 = 6;
constexpr int kAnswerRow = 13;
// The second page uses all twelve. A form with more lines needs this raised, as it also sizes the
// text buffers.
constexpr int kMaxMasks = 12;

// One line of text: its index in the message table and its position on the screen, not within the
// window.
struct Mask {
    int msg, row, col;
};
// Describes one form: window, colours, its single field and its text lines. build_forms turns each
// entry into form manager records.
struct FormSpec {
    uint8_t row, col, rows, cols;
    char colour[9];
    bool mono_light;  // the monochrome set 70 70 00 07 70 00 07 07 07
    uint8_t field_flags, input_length, data_length;
    Mask masks[kMaxMasks];
    int nmasks;
};

constexpr uint8_t kHidden = kFdHidden, kAlt = kFdAlternate;
#define C9(a, b, c, d, e, f, g, h, i) \
    { char(a), char(b), char(c), char(d), char(e), char(f), char(g), char(h), char(i) }
// clang-format off
const FormSpec kSpecs[kForms] = {
    // window            colour set                                         mono    field        masks: message, row, column
    {0, 0, 25, 80,   C9(0x17, 0x17, 0, 0x71, 0x17, 0, 0x17, 0x17, 0x17), true,  kHidden, 0, 1,
     {{0, 2, 20}, {1, 3, 31}, {2, 6, 8}, {3, 7, 8}, {4, 8, 8}, {5, 9, 8}, {6, 23, 11}}, 7},
    {0, 0, 25, 80,   C9(0x17, 0x17, 0, 0x17, 0x17, 0, 0x17, 0x17, 0x17), true,  kHidden, 1, 2,
     {{0, 2, 20}, {7, 3, 31}, {8, 5, 7}, {9, 6, 7}, {10, 7, 7}, {11, 9, 7}, {12, 10, 7}, {13, 12, 7},
      {14, 13, 7}, {15, 15, 7}, {16, 16, 7}, {17, 21, 5}}, 12},
    {5, 10, 15, 60,  C9(0x17, 0x17, 0, 0x17, 0x17, 0, 0x17, 0x17, 0x17), true,  kAlt, 1, 2,
     {{19, 8, 15}, {20, 9, 15}, {21, 10, 15}, {22, 13, 15}, {23, 16, 15}}, 5},
    {10, 14, 6, 51,  C9(0, 0, 0, 0, 0, 0, 0x0E, 0x0E, 0x0E),             false, kAlt, 1, 2,
     {{24, 11, 16}, {25, 12, 16}, {26, 14, 16}}, 3},
    {9, 12, 8, 56,   C9(0, 0, 0, 0, 0, 0, 0x75, 0x75, 0x75),             false, kAlt, 1, 2,
     {{27, 11, 13}, {28, 12, 13}, {29, 13, 13}, {30, 14, 13}}, 4},
    {8, 12, 9, 56,   C9(0x17, 0x17, 0, 0x71, 0x17, 0, 0x17, 0x17, 0x17), true,  kAlt, 1, 2,
     {{31, 10, 14}, {32, 11, 14}, {33, 12, 14}, {34, 14, 14}}, 4},
    {10, 14, 4, 52,  C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{35, 11, 15}, {36, 12, 15}}, 2},
    {10, 11, 6, 58,  C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{37, 11, 13}, {38, 12, 13}, {39, 13, 13}, {40, 14, 13}}, 4},
    {10, 11, 4, 58,  C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{41, 11, 12}, {42, 12, 12}}, 2},
    {10, 16, 4, 49,  C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{43, 11, 18}, {44, 12, 18}}, 2},
    {10, 8, 4, 65,   C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{45, 11, 9}, {46, 12, 9}}, 2},
    {10, 16, 4, 47,  C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{47, 11, 18}, {48, 12, 18}}, 2},
    {8, 14, 7, 53,   C9(0, 0, 0, 0, 0, 0, 0x47, 0x47, 0x47),             false, kHidden, 0, 1,
     {{49, 9, 16}, {50, 10, 16}, {51, 11, 16}, {52, 13, 16}}, 4},
};
// clang-format on
#undef C9

// The program ends from inside the form manager's call-backs.
struct Leave {
    // Becomes the return value of program_main.
    int code;
};

// All state of the run, in one static object. The call-backs receive just the form set pointer and
// get from it to the rest through program_of.
struct Program {
    st set;  // first: the call-backs find the program from the form set
    fm forms[kForms];
    fd fields[kForms];
    mk masks[kForms][kMaxMasks + 1];
    char field_data[kForms][2];
    char texts[kMaxMasks][81];  // shared by the forms: copied before each is opened
    const char* const* msg;
    int answer_column;
    char yes_letter;
    // True while a drive letter stands in the answer cell; letter has a meaning only then.
    bool letter_typed;
    char letter;
    lockinst::Source source;
    uint16_t start_cursor;
};
// program_of casts the address of the set to the whole object, which works only while set is at
// offset 0.
static_assert(offsetof(Program, set) == 0);

Program& program_of(st* s) {
    return *reinterpret_cast<Program*>(s);
}

// Screen routines -----------------------------------------------------------------------------------

void set_cursor_shape(uint16_t shape) {
    Regs r;
    r.set_ah(0x01);
    r.set_cx(shape);
    pcsim::intr(0x10, r);
}
uint16_t cursor_shape() {
    Regs r;
    r.set_ah(0x03);
    r.set_bh(0);
    pcsim::intr(0x10, r);
    return r.cx();
}
// Waits for a key and returns its scan code, not its character, so keys without a character count
// too.
uint8_t wait_key_scan() {
    Regs r;
    r.set_ah(0x10);
    pcsim::intr(0x16, r);
    return r.ah();
}
// About 15 seconds.
void long_wait() {
    for (int i = 0; i < 15; ++i) cl_refresh_wait(0xFFFF);
}

// Forms -----------------------------------------------------------------------------------------------

void build_forms(Program& p) {
    const char mono_light[9] = {0x70, 0x70, 0, 0x07, 0x70, 0, 0x07, 0x07, 0x07};
    const char mono_dark[9] = {0x70, 0x70, 0, 0, 0, 0, 0x07, 0x07, 0x07};
    for (int n = 0; n < kForms; ++n) {
        const FormSpec& spec = kSpecs[n];
        p.field_data[n][0] = p.field_data[n][1] = ' ';
        p.fields[n] = {spec.field_flags, 0, 1, 1, spec.input_length, spec.data_length, p.field_data[n]};
        // The text origin lies one row and one column inside the window. For the drive form at
        // 5,10 it is 6,11, so a line at screen position 8,15 gets the offset 2,4.
        const int field_row = spec.row + 1, field_col = spec.col + 1;
        for (int i = 0; i < spec.nmasks; ++i) {
            const Mask& mk = spec.masks[i];
            p.masks[n][i] = {p.texts[i], 0, int16_t(mk.row - field_row), int16_t(mk.col - field_col)};
        }
        // A null text ends the list, which is why masks has one slot more than kMaxMasks.
        p.masks[n][spec.nmasks] = {nullptr, 0, 0, 0};
        p.forms[n] = forms::make_form(kFmBox | kFmHideCursor, spec.row, spec.col, spec.rows, spec.cols,
                                      spec.mono_light ? mono_light : mono_dark, spec.colour, 1, &p.fields[n],
                                      p.masks[n]);
    }
}

// Fills the shared buffers with the lines of one form. This overwrites the texts of the form
// opened before, whose masks point at the same buffers.
void copy_texts(Program& p, int form) {
    const FormSpec& spec = kSpecs[form];
    for (int i = 0; i < spec.nmasks; ++i) {
        // Copies at most 80 characters. strncpy adds no zero byte to a text of that length or
        // longer, so the next statement does.
        std::strncpy(p.texts[i], p.msg[spec.masks[i].msg], sizeof p.texts[i] - 1);
        p.texts[i][sizeof p.texts[i] - 1] = '\0';
    }
}

// Copies the texts and opens the form; false when it could not be opened (nothing is shown).
bool open_form(Program& p, int form) {
    copy_texts(p, form);
    if (FMopen(&p.set, int16_t(form)) != 0) return false;
    fv v{};
    FMdisp(&p.set, int16_t(form), &v);
    return true;
}

// A page or the drive form: shown and read until a call-back leaves it, then closed.
void show_and_read(Program& p, int form) {
    // If the form can't be opened the caller simply carries on, as if the user had left it.
    if (!open_form(p, form)) return;
    fv v{};
    FMread(&p.set, int16_t(form), &v);
    // The flags belong to the whole set, and the FMread of the form below is still running. Left
    // set, the request would reach that form as well.
    p.set.STrflgs &= uint16_t(~kRqLeaveForm);
    FMclose(&p.set, int16_t(form));
}

// Ends the program from any depth of nested FMread calls. The list must name the open forms,
// innermost first, because the throw skips the closing calls further up the stack.
[[noreturn]] void quit(Program& p, std::initializer_list<int> open_forms) {
    for (int f : open_forms) FMclose(&p.set, int16_t(f));
    FMexit(&p.set);
    throw Leave{0};
}

void beep() {
    write_bel_to_stdout();
}

void error_form(Program& p, int error) {
    cl_curs_off();
    beep();
    const bool shown = open_form(p, kFormError1 + error - 1);
    // The delay runs even when the form could not be opened; the beep is then the only sign of the
    // error.
    long_wait();
    if (shown) FMclose(&p.set, int16_t(kFormError1 + error - 1));
}

// Runs from the drive form's key call-back. It returns only after showing an error, so that
// another drive can be tried; success and cancelling both leave by an exception.
void install(Program& p) {
    const uint8_t current = dc::current_drive();
    // Setting bit 0x20 turns capitals into small letters: 'C' (0x43) becomes 'c' (0x63), which
    // gives drive 2. The letter must be A to Z in either case, which drive_key ensures.
    uint8_t target = uint8_t((p.letter | 0x20) - 'a');
    auto insert_prompt = [&p] {
        const bool shown = open_form(p, kFormInsert);
        cl_curs_off();
        const uint8_t scan = wait_key_scan();
        if (shown) FMclose(&p.set, kFormInsert);
        // Scan code 1 is Esc and gives false, to cancel; any other key gives true.
        return scan != 0x01;
    };
    int error = lockinst::check(p.source, current, target, p.letter, insert_prompt);
    if (error == lockinst::kCancelled) quit(p, {kFormDrive, kFormPage2, kFormPage1});
    if (error == lockinst::kNone) {
        cl_curs_off();
        const bool shown = open_form(p, kFormInstalling);
        // With the letter d this becomes d:TLOCK.COM. There is no backslash after the colon, so
        // DOS places the file in the current directory of that drive.
        char path[] = "?:TLOCK.COM";
        path[0] = p.letter;
        if (!lockinst::write_copy(p.source, path)) {
            if (shown) FMclose(&p.set, kFormInstalling);
            // A failed write joins the failed checks below and is shown by the same error_form
            // call.
            error = lockinst::kUnusable;
        } else {
            long_wait();
            if (shown) FMclose(&p.set, kFormInstalling);
            const bool done = open_form(p, kFormDone);
            wait_key_scan();
            if (done) FMclose(&p.set, kFormDone);
            // The drive form and both pages are still open beneath this call. They are closed
            // here, innermost first, since the throw bypasses show_and_read.
            FMclose(&p.set, kFormDrive);
            FMclose(&p.set, kFormPage2);
            FMclose(&p.set, kFormPage1);
            set_cursor_shape(p.start_cursor);
            throw Leave{0};
        }
    }
    error_form(p, error);
}

// Key rules ---------------------------------------------------------------------------------------------

bool extended(const fv* v, uint8_t scan) {
    // Keys without a character arrive with FVchar zero and the scan code in FVcharExt. The cast
    // keeps codes above 0x7F comparable if that byte is signed.
    return v->FVchar == 0 && uint8_t(v->FVcharExt) == scan;
}

void page1_key(Program& p, st* s, fv* v) {
    if (extended(v, kScanPgDn)) {
        // The second page is read inside this call, on top of the first, and control comes back
        // here when it is left with PgUp.
        show_and_read(p, kFormPage2);
        cl_curs_off();
    } else if (v->FVchar == kKeyEsc) {
        // Makes the FMread in program_main return, which leads to the normal end of the program.
        s->STrflgs |= kRqLeaveForm;
    } else {
        beep();
    }
    s->STrflgs |= kRqKeyHandled;
}

void page2_key(Program& p, st* s, fv* v) {
    char c = v->FVchar;
    // The yes letters are stored in lower case, so both cases of an answer match. N means no in
    // every language.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (extended(v, kScanPgUp)) {
        s->STrflgs |= kRqLeaveForm;
    } else if (c == kKeyEsc || c == 'n') {
        quit(p, {kFormPage2, kFormPage1});
    } else if (c != 0 && c == p.yes_letter) {
        show_and_read(p, kFormDrive);
    } else {
        beep();
    }
    s->STrflgs |= kRqKeyHandled;
}

void drive_key(Program& p, st* s, fv* v) {
    const char c = v->FVchar;
    if (c == kKeyEsc) quit(p, {kFormDrive, kFormPage2, kFormPage1});
    set_cursor_shape(0x0607);
    // Both the form manager's echo and the blank written for Backspace go to the cursor position,
    // so it is set before the key is examined.
    cl_cur_pos_put(kAnswerRow, p.answer_column);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        // A second letter simply replaces the first.
        p.letter = c;
        p.letter_typed = true;
        return;  // the form manager stores it and echoes it at the cursor
    }
    if (c == '\b') {
        // Backspace blanks the letter and forgets it.
        const bool mono = pcsim::peekb({0x40, 0x89}) & 0x04;
        Regs r;
        // BIOS function 09h writes a character with its attribute and doesn't move the cursor, so
        // the next letter lands in the same cell.
        r.set_ah(0x09);
        r.set_al(' ');
        r.set_bh(0);
        r.set_bl(mono ? 0x00 : 0x17);
        r.set_cx(1);
        pcsim::intr(0x10, r);
        p.letter_typed = false;
        cl_curs_off();
        s->STrflgs |= kRqKeyHandled;
        return;
    }
    // Enter without a letter, or after Backspace, falls through to the beep. A failed install
    // keeps the letter, so Enter alone tries the same drive again.
    if (c == kKeyEnter && p.letter_typed) {
        install(p);
        return;  // Enter ends the field; the drive entry goes on
    }
    cl_curs_off();
    beep();
    s->STrflgs |= kRqKeyHandled;
}

void usr_char(st* s, int16_t form, int16_t, fv* v) {
    Program& p = program_of(s);
    switch (form) {
        case kFormPage1:
            page1_key(p, s, v);
            break;
        case kFormPage2:
            page2_key(p, s, v);
            break;
        case kFormDrive:
            drive_key(p, s, v);
            break;
        default:
            // Only the pages and the drive form are read with FMread; a key reported for another
            // form is swallowed.
            s->STrflgs |= kRqKeyHandled;
            break;
    }
}

void usr_entry(st* s, int16_t form, int16_t field, fv* v) {
    if (form > kFormDrive) return;
    const fd& d = s->STaddrFM[form].FMaddrFD[field];
    // Starts the entry with the field's stored blanks. FDdlen must not exceed 2, the size of each
    // field_data row.
    std::memcpy(v->FVentB, d.FDdata, d.FDdlen);
}

// Nothing to collect here: drive_key has already taken the letter as it was typed.
void usr_exit(st*, int16_t, int16_t, fv*) {}

// Where the answer cell stands on kAnswerRow, and which letter means yes, for one language.
struct Language {
    int column;
    char yes;
};
constexpr Language kAnswerKeys[] = {{39, 'y'}, {43, 'j'}, {45, 's'}, {44, 'o'}, {30, 's'}};

}  // namespace

int program_main(int argc, char** argv) {
    static Program p;
    // Clears the request flags too, so it must come before the noclear option sets one.
    p.set = {kForms, p.forms, usr_char, usr_entry, usr_exit, 0, 0, 0, 0, 0, 0, 0, 0};
    if (argc > 1) {
        const char* a = argv[1];
        if (a[0] == '/' && (a[1] == 'V' || a[1] == 'v')) {
            dc::put_text("LOCKINST       1.08  01/31/90  VEBL\r\n");
            return 0;
        }
        if (std::strcmp(a, "noclear") == 0) p.set.STrflgs = kRqNoClear;
    }
    p.msg = cl_msg_get(kLockinstText);
    const int lng = cl_get_lng();
    // A language number outside 0 to 4 falls back to the first entry, column 39 and 'y'.
    const Language lang = (lng >= 0 && lng < 5) ? kAnswerKeys[lng] : kAnswerKeys[0];
    p.answer_column = lang.column;
    p.yes_letter = lang.yes;
    // Read before a form hides the cursor, so that install can put the user's shape back.
    p.start_cursor = cursor_shape();
    build_forms(p);
    FMentry(&p.set);
    try {
        // The first page is opened without open_form so that the error code of FMopen can become
        // the exit code.
        copy_texts(p, kFormPage1);
        if (int16_t rc = FMopen(&p.set, kFormPage1); rc != 0) return rc;
        fv v{};
        FMdisp(&p.set, kFormPage1, &v);
        FMread(&p.set, kFormPage1, &v);
        FMclose(&p.set, kFormPage1);
        FMexit(&p.set);
    } catch (const Leave& l) {
        // Whoever threw has already closed the open forms.
        return l.code;
    }
    return 0;
}
