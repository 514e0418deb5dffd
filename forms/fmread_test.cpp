// Editing forms with keys: typing, folding, navigation, the call-backs' requests, the cursor and
// the scrolling region.

#include "forms/fmread.hpp"

#include <gtest/gtest.h>

#include <array>

#include "dosbios/readcurs.hpp"
#include "dosbios/setsizec.hpp"
#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/fmopen.hpp"
#include "forms/form_fixture.hpp"
#include "forms/test_support.hpp"

namespace {

using namespace formtest;

constexpr uint8_t kScanF10 = 0x44;

// F10 leaves the form in every test program here.
uint16_t leave_on_f10(st*, int, int, fv& v) {
    return v.FVchar == 0 && v.FVscan == kScanF10 ? kRqLeaveForm | kRqKeyHandled : 0;
}

class FormRead : public ::testing::Test {
  protected:
    // Opens and shows a form, then reads it from `start` with the keys of `script`.
    void read(FormSet& set, int form, int start, std::string_view script) {
        keys(m, script);
        FMentry(set.s());
        ASSERT_EQ(FMopen(set.s(), int16_t(form)), 0);
        FMdisp(set.s(), int16_t(form), &v);
        set.forms[form].FMcurFD = uint8_t(start);
        FMread(set.s(), int16_t(form), &v);
    }

    pcsim::testing::TestMachine tm_;
    pcsim::Machine& m = tm_.m();
    fv v = {};
};

TEST_F(FormRead, KeysMoveBetweenFields) {
    struct Case {
        int start;
        const char* keys;
        int field;
        int col;
    };
    // Field rows: 0 at 6, 1 at 7, 2 (display-only) at 9, 3 and 4 at 11, 5 and 6 at 13.
    const Case cases[] = {
        {0, "Tab", 1, 0},
        {1, "Tab", 3, 0},  // the display-only field is passed over
        {6, "Tab", 0, 0},
        {6, "Enter", 0, 0},
        {0, "Shift+Tab", 6, 0},
        {3, "Shift+Tab", 1, 0},
        {4, "Home", 0, 0},
        {0, "End", 6, 0},
        {0, "Down", 1, 0},
        {1, "Down", 3, 0},
        {3, "Down", 5, 0},  // field 4 shares field 3's row
        {5, "Down", 5, 0},  // nothing below the last row
        {4, "Up", 1, 0},
        {0, "Up", 0, 0},
        {3, "PgUp", 0, 0},    // no scrolling region: Home
        {0, "PgDn", 6, 0},    // and End
        {0, "Left", 0, 8},    // Left at column 0 ends the field: its end, same field
        {1, "Left z", 3, 0},  // a key typed one past the field's end still ends it
        {1, "Right Right Right Right Right Right", 1, 0},
        {1, "Right Right Left", 1, 2},  // Left steps back and on again by the Right rule
        {1, "Left Left", 1, 6},         // from one past the end: the last column, so the field ends
        {0, "a b", 0, 2},
        {0, "a Down", 1, 0},
        {0, "a Tab Shift+Tab", 0, 0},
    };
    for (const Case& k : cases) {
        FormSet set;
        set.rec.on_char = leave_on_f10;
        v = {};
        read(set, 0, k.start, std::string(k.keys) + " F10");
        EXPECT_EQ(set.forms[0].FMcurFD, k.field) << k.start << ": " << k.keys;
        EXPECT_EQ(v.FVcol, k.col) << k.start << ": " << k.keys;
        EXPECT_EQ(set.s()->STrflgs, 0) << "FMread clears the leave request";
        EXPECT_FALSE(set.forms[0].FMrflgs & (kFmInRead | kFmEditing));
    }
}

TEST_F(FormRead, TypingFoldsEchoesAndEndsAFullField) {
    FormSet set;
    set.rec.on_char = leave_on_f10;
    KeyWaits waits(m);
    read(set, 0, 3, "\"ab1z\" \"XyZ\" F10");
    EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"0.3=AB1Z", "0.4=xyz", "0.5="}));
    EXPECT_EQ(set.forms[0].FMcurFD, 5) << "full fields end as Tab does";

    // While field 3 is edited it shows in the editing attribute, the typed keys echoed.
    ASSERT_GE(waits.shots.size(), 3u);
    const Screen& mid = waits.shots[2];
    EXPECT_EQ(row_of(mid, 11, 14, 16), "AB");
    EXPECT_EQ(attr_of(mid, 11, 14), uint8_t(kAttrColour[kAttrEditing]));
    EXPECT_EQ(attr_of(mid, 11, 17), uint8_t(kAttrColour[kAttrEditing]));
    EXPECT_EQ(waits.cursor_at[2], std::make_pair(11, 16));
    // Afterwards the fields show what usrEntry supplies, in their normal attribute.
    EXPECT_EQ(row_text(m, 11, 14, 18), "AB1Z");
    EXPECT_EQ(row_text(m, 11, 24, 27), "xyz");
    EXPECT_EQ(cell(m, 11, 14).attr, uint8_t(kAttrColour[0]));
}

TEST_F(FormRead, HiddenFieldCollectsKeysWithoutShowingThem) {
    FormSet set;
    set.rec.on_char = leave_on_f10;
    KeyWaits waits(m);
    read(set, 0, 5, "\"pw\" F10");
    EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"0.5=pw"}));
    for (const Screen& shot : waits.shots) EXPECT_EQ(row_of(shot, 13, 14, 20), std::string(6, ' '));
    EXPECT_EQ(row_text(m, 13, 14, 20), std::string(6, ' '));
    EXPECT_EQ(waits.cursor_at.back(), std::make_pair(13, 16)) << "the cursor still moves";
}

TEST_F(FormRead, CallBackRequestsSteerTheKeyLoop) {
    {  // 04h: the key is the call-back's; nothing is stored or echoed
        FormSet set;
        v = {};
        set.rec.on_char = [](st* s, int f, int d, fv& v) -> uint16_t {
            return v.FVchar == 'x' ? kRqKeyHandled : leave_on_f10(s, f, d, v);
        };
        KeyWaits waits(m);
        read(set, 0, 3, "\"axb\" F10");
        EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"0.3=AB"}));
        EXPECT_EQ(row_of(waits.shots.back(), 11, 14, 17), std::string("AB\0", 3));
    }
    {  // 02h: the field ends; the key is no navigation key, so the same field is edited again
        FormSet set;
        v = {};
        set.rec.on_char = [](st* s, int f, int d, fv& v) -> uint16_t {
            return v.FVchar == 'e' ? kRqEndField : leave_on_f10(s, f, d, v);
        };
        read(set, 0, 0, "e F10");
        EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"0.0= Normal ", "0.0= Normal "}));
        EXPECT_EQ(set.forms[0].FMcurFD, 0);
        EXPECT_EQ(set.s()->STrflgs, 0);
    }
    {  // 02h with 04h: both are cleared, so the next key is typed, not taken as handled
        FormSet set;
        v = {};
        set.rec.on_char = [](st* s, int f, int d, fv& v) -> uint16_t {
            return v.FVchar == 'e' ? kRqEndField | kRqKeyHandled : leave_on_f10(s, f, d, v);
        };
        read(set, 0, 0, "e a F10");
        EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"0.0= Normal ", "0.0=aNormal "}));
        EXPECT_EQ(set.s()->STrflgs, 0);
    }
    {  // 08h alone: the key is still typed, then the field ends and FMread returns
        FormSet set;
        v = {};
        set.rec.on_char = [](st*, int, int, fv& v) -> uint16_t { return v.FVchar == 'q' ? kRqLeaveForm : 0; };
        read(set, 0, 3, "\"aq\"");
        EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"0.3=AQ"}));
        EXPECT_EQ(set.s()->STrflgs, 0);
        EXPECT_EQ(keys_left(m), 0u);
    }
}

TEST_F(FormRead, AKeyTypedPastAFullWidthFieldKeepsTheTextsEndByte) {
    FormSet set;
    set.rec.on_char = leave_on_f10;
    fd wide = {0x00, 0, 1, 0, 80, 80, nullptr};
    set.forms[1] = make_form(0, 0, 0, 3, 80, 1, &wide, nullptr);
    read(set, 1, 0, "Left z F10");  // Left at column 0 puts the cursor one past the field
    EXPECT_EQ(v.FVentB[80], 0);
    EXPECT_EQ(set.rec.exits, (std::vector<std::string>{"1.0=", "1.0=", "1.0="}));
}

TEST_F(FormRead, FieldReadAloneClearsTheLeaveRequestItself) {
    struct Case {
        const char* keys;
        uint16_t noclear;
    };
    for (Case k : {Case{"a F10", 0}, Case{"F10", kRqNoClear}}) {
        FormSet set;
        set.rec.on_char = leave_on_f10;
        set.s()->STrflgs = k.noclear;
        keys(m, k.keys);
        FMentry(set.s());
        FMopen(set.s(), 0);
        FMreadFD(set.s(), 0, 3, &v);
        EXPECT_EQ(set.s()->STrflgs, k.noclear) << k.keys;
        EXPECT_FALSE(set.main_fields[3].FDeflgs & kFdEditing);
        v = {};
    }
}

// The key as usrEntry finds it in the fv when FMreadFD starts on field 0: (FVscan, FVchar, FVcharExt).
std::vector<std::array<uint8_t, 3>> keys_at_entry;

void usrEntry_noting_the_key(st* s, int16_t form, int16_t field, fv* v) {
    if (field == 0 && (s->STaddrFM[form].FMrflgs & kFmEditing))
        keys_at_entry.push_back({v->FVscan, uint8_t(v->FVchar), uint8_t(v->FVcharExt)});
    usrEntry(s, form, field, v);
}

TEST_F(FormRead, HomeMakesOnlyTheCharacterATab) {
    // The scan codes stay Home's; the Tab passes display-only fields over.
    FormSet set;
    set.rec.on_char = leave_on_f10;
    set.s()->STusrEntry = usrEntry_noting_the_key;
    keys_at_entry.clear();
    read(set, 0, 4, "Home F10");
    ASSERT_FALSE(keys_at_entry.empty());
    EXPECT_EQ(keys_at_entry.front(), (std::array<uint8_t, 3>{kScanHome, kKeyTab, kScanHome}));
    EXPECT_EQ(set.forms[0].FMcurFD, 0);
}

TEST_F(FormRead, CallBacksOfOneFieldComeInOrder) {
    FormSet set;
    set.rec.on_char = leave_on_f10;
    read(set, 0, 0, "Tab F10");
    // Seven usrEntry calls of FMdisp, then per field: entry, shown, key, exit, shown again.
    const std::vector<std::string> edits(set.rec.calls.begin() + 7, set.rec.calls.end());
    EXPECT_EQ(edits, (std::vector<std::string>{"E0.0", "E0.0", "C0.0", "X0.0", "E0.0", "E0.1", "E0.1", "C0.1",
                                               "X0.1", "E0.1"}));
}

TEST_F(FormRead, CursorIsShownOrHiddenWhileAFieldIsEdited) {
    struct Case {
        bool hide;
        uint16_t before;
        uint16_t editing;
    };
    for (Case k : {Case{true, 0x0607, 0x2607}, Case{false, 0x2607, 0x0607}}) {
        FormSet set;
        set.rec.on_char = leave_on_f10;
        if (k.hide) set.forms[0].FMflags |= kFmHideCursor;
        dosbios::SetSizeCursor(uint8_t(k.before >> 8), uint8_t(k.before));
        KeyWaits waits(m);
        read(set, 0, 0, "a F10");
        ASSERT_EQ(waits.cursor_shapes.size(), 2u);
        EXPECT_EQ(waits.cursor_shapes[0], k.editing);
        EXPECT_EQ(waits.cursor_at[0], std::make_pair(6, 14));
        EXPECT_EQ(waits.cursor_at[1], std::make_pair(6, 15));
        uint8_t col = 0, row = 0;
        EXPECT_EQ(dosbios::ReadCursorPosition(col, row, 0), k.before) << "the shape comes back";
        v = {};
    }
}

TEST_F(FormRead, RegionScrollsToBringTheCurrentFieldIntoView) {
    struct Case {
        const char* keys;
        int field;
        const char* rows[4];  // what region rows 4-7 show in the field column
        const char* m1;       // the region mask's cells at row 4
    };
    const Case cases[] = {
        {"Down Down Down", 4, {"Line1", "Line2", "Line3", "Line4"}, "m1"},
        {"Down Down Down Down", 5, {"Line2", "Line3", "Line4", "Line5"}, "  "},
        {"PgDn", 6, {"Line3", "Line4", "Line5", "Line6"}, "  "},
        {"PgDn PgUp", 1, {"Line1", "Line2", "Line3", "Line4"}, "m1"},
        {"PgUp", 0, {"Line1", "Line2", "Line3", "Line4"}, "m1"},  // nothing a page up: the first field
        {"PgDn PgDn", 8, {"Line5", "Line6", "Line7", "Line8"}, "  "},
        {"End", 8, {"Line5", "Line6", "Line7", "Line8"}, "  "},
        {"End Home Tab", 1, {"Line1", "Line2", "Line3", "Line4"}, "m1"},
    };
    for (const Case& k : cases) {
        FormSet set;
        set.rec.on_char = leave_on_f10;
        v = {};
        KeyWaits waits(m);
        read(set, 2, 1, std::string(k.keys) + " F10");
        EXPECT_EQ(set.forms[2].FMcurFD, k.field) << k.keys;
        const Screen& last = waits.shots.back();
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(row_of(last, 4 + r, 9, 14), k.rows[r]) << k.keys << ", row " << 4 + r;
        EXPECT_EQ(row_of(last, 4, 6, 8), k.m1) << k.keys;
        EXPECT_EQ(row_of(last, 2, 7, 11), "Head") << k.keys;
        EXPECT_EQ(row_of(last, 2, 17, 20), "Top") << k.keys;
        EXPECT_EQ(attr_of(last, 5, 5), uint8_t(kAttrColour[kAttrWindow])) << "box side kept";
    }
}

}  // namespace
