// diskwait: the hard disk's boot delay, 0 to 255 seconds, in CMOS register 26h. Each Enter saves at
// once and rewrites the sum checksum; on a machine without EISA, whose CRC covers 26h and the sum,
// the CRC is rewritten after it, so the next power-on finds the setting valid.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/clmachid.hpp"
#include "forms/boop.hpp"
#include "forms/cmos.hpp"
#include "forms/fmdisp.hpp"
#include "forms/shelp.hpp"
#include "platform/runtime/program.hpp"
#include "utilities/diskwait/diskwait_texts.hpp"
#include "utilities/typerate/form_utility.hpp"

namespace {

using namespace forms;
using namespace formutil;

constexpr uint8_t kCmosBootDelay = 0x26;
constexpr char kMainMono[9] = {0x07, 0x07, 0x00, 0x70, 0x07, 0x00, 0x07, 0x07, 0x07};
constexpr char kMainColour[9] = {0x17, 0x17, 0x00, 0x71, 0x17, 0x00, 0x17, 0x17, 0x17};
constexpr int kMaxDigits = 3;

struct Program {
    st set;  // first: the call-backs find the program from the form set
    fm forms[3];
    fd main_fields[1];
    mk main_masks[5];
    SharedForms shared;
    Texts texts;
    const char* const* msg;
    char* help;
    char delay_str[kMaxDigits + 2];  // the digits typed, shown in the field
    int delay_digit;                 // how many
    int seconds;                     // the value Enter saves
};
static_assert(offsetof(Program, set) == 0);

Program& program_of(st* s) {
    return *reinterpret_cast<Program*>(s);
}

void empty_buffer(Program& p) {
    p.delay_str[0] = '\0';
    p.delay_digit = 0;
}

void save(Program& p) {
    write_cmos(uint8_t(p.seconds), kCmosBootDelay);
    rewrite_sum_checksum();
    if (!eisa_chk()) rewrite_crc_checksum();
    confirm_saved(&p.set, p.texts, p.msg);
}

void digit(Program& p, char c, fv* v) {
    if (p.delay_digit >= kMaxDigits) {
        empty_buffer(p);
        boop();
        return;
    }
    p.delay_str[p.delay_digit++] = c;
    p.delay_str[p.delay_digit] = '\0';
    p.seconds = std::atoi(p.delay_str);
    if (p.seconds > 255) {
        empty_buffer(p);
        p.seconds = 0;
        boop();
    }
    FMdispFD(&p.set, kFormMain, 0, v);
}

void usr_char(st* s, int16_t form, int16_t, fv* v) {
    if (shared_char(s, form, v)) return;
    Program& p = program_of(s);
    s->STrflgs |= kRqKeyHandled;
    if (v->FVchar >= '0' && v->FVchar <= '9') {
        digit(p, v->FVchar, v);
    } else if (v->FVchar == kKeyEnter) {
        save(p);
    } else if (v->FVchar == kKeyEsc) {
        s->STrflgs |= kRqLeaveForm;
    } else if (v->FVchar == 0 && v->FVscan == 0x3B) {  // F1
        helpdisplay(s, kFormHelp, p.help, "#HELP48");
    } else {
        if (v->FVchar == 0) empty_buffer(p);
        boop();
    }
}

void usr_entry(st* s, int16_t form, int16_t field, fv* v) {
    if (shared_entry(s, form, field, v)) return;
    Program& p = program_of(s);
    const size_t data_length = p.main_fields[0].FDdlen;  // at most 4 characters
    std::memcpy(v->FVentB, p.delay_str, std::min(data_length, std::strlen(p.delay_str) + 1));
}

void usr_exit(st*, int16_t, int16_t, fv*) {}

}  // namespace

int program_main(int argc, char** argv) {
    static Program p = {};
    p.msg = cl_msg_get(kDiskwaitText);
    p.set = {3, p.forms, usr_char, usr_entry, usr_exit, 0, 0, 0, 0, 0, 0, 0, 0};
    if (handle_arguments(argc, argv, p.msg[kMsgBanner], &p.set)) return 0;
    p.help = helpopen(p.msg[kMsgHelpExt]);
    copy_main_texts(p.texts, p.msg);
    p.seconds = read_cmos(kCmosBootDelay);
    std::snprintf(p.delay_str, sizeof p.delay_str, "%d", p.seconds);
    // Window at row 7, column 14, 12 by 54; the delay at (11, 44); masks from it: the title at
    // (8, 16), the prompt at (11, 19), the key lines at (15, 19) and (16, 16).
    p.main_fields[0] = {0, 0, 4, 30, 3, 4, nullptr};
    p.main_masks[0] = {p.texts.title, 0, -3, -28};
    p.main_masks[1] = {p.texts.prompt, 0, 0, -25};
    p.main_masks[2] = {p.texts.keys1, 0, 4, -25};
    p.main_masks[3] = {p.texts.keys2, 0, 5, -28};
    p.main_masks[4] = {nullptr, 0, 0, 0};
    p.forms[kFormMain] = make_form(7, 14, 12, 54, kMainMono, kMainColour, 1, p.main_fields, p.main_masks);
    make_shared_forms(p.shared, p.texts, p.forms);
    run_form_set(&p.set, 0, p.help);
    return 0;
}
