/*
 * Runs a set of three forms for a small utility: the caller supplies the main form, and the
 * confirmation and help forms are built here. The caller fills the records and then calls
 * run_form_set, which hands control to the forms library; from there keys and field entries come
 * back through the program's call-backs, which try shared_char and shared_entry first. After
 * writing its register a program rewrites the checksums and calls confirm_saved, which reads a
 * second form while the main one is still open. The masks hold pointers into Texts, so those
 * buffers must live as long as the form set.
 */
#include "utilities/typerate/form_utility.hpp"

#include <cctype>
#include <cstring>
#include <string>

#include "console/clchksum.hpp"
#include "forms/boop.hpp"
#include "forms/cmos.hpp"
#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/fmopen.hpp"
#include "forms/fmread.hpp"
#include "forms/shelp.hpp"
#include "platform/doscall/files.hpp"

namespace formutil {

using namespace forms;

namespace {

constexpr char kConfirmMono[9] = {0x07, 0x07, 0x00, 0x07, 0x07, 0x00, 0x07, 0x07, 0x07};
constexpr char kConfirmColour[9] = {0x17, 0x17, 0x00, 0x17, 0x17, 0x00, 0x17, 0x17, 0x17};
constexpr char kHelpMono[9] = {0x07, 0x07, 0x00, 0x00, 0x00, 0x00, 0x07, 0x07, 0x07};
constexpr char kHelpColour[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x0E, 0x0E};
// The help form's separators: a T on each side of a double line.
const char kSeparator[] =
    "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xB9";
// One full screen row: a left T, 78 line characters, a right T and the terminating null.
static_assert(sizeof kSeparator == 81);

// Cuts at 80 characters. strncpy adds no null when the source is that long or longer, so the last
// byte is set by hand.
void copy(char (&to)[kTextSize], const char* from) {
    std::strncpy(to, from, kTextSize - 1);
    to[kTextSize - 1] = '\0';
}

}  // namespace

// Field positions count from the form's corner and mask positions from a field, here field 0. The
// confirmation's field at (1, 1) in a form at (14, 10) is screen (15, 11), and a mask offset of
// (0, 1) gives (15, 12).
void make_shared_forms(SharedForms& sh, Texts& texts, fm* set_forms) {
    // Confirmation: row 14, column 10, 6 by 60; the hidden field at (15, 11); the lines from
    // (15, 12) on, the key line at (18, 12).
    sh.confirm_field[0] = {kFdHidden, 0, 1, 1, 1, 2, nullptr};
    sh.confirm_masks[0] = {texts.confirm[0], 0, 0, 1};
    sh.confirm_masks[1] = {texts.confirm[1], 0, 1, 1};
    sh.confirm_masks[2] = {texts.confirm[2], 0, 2, 1};
    sh.confirm_masks[3] = {texts.keys1, 0, 3, 1};
    sh.confirm_masks[4] = {nullptr, 0, 0, 0};
    set_forms[kFormConfirm] =
        make_form(14, 10, 6, 60, kConfirmMono, kConfirmColour, 1, sh.confirm_field, sh.confirm_masks);
    // Help: row 15, column 0, 10 by 80; four lines at rows 18-21, column 5; the cursor at (21, 78);
    // the title at (16, 34), separators at rows 17 and 22, the key line at (23, 6).
    for (int i = 0; i < 4; ++i) {
        sh.help_lines[i][0] = '\0';
        sh.help_fields[i] = {kFdDisplayOnly, 0, uint8_t(3 + i), 5, 74, 75, sh.help_lines[i]};
    }
    sh.help_fields[4] = {kFdHidden, 0, 6, 78, 1, 1, nullptr};
    // Offsets from field 0 at (3, 5): the title's (-2, 29) gives (1, 34) in the form, which is row
    // 16, column 34 on the screen. Moving the first help line moves all these masks with it.
    sh.help_masks[0] = {texts.help_title, 0, -2, 29};
    sh.help_masks[1] = {kSeparator, 0, -1, -5};
    sh.help_masks[2] = {kSeparator, 0, 4, -5};
    sh.help_masks[3] = {texts.help_keys, 0, 5, 1};
    sh.help_masks[4] = {nullptr, 0, 0, 0};
    set_forms[kFormHelp] = make_form(15, 0, 10, 80, kHelpMono, kHelpColour, 5, sh.help_fields, sh.help_masks);
}

void copy_main_texts(Texts& texts, const char* const* msg) {
    copy(texts.title, msg[kMsgTitle]);
    copy(texts.prompt, msg[kMsgPrompt]);
    copy(texts.keys1, msg[kMsgKeys1]);
    copy(texts.keys2, msg[kMsgKeys2]);
    copy(texts.help_title, msg[kMsgHelpTitle]);
    copy(texts.help_keys, msg[kMsgHelpKeys]);
}

bool handle_arguments(int argc, char** argv, const char* banner, st* set) {
    if (argc < 2) return false;
    const char* a = argv[1];
    // Only the first two characters are compared, so a longer word that begins with /v counts too.
    // The cast keeps toupper within its defined range for characters above 7Fh.
    if (a[0] == '/' && std::toupper(static_cast<unsigned char>(a[1])) == 'V') {
        std::string line = std::string(banner) + "\r\n";
        (void)pcsim::doscall::write(pcsim::doscall::handle::standard_output, line);
        return true;
    }
    if (std::strcmp(a, "noclear") == 0) set->STrflgs |= kRqNoClear;
    return false;
}

void confirm_saved(st* set, Texts& texts, const char* const* msg) {
    for (int i = 0; i < 3; ++i) copy(texts.confirm[i], msg[kMsgConfirm1 + i]);
    // This buffer also serves the main form's first key line. That line has already been drawn by
    // run_form_set before any key can lead here.
    copy(texts.keys1, msg[kMsgContinue]);
    if (FMopen(set, kFormConfirm) != 0) return;
    fv v = {};
    FMdisp(set, kFormConfirm, &v);
    FMread(set, kFormConfirm, &v);
    FMclose(set, kFormConfirm);
}

// Takes only the confirmation form; for the help form it returns false, like for the main one.
// Every key but Enter beeps and is marked handled, so that the forms library does not act on it as
// well.
bool shared_char(st* set, int16_t form, fv* v) {
    if (form != kFormConfirm) return false;
    if (v->FVchar == kKeyEnter) {
        set->STrflgs |= kRqLeaveForm | kRqKeyHandled;
    } else {
        boop();
        set->STrflgs |= kRqKeyHandled;
    }
    return true;
}

bool shared_entry(st* set, int16_t form, int16_t field, fv* v) {
    if (form == kFormConfirm) return true;
    if (form != kFormHelp) return false;
    const fd& d = set->STaddrFM[form].FMaddrFD[field];
    // The help form's hidden fifth field has no data, so the null test is needed.
    if (d.FDdata) std::strncpy(v->FVentB, d.FDdata, d.FDdlen);
    return true;
}

void run_form_set(st* set, int16_t first_field, char* help) {
    FMentry(set);
    if (FMopen(set, kFormMain) == 0) {
        fv v = {};
        FMdisp(set, kFormMain, &v);
        // The starting field is set after the form is displayed and before it is read, so that
        // editing begins there.
        set->STaddrFM[kFormMain].FMcurFD = uint8_t(first_field);
        FMread(set, kFormMain, &v);
        FMclose(set, kFormMain);
    }
    FMexit(set);
    helpclose(help);
}

// Reads the registers back from CMOS, so the changed one must be written first. The high byte goes
// to the lower register: a sum of 0123h puts 01h in 2Eh and 23h in 2Fh.
void rewrite_sum_checksum() {
    uint8_t regs[kCmosSumLast - kCmosSumFirst + 1];
    for (int r = kCmosSumFirst; r <= kCmosSumLast; ++r) regs[r - kCmosSumFirst] = read_cmos(uint8_t(r));
    uint16_t sum = cmos_sum_checksum(regs);
    write_cmos(uint8_t(sum >> 8), kCmosSumHigh);
    write_cmos(uint8_t(sum), uint8_t(kCmosSumHigh + 1));
}

// The range takes in 2Eh:2Fh, so a program that rewrites both checksums must do the sum first, or
// the CRC would cover the old sum.
void rewrite_crc_checksum() {
    uint8_t regs[kCmosCrcLast - kCmosSumFirst + 1];
    for (int r = kCmosSumFirst; r <= kCmosCrcLast; ++r) regs[r - kCmosSumFirst] = read_cmos(uint8_t(r));
    uint16_t crc = cmos_crc_checksum(regs);
    write_cmos(uint8_t(crc >> 8), kCmosCrcHigh);
    write_cmos(uint8_t(crc), uint8_t(kCmosCrcHigh + 1));
}

}  // namespace formutil
