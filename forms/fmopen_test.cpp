// Starting a form set, opening, showing and closing forms: what reaches the screen.

#include "forms/fmopen.hpp"

#include <gtest/gtest.h>

#include "dosbios/readcurs.hpp"
#include "dosbios/setsizec.hpp"
#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/form_fixture.hpp"
#include "forms/test_support.hpp"

namespace {

using namespace formtest;

// Gives each test a fresh machine and form set. The member order matters: m refers into tm_, and s
// comes from fs.
class FormOpen : public ::testing::Test {
  protected:
    pcsim::testing::TestMachine tm_;
    pcsim::Machine& m = tm_.m();
    FormSet fs;
    st* s = fs.s();
    fv v = {};
};

TEST_F(FormOpen, EntryFindsTheVideoStateOfAColourVga) {
    dosbios::SetSizeCursor(0x06, 0x07);
    FMentry(s);
    EXPECT_EQ(s->STvMode, 3);
    EXPECT_EQ(s->STmonitorWidth, 80);
    EXPECT_EQ(s->STcolor, 1);
    EXPECT_EQ(s->STvBase, 0xB800);
    // The start line is in the high byte and the end line in the low byte, the layout FMexit
    // splits again to restore the shape.
    EXPECT_EQ(s->STcType, 0x0607);
}

// Uses no fixture because each case needs a machine built from its own profile.
TEST(FormEntry, DisplayKindAndVideoSegmentFollowTheAdapter) {
    struct Case {
        const char* adapter;
        const char* monitor;
        uint8_t colour;
        uint16_t segment;
    };
    const Case cases[] = {
        {"vga", "color", 1, 0xB800},  // display code 08h
        {"vga", "mono", 0, 0xB000},   // display code 07h
        {"ega", "color", 1, 0xB800},  // no display codes: the CRT port 3D4h says colour
        {"cga", "color", 1, 0xB800}, {"mda", "mono", 0, 0xB000},
    };
    for (const Case& k : cases) {
        std::string profile = pcsim::testing::virtual_profile("adapter = \"vga\"",
                                                              std::string("adapter = \"") + k.adapter + "\"");
        const std::string from = "monitor = \"color\"";
        // The profile must contain this exact monitor text: if find returned npos, replace would
        // throw std::out_of_range.
        profile.replace(profile.find(from), from.size(), std::string("monitor = \"") + k.monitor + "\"");
        pcsim::testing::TestMachine tm(profile);
        FormSet fs;
        FMentry(fs.s());
        EXPECT_EQ(fs.s()->STcolor, k.colour) << k.adapter << " " << k.monitor;
        EXPECT_EQ(fs.s()->STvBase, k.segment) << k.adapter << " " << k.monitor;
        EXPECT_EQ(fs.s()->STmonitorWidth, 80) << k.adapter << " " << k.monitor;
    }
}

// The whole word is compared with 0, so a bit that has nothing to do with clearing, such as
// kRqEndField, also keeps the screen.
TEST_F(FormOpen, OnlyAZeroRequestWordClearsTheScreenAtEntryAndExit) {
    struct Case {
        uint16_t rflgs;
        bool clears;
    };
    for (Case k :
         {Case{0x0000, true}, Case{kRqNoClear, false}, Case{kRqEndField, false}, Case{0x8000, false}}) {
        FormSet fresh;
        fresh.s()->STrflgs = k.rflgs;
        fill_pattern(m);
        const Screen before = screen(m);
        FMentry(fresh.s());
        EXPECT_EQ(screen(m) != before, k.clears) << "entry, STrflgs " << k.rflgs;
        if (k.clears) {
            // The last cell of the screen stands for the whole: a clear that reached it left a
            // blank in attribute 07h.
            EXPECT_EQ(cell(m, 24, 79), (Cell{' ', 0x07}));
        }

        // The pattern is laid again because entry may have cleared it. No form was opened, so a
        // difference after FMexit comes from its own clear.
        fill_pattern(m);
        FMexit(fresh.s());
        EXPECT_EQ(screen(m) != before, k.clears) << "exit, STrflgs " << k.rflgs;
    }
}

TEST_F(FormOpen, ExitPutsTheCursorShapeBack) {
    dosbios::SetSizeCursor(0x0B, 0x0C);
    FMentry(s);
    // Changes the shape between entry and exit, so that the final check can pass only if FMexit
    // restores the saved one.
    dosbios::SetSizeCursor(0x20, 0x07);
    FMexit(s);
    uint8_t col = 0, row = 0;
    EXPECT_EQ(dosbios::ReadCursorPosition(col, row, 0), 0x0B0C);
}

// The corners checked below span rows 4 to 15 and columns 10 to 59, a window of 12 rows by 50
// columns with its edges included.
TEST_F(FormOpen, OpenDrawsWindowBoxAndMasksAtAbsolutePositions) {
    FMentry(s);
    ASSERT_EQ(FMopen(s, 0), 0);
    const uint8_t window = kAttrColour[kAttrWindow];
    // Box: corners, sides, top and bottom, in the window attribute.
    EXPECT_EQ(cell(m, 4, 10), (Cell{0xDA, window}));
    EXPECT_EQ(cell(m, 4, 59), (Cell{0xBF, window}));
    EXPECT_EQ(cell(m, 15, 10), (Cell{0xC0, window}));
    EXPECT_EQ(cell(m, 15, 59), (Cell{0xD9, window}));
    for (int c = 11; c <= 58; ++c) {
        ASSERT_EQ(cell(m, 4, c).ch, 0xC4) << c;
        ASSERT_EQ(cell(m, 15, c).ch, 0xC4) << c;
    }
    for (int r = 5; r <= 14; ++r) {
        ASSERT_EQ(cell(m, r, 10).ch, 0xB3) << r;
        ASSERT_EQ(cell(m, r, 59).ch, 0xB3) << r;
    }
    // Masks at their anchors' positions plus their offsets.
    EXPECT_EQ(row_text(m, 5, 14, 28), "Keyboard speed");
    // The end column of row_text is exclusive: five characters from column 18 end at 23.
    EXPECT_EQ(row_text(m, 11, 18, 23), "Code:");
    EXPECT_EQ(row_text(m, 14, 34, 41), "F1=Help");
    EXPECT_EQ(cell(m, 11, 18).attr, window);
    // The rest of the window is blank in the window attribute; outside it nothing changed.
    EXPECT_EQ(cell(m, 8, 30), (Cell{' ', window}));
    // The row just above the window keeps its old attribute.
    EXPECT_EQ(cell(m, 3, 10).attr, 0x07);

    const fd* f = fs.main_fields;
    // The caller's own records now hold screen positions, as FMopen converts them in place.
    EXPECT_EQ(f[0].FDrow, 6);
    EXPECT_EQ(f[0].FDcol, 14);
    EXPECT_EQ(f[4].FDrow, 11);  // anchored to field 3
    EXPECT_EQ(f[4].FDcol, 24);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(f[i].FDflags & kFdFixed) << "no region: field " << i << " is fixed";
}

TEST_F(FormOpen, DispShowsEachFieldInTheAttributeOfItsKind) {
    FMentry(s);
    FMopen(s, 0);
    // Texts are set before FMdisp because it fetches them through the entry call-back while
    // drawing.
    fs.rec.values[{0, 3}] = "AB";
    fs.rec.values[{0, 5}] = "secret";
    fs.rec.values[{0, 6}] = "42";
    FMdisp(s, 0, &v);
    EXPECT_EQ(row_text(m, 6, 14, 22), " Normal ");
    EXPECT_EQ(cell(m, 6, 14).attr, kAttrColour[0]);
    EXPECT_EQ(row_text(m, 9, 14, 19), "Rate:");
    EXPECT_EQ(cell(m, 9, 14).attr, kAttrColour[kAttrDisplayOnly]);
    EXPECT_EQ(cell(m, 13, 30), (Cell{'4', uint8_t(kAttrColour[kAttrAlternate])}));
    // The unused cells of a field show the zero bytes of its text.
    EXPECT_EQ(cell(m, 11, 16), (Cell{0, uint8_t(kAttrColour[0])}));
    // A hidden field is never shown.
    EXPECT_EQ(row_text(m, 13, 14, 20), std::string(6, ' '));
}

TEST_F(FormOpen, ProgramAttributeBitsSelectTheAttribute) {
    FMentry(s);
    FMopen(s, 0);
    // Written out again rather than shared with the code under test. Values 2 and 6 give the same
    // attribute, as do 3 and 7.
    const int expected[8] = {0, 3, 2, 5, 1, 4, 2, 5};
    for (uint8_t e = 0; e < 8; ++e) {
        // Set after FMopen, which resets FDeflgs to 0 in each field.
        fs.main_fields[0].FDeflgs = e;
        FMdispFD(s, 0, 0, &v);
        EXPECT_EQ(cell(m, 6, 15).attr, uint8_t(kAttrColour[expected[e]])) << "FDeflgs " << int(e);
    }
}

TEST_F(FormOpen, MonochromeDisplaysTakeTheMonochromeSet) {
    FMentry(s);
    // Overrides what FMentry found, and must come before FMopen, which copies the chosen set into
    // FMrAttr. STvBase is left alone, so the cells are still saved from colour memory.
    s->STcolor = 0;
    FMopen(s, 0);
    EXPECT_EQ(cell(m, 4, 10).attr, kAttrMono[kAttrWindow]);
    EXPECT_EQ(std::memcmp(fs.forms[0].FMrAttr, kAttrMono, 9), 0);
}

TEST_F(FormOpen, OpeningTwiceChangesNothingAndClosingAClosedFormDoesNothing) {
    FMentry(s);
    fill_pattern(m);
    const Screen original = screen(m);
    // Closing a form that was never opened must not copy from its save buffer.
    FMclose(s, 0);
    EXPECT_EQ(screen(m), original);

    ASSERT_EQ(FMopen(s, 0), 0);
    FMdisp(s, 0, &v);
    const Screen shown = screen(m);
    // Keeps the save pointer: a second opening that saved again would store the form's own picture
    // in place of the screen beneath it.
    const fm copy = fs.forms[0];
    EXPECT_EQ(FMopen(s, 0), 0);
    EXPECT_EQ(screen(m), shown);
    EXPECT_EQ(fs.forms[0].FMscreenSave, copy.FMscreenSave);
    EXPECT_EQ(fs.main_fields[0].FDrow, 6);

    FMclose(s, 0);
    EXPECT_EQ(screen(m), original);
    FMclose(s, 0);
    EXPECT_EQ(screen(m), original);
}

// The window has 130 * 255 = 33150 cells, and two bytes for each make 66300, more than the 65536
// that a 16-bit segment spans.
TEST_F(FormOpen, AFormWhoseSaveExceedsANearHeapBlockDoesNotOpen) {
    FMentry(s);
    fill_pattern(m);
    const Screen original = screen(m);
    fd field = {0x00, 0, 1, 1, 4, 4, nullptr};
    // The entry with a null text ends the mask list.
    mk masks[] = {{"Title", 0, 0, 2}, {nullptr, 0, 0, 0}};
    fs.forms[1] = make_form(kFmBox, 0, 0, 130, 255, 1, &field, masks);  // 2 x 33150 bytes to save
    EXPECT_EQ(FMopen(s, 1), 1);
    EXPECT_EQ(fs.forms[1].FMscreenSave, nullptr);
    EXPECT_EQ(fs.forms[1].FMrflgs, 0) << "neither open nor made absolute";
    // Field and mask keep their relative positions because the allocation comes before any
    // conversion.
    EXPECT_EQ(field.FDrow, 1);
    EXPECT_EQ(masks[0].MKcol, 2);
    EXPECT_EQ(screen(m), original) << "nothing drawn";
    FMclose(s, 1);
    EXPECT_EQ(screen(m), original);
}

// FMclose drops the open flag but keeps kFmAbsolute. Without that, the second round would add the
// window or anchor position again.
TEST_F(FormOpen, ReopeningKeepsTheAbsolutePositions) {
    FMentry(s);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(FMopen(s, 0), 0);
        EXPECT_EQ(fs.main_fields[4].FDrow, 11) << round;
        EXPECT_EQ(fs.main_fields[4].FDcol, 24) << round;
        EXPECT_EQ(row_text(m, 5, 14, 28), "Keyboard speed") << round;
        FMclose(s, 0);
    }
}

TEST_F(FormOpen, NestedFormsRestoreInReverseOrder) {
    // Keeps FMentry and FMexit from clearing, so the last comparison sees what the closes restored
    // and not a blank screen.
    s->STrflgs = kRqNoClear;
    FMentry(s);
    fill_pattern(m);
    const Screen original = screen(m);
    FMopen(s, 0);
    FMdisp(s, 0, &v);
    const Screen with_main = screen(m);
    // This form saves cells that include the main form's picture, which is why closing it must
    // bring back with_main exactly.
    FMopen(s, 1);
    EXPECT_EQ(row_text(m, 10, 24, 29), "Sure?");
    FMclose(s, 1);
    EXPECT_EQ(screen(m), with_main);
    FMclose(s, 0);
    EXPECT_EQ(screen(m), original);

    // FMexit closes forms still open, the last form first, so the screen comes back whole.
    FMopen(s, 0);
    FMopen(s, 1);
    // Closing form 0 first would let form 1's save put part of the main form back on the screen.
    FMexit(s);
    EXPECT_EQ(screen(m), original);
}

TEST_F(FormOpen, RegionMasksAndFieldsAreMarkedByTheirRows) {
    FMentry(s);
    ASSERT_EQ(FMopen(s, 2), 0);
    const fm& f = fs.forms[2];
    EXPECT_EQ(f.FMusr, 4);
    EXPECT_EQ(f.FMlsr, 7);
    EXPECT_TRUE(fs.scroll_fields[0].FDflags & kFdFixed);
    // Fields further down than row 7 count as region fields too, since the flag depends on the
    // region's top row alone.
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(fs.scroll_fields[i].FDflags & kFdFixed) << i;
    // Before opening, MKasc named an anchor field; now it is 1 for a mask in the region and 0 for
    // one outside.
    EXPECT_EQ(fs.scroll_masks[0].MKasc, 1);
    EXPECT_EQ(fs.scroll_masks[1].MKasc, 0);
    EXPECT_EQ(fs.scroll_masks[2].MKasc, 1);
    // "Top" comes after a region mask and lies above the region: still drawn at its own row.
    EXPECT_EQ(row_text(m, 2, 17, 20), "Top");
    EXPECT_EQ(row_text(m, 4, 6, 8), "m1");
    EXPECT_EQ(row_text(m, 7, 6, 8), "m4");

    FMdisp(s, 2, &v);
    EXPECT_EQ(row_text(m, 2, 7, 11), "Head");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(row_text(m, 3 + i, 9, 14), "Line" + std::to_string(i));
    // Region fields below the region are not shown until it scrolls.
    for (int r = 8; r <= 11; ++r) EXPECT_EQ(row_text(m, r, 9, 14), "     ") << r;
}

TEST_F(FormOpen, PendingScrollIsAppliedByTheNextFieldShown) {
    FMentry(s);
    FMopen(s, 2);
    FMdisp(s, 2, &v);
    fm& f = fs.forms[2];

    f.FMroffs = 2;  // bring Line5 and Line6 into view
    // Rows 6 and 7 come into view. The scroll step redraws the field for row 6, while field 6 is
    // drawn by this call itself, at row 9 - 2 = 7.
    FMdispFD(s, 2, 6, &v);
    EXPECT_EQ(f.FMoffs, 2);
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(row_text(m, 1 + i, 9, 14), "Line" + std::to_string(i)) << i;
    // Its unscrolled row is 7, so an offset of 2 puts it at row 5.
    EXPECT_EQ(row_text(m, 5, 6, 8), "m4");  // the region mask moved with its rows
    EXPECT_EQ(row_text(m, 2, 17, 20), "Top");
    EXPECT_EQ(row_text(m, 2, 7, 11), "Head");
    for (int r = 4; r <= 7; ++r) {
        // The sides survive because the scroll covers the columns between them, 6 to 43.
        EXPECT_EQ(cell(m, r, 5).ch, 0xB3) << "box side, row " << r;
        EXPECT_EQ(cell(m, r, 44).ch, 0xB3) << "box side, row " << r;
    }

    f.FMroffs = 0;  // and back
    // The difference is now -2, so rows 4 and 5 are exposed: field 1 is drawn by this call, and
    // its neighbour and the mask at row 4 by the scroll step.
    FMdispFD(s, 2, 1, &v);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(row_text(m, 3 + i, 9, 14), "Line" + std::to_string(i)) << i;
    EXPECT_EQ(row_text(m, 4, 6, 8), "m1");
    EXPECT_EQ(row_text(m, 7, 6, 8), "m4");
}

// Needs no FMentry, as FMdispstr uses neither the form set nor STvBase. The length of 3 cuts the
// longer text, so columns 10 to 12 change and column 13 must not.
TEST_F(FormOpen, DispstrWritesExactlyLengthCharacters) {
    fill_pattern(m);
    const Cell after = cell(m, 3, 13);
    FMdispstr("ABCDEF", 3, 3, 10, 0x2E);
    EXPECT_EQ(row_text(m, 3, 10, 13), "ABC");
    EXPECT_EQ(cell(m, 3, 12).attr, 0x2E);
    EXPECT_EQ(cell(m, 3, 13), after);
}

}  // namespace
