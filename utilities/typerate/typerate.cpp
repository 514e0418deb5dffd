// typerate: the keyboard's typematic speed, Normal or Fast, in CMOS register 13h bit 4. Each Enter
// saves at once and rewrites the checksum: the sum on EISA machines, the CRC on the others.
#include <cstring>

#include "console/clmachid.hpp"
#include "forms/boop.hpp"
#include "forms/cmos.hpp"
#include "forms/shelp.hpp"
#include "platform/runtime/program.hpp"
#include "utilities/typerate/form_utility.hpp"
#include "utilities/typerate/typerate_texts.hpp"

namespace {

using namespace forms;
using namespace formutil;

constexpr uint8_t kCmosKeyboard = 0x13;
constexpr uint8_t kFastBit = 0x10;
constexpr char kMainMono[9] = {0x07, 0x07, 0x00, 0x70, 0x07, 0x00, 0x07, 0x07, 0x07};
constexpr char kMainColour[9] = {0x17, 0x17, 0x00, 0x71, 0x17, 0x00, 0x17, 0x17, 0x17};
constexpr uint8_t kFieldLength = 7;

struct Program {
    st set;  // first: the call-backs find the program from the form set
    fm forms[3];
    fd main_fields[2];
    mk main_masks[5];
    SharedForms shared;
    Texts texts;
    const char* const* msg;
    char* help;
};
static_assert(offsetof(Program, set) == 0);

// Valid only for a set that is the first member of a Program; the assertion above keeps the cast
// right when members are moved.
Program& program_of(st* s) {
    return *reinterpret_cast<Program*>(s);
}

// Changes one bit and keeps the other seven. The register is written before the checksum, which is
// computed from CMOS as it then stands, and the confirmation comes last, so the value is saved
// even when that form cannot be opened.
void save(Program& p, int field) {
    uint8_t v = read_cmos(kCmosKeyboard);
    v = field == 0 ? uint8_t(v & ~kFastBit) : uint8_t(v | kFastBit);
    write_cmos(v, kCmosKeyboard);
    if (eisa_chk())
        rewrite_sum_checksum();
    else
        rewrite_crc_checksum();
    confirm_saved(&p.set, p.texts, p.msg);
}

// A zero character means an extended key, told apart by its scan code. The navigation keys return
// without kRqKeyHandled, which leaves them to the forms library; keys acted on here set the flag,
// and whatever falls through beeps.
void usr_char(st* s, int16_t form, int16_t field, fv* v) {
    if (shared_char(s, form, v)) return;
    Program& p = program_of(s);
    if (v->FVchar == 0) {
        switch (v->FVscan) {
            case kScanUp:
            case kScanDown:
            case kScanPgUp:
            case kScanPgDn:
                return;  // the form's navigation
            case 0x3B:   // F1
                helpdisplay(s, kFormHelp, p.help, field == 0 ? "#HELP29" : "#HELP30");
                s->STrflgs |= kRqKeyHandled;
                return;
            default:
                break;
        }
    } else if (v->FVchar == kKeyEnter) {
        save(p, field);
        s->STrflgs |= kRqKeyHandled;
        return;
    } else if (v->FVchar == kKeyEsc) {
        s->STrflgs |= kRqLeaveForm | kRqKeyHandled;
        return;
    }
    boop();
    s->STrflgs |= kRqKeyHandled;
}

void usr_entry(st* s, int16_t form, int16_t field, fv* v) {
    if (shared_entry(s, form, field, v)) return;
    Program& p = program_of(s);
    const char* text = p.msg[field == 0 ? kMsgField0 : kMsgField1];
    p.main_fields[field].FDelen = uint8_t(std::strlen(text));
    // The fields carry no data pointer, so their text is supplied here on entry. Seven characters
    // are kept: " Normal " has eight and loses its last blank.
    std::strncpy(v->FVentB, text, kFieldLength);
    v->FVentB[kFieldLength] = '\0';
}

// Leaving a field stores nothing, because only Enter saves.
void usr_exit(st*, int16_t, int16_t, fv*) {}

}  // namespace

// The records point at one another inside `p`, so it must stay at one address for the whole run.
int program_main(int argc, char** argv) {
    static Program p = {};
    p.msg = cl_msg_get(kTyperateText);
    p.set = {3, p.forms, usr_char, usr_entry, usr_exit, 0, 0, 0, 0, 0, 0, 0, 0};
    // Comes before the help file is opened, so this early return leaves nothing to free.
    if (handle_arguments(argc, argv, p.msg[kMsgBanner], &p.set)) return 0;
    p.help = helpopen(p.msg[kMsgHelpExt]);
    copy_main_texts(p.texts, p.msg);
    // Fields at (6, 45) and (8, 45); masks from field 0: the title at (3, 20), the prompt at
    // (6, 19), the key lines at (22, 1) and (23, 1).
    p.main_fields[0] = {0, 0, 6, 45, kFieldLength, kFieldLength, nullptr};
    p.main_fields[1] = {0, 0, 8, 45, kFieldLength, kFieldLength, nullptr};
    p.main_masks[0] = {p.texts.title, 0, -3, -25};
    p.main_masks[1] = {p.texts.prompt, 0, 0, -26};
    p.main_masks[2] = {p.texts.keys1, 0, 16, -44};
    p.main_masks[3] = {p.texts.keys2, 0, 17, -44};
    p.main_masks[4] = {nullptr, 0, 0, 0};
    p.forms[kFormMain] = make_form(0, 0, 25, 80, kMainMono, kMainColour, 2, p.main_fields, p.main_masks);
    make_shared_forms(p.shared, p.texts, p.forms);
    // Bit 4 picks the first highlighted field: a register of 3Fh has it set and starts on field 1,
    // Fast.
    run_form_set(&p.set, (read_cmos(kCmosKeyboard) & kFastBit) ? 1 : 0, p.help);
    return 0;
}
