#pragma once
// A small program of the kind that links the form manager: a form set of four forms described by
// constant records, and call-backs that keep the fields' values and log what they are asked.
//
// Form 0, the main form: a boxed window at row 4, column 10, 12 by 50, with seven fields (absolute
// positions after the first FMopen):
//   0 " Normal "  row 6, col 14, 8 wide        1 " Fast "    row 7, col 14, 6 wide
//   2 display-only row 9, col 14, 10 wide      3 upper-case  row 11, col 14, 4 wide
//   4 lower-case, anchored to 3 (+0, +10): row 11, col 24, 3 wide
//   5 hidden      row 13, col 14, 6 wide       6 alternate   row 13, col 30, 2 wide
// and masks "Keyboard speed" (row 5, col 14, anchored to field 0), "Code:" (row 11, col 18, anchored
// to field 4) and "F1=Help" (row 14, col 34, anchored to field 0).
// Form 1, a confirmation form nested over form 0: row 8, column 20, 5 by 30, one field at row 10,
// column 30, and the mask "Sure?" at row 10, column 24.
// Form 2, a form with a scrolling region: row 2, column 5, 12 by 40, region rows 4-7; field 0 at
// row 2 above the region, fields 1-8 "Line1".."Line8" at rows 4-11, column 9; masks "m1" (row 4,
// in the region), "Top" (row 2, above it) and "m4" (row 7, in the region).
// Form 3, the help form: row 3, column 10, 10 by 40: display lines 0-3 at rows 5-8 (38 wide), the
// hidden cursor field 4 at row 10, column 12, the title " Help " on the top line (row 3, col 27)
// and a key legend at row 11, column 13.

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/make_form.hpp"
#include "forms/near_heap.hpp"
#include "forms/records.hpp"

namespace formtest {

using namespace forms;

inline constexpr char kAttrMono[9] = {0x07, 0x70, 0x0F, 0x70, 0x01, 0x09, 0x07, 0x0F, 0x07};
inline constexpr char kAttrColour[9] = {0x1F, 0x4E, 0x1E, 0x70, 0x3F, 0x2F, 0x17, 0x1A, 0x13};
inline constexpr char kSingleBox[8] = {'\xDA', '\xBF', '\xC0', '\xD9', '\xB3', '\xB3', '\xC4', '\xC4'};

// What the call-backs do and saw.
struct Recorder {
    std::map<std::pair<int, int>, std::string> values;  // by form and field
    std::vector<std::string> calls;                     // "E0.1", "C0.1", "X0.1"
    // Decides what usrChar answers for a key: the STrflgs bits to set (0 leaves the key to the library).
    std::function<uint16_t(st*, int form, int field, fv&)> on_char;
    std::vector<std::string> exits;  // "form.field=text" as usrExit found FVentB
};

struct Program {
    st set;  // first: the call-backs find the program from the form set
    Recorder* rec;
};
static_assert(offsetof(Program, set) == 0);

inline Recorder& recorder(st* s) {
    return *reinterpret_cast<Program*>(s)->rec;
}

inline std::string tag(char kind, int form, int field) {
    return kind + std::to_string(form) + "." + std::to_string(field);
}

inline void usrEntry(st* s, int16_t form, int16_t field, fv* v) {
    Recorder& r = recorder(s);
    r.calls.push_back(tag('E', form, field));
    const fd& d = s->STaddrFM[form].FMaddrFD[field];
    if (d.FDdata != nullptr) {  // a help line: copy FDdlen characters as the help form's programs do
        std::memcpy(v->FVentB, d.FDdata, d.FDdlen);
        return;
    }
    const std::string& text = r.values[{form, field}];
    std::strncpy(v->FVentB, text.c_str(), d.FDdlen);
}

inline void usrChar(st* s, int16_t form, int16_t field, fv* v) {
    Recorder& r = recorder(s);
    r.calls.push_back(tag('C', form, field));
    if (r.on_char) s->STrflgs |= r.on_char(s, form, field, *v);
}

inline void usrExit(st* s, int16_t form, int16_t field, fv* v) {
    Recorder& r = recorder(s);
    r.calls.push_back(tag('X', form, field));
    const fd& d = s->STaddrFM[form].FMaddrFD[field];
    if (d.FDdata != nullptr) return;
    std::string text(v->FVentB, strnlen(v->FVentB, d.FDelen));
    r.exits.push_back(std::to_string(form) + "." + std::to_string(field) + "=" + text);
    r.values[{form, field}] = text;
}

inline fm make_form(uint16_t flags, uint8_t ulr, uint8_t ulc, uint8_t rows, uint8_t cols, uint8_t nfields,
                    fd* fields, mk* masks) {
    return forms::make_form(flags, ulr, ulc, rows, cols, kAttrMono, kAttrColour, nfields, fields, masks,
                            kSingleBox);
}

// The records of the program, fresh for each test (FMopen consumes the relative positions).
struct FormSet {
    fd main_fields[7] = {
        {0x00, 0, 2, 4, 8, 8, nullptr},
        {0x00, 0, 3, 4, 6, 6, nullptr},
        {kFdDisplayOnly, 0, 5, 4, 10, 10, nullptr},
        {kFdUpper, 0, 7, 4, 4, 4, nullptr},
        {kFdRelative | kFdLower, 3, 0, 10, 3, 3, nullptr},
        {kFdHidden, 0, 9, 4, 6, 6, nullptr},
        {kFdAlternate, 0, 9, 20, 2, 2, nullptr},
    };
    mk main_masks[4] = {
        {"Keyboard speed", 0, -1, 0},
        {"Code:", 4, 0, -6},
        {"F1=Help", 0, 8, 20},
        {nullptr, 0, 0, 0},
    };
    fd confirm_fields[1] = {{0x00, 0, 2, 10, 3, 3, nullptr}};
    mk confirm_masks[2] = {{"Sure?", 0, 0, -6}, {nullptr, 0, 0, 0}};
    fd scroll_fields[9] = {
        {0, 0, 0, 2, 6, 6, nullptr}, {0, 0, 2, 4, 6, 6, nullptr}, {0, 0, 3, 4, 6, 6, nullptr},
        {0, 0, 4, 4, 6, 6, nullptr}, {0, 0, 5, 4, 6, 6, nullptr}, {0, 0, 6, 4, 6, 6, nullptr},
        {0, 0, 7, 4, 6, 6, nullptr}, {0, 0, 8, 4, 6, 6, nullptr}, {0, 0, 9, 4, 6, 6, nullptr},
    };
    mk scroll_masks[4] = {
        {"m1", 1, 0, -3},
        {"Top", 0, 0, 10},
        {"m4", 4, 0, -3},
        {nullptr, 0, 0, 0},
    };
    fd help_fields[5] = {
        {kFdDisplayOnly, 0, 2, 1, 38, 38, nullptr}, {kFdDisplayOnly, 0, 3, 1, 38, 38, nullptr},
        {kFdDisplayOnly, 0, 4, 1, 38, 38, nullptr}, {kFdDisplayOnly, 0, 5, 1, 38, 38, nullptr},
        {kFdHidden, 0, 7, 2, 1, 1, nullptr},
    };
    mk help_masks[3] = {
        {" Help ", 0, -2, 16},
        {"\x18\x19 PgUp PgDn  ESC = Quit", 0, 6, 2},
        {nullptr, 0, 0, 0},
    };
    fm forms[4] = {
        make_form(kFmBox, 4, 10, 12, 50, 7, main_fields, main_masks),
        make_form(kFmBox, 8, 20, 5, 30, 1, confirm_fields, confirm_masks),
        make_form(kFmBox, 2, 5, 12, 40, 9, scroll_fields, scroll_masks),
        make_form(kFmBox | kFmHideCursor, 3, 10, 10, 40, 5, help_fields, help_masks),
    };
    Recorder rec;
    Program program = {{4, forms, usrChar, usrEntry, usrExit, 0, 0, 0, 0, 0, 0, 0, 0}, &rec};

    FormSet() {
        forms[2].FMusr = 2;
        forms[2].FMlsr = 5;
        rec.values[{0, 0}] = " Normal ";
        rec.values[{0, 1}] = " Fast ";
        rec.values[{0, 2}] = "Rate:";
        for (int i = 1; i <= 8; ++i) rec.values[{2, i}] = "Line" + std::to_string(i);
        rec.values[{2, 0}] = "Head";
    }
    ~FormSet() {
        for (fm& f : forms) near_free(f.FMscreenSave);  // forms a test left open
    }
    FormSet(const FormSet&) = delete;
    FormSet& operator=(const FormSet&) = delete;

    st* s() { return &program.set; }
};

}  // namespace formtest
