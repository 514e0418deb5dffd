#pragma once
// What the two form utilities (typerate, diskwait) share: their messages' places, the command line,
// the confirmation form (1) and the help form (2) of their form sets, and the CMOS checksums they
// rewrite.

#include <cstdint>

#include "forms/make_form.hpp"
#include "forms/records.hpp"

namespace formutil {

// Indexes of a form utility's 15 messages.
enum : int {
    kMsgBanner = 0,
    kMsgHelpExt = 1,
    kMsgTitle = 2,
    kMsgPrompt = 3,
    kMsgField0 = 4,
    kMsgField1 = 5,
    kMsgConfirm1 = 6,  // 6-8: the confirmation lines
    kMsgKeys1 = 9,
    kMsgKeys2 = 10,
    kMsgContinue = 11,
    kMsgHelpTitle = 12,
    kMsgHelpKeys = 13,
    kMessages = 15,
};

inline constexpr int kFormMain = 0, kFormConfirm = 1, kFormHelp = 2;
inline constexpr size_t kTextSize = 81;

// The fixed text buffers that the masks point to.
struct Texts {
    char title[kTextSize];
    char prompt[kTextSize];
    char keys1[kTextSize];
    char keys2[kTextSize];
    char help_title[kTextSize];
    char help_keys[kTextSize];
    char confirm[3][kTextSize];
};

// The records of the confirmation and help forms, fresh for each run.
struct SharedForms {
    forms::fd confirm_field[1];
    forms::mk confirm_masks[5];
    forms::fd help_fields[5];
    forms::mk help_masks[5];
    char help_lines[4][76];
};

inline constexpr uint16_t kFormFlags = forms::kFmBox | forms::kFmHideCursor;

// A form of the set with its window, attribute sets and records.
inline forms::fm make_form(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, const char (&mono)[9],
                           const char (&colour)[9], uint8_t nfields, forms::fd* fields, forms::mk* masks) {
    return forms::make_form(kFormFlags, row, col, rows, cols, mono, colour, nfields, fields, masks);
}

// Fills `shared` and the set's forms 1 and 2; the masks point into `texts`.
void make_shared_forms(SharedForms& shared, Texts& texts, forms::fm* set_forms);

// Copies the texts of the main form from the messages.
void copy_main_texts(Texts& texts, const char* const* msg);

// Only the first argument counts: "/V" (either case) prints the banner (true: exit with 0 now);
// the exact word "noclear" keeps the screen (STrflgs 80h).
bool handle_arguments(int argc, char** argv, const char* banner, forms::st* set);

// After a save: messages 6-8 into the confirmation lines, message 11 over key line 1, then the
// confirmation form until Enter. A form that cannot be opened is skipped.
void confirm_saved(forms::st* set, Texts& texts, const char* const* msg);

// The call-backs' part for forms 1 and 2 (true when the form was one of them).
bool shared_char(forms::st* set, int16_t form, forms::fv* v);
bool shared_entry(forms::st* set, int16_t form, int16_t field, forms::fv* v);

// The program's run once its records stand: FMentry, the main form shown and edited from
// `first_field` until a call-back leaves it (nothing when it cannot be opened), FMexit, and the help
// text freed.
void run_form_set(forms::st* set, int16_t first_field, char* help);

// Rewrites 2Eh:2Fh (the sum of 10h-2Dh), or 32h:33h (the CRC of 10h-31h).
void rewrite_sum_checksum();
void rewrite_crc_checksum();

}  // namespace formutil
