/*
 * Draws fields and masks through BIOS calls, taking each field's text from the usrEntry call-back.
 * Scrolling is deferred: a caller sets FMroffs, and the next FMdispFD moves the region and brings
 * FMoffs level with it. Fields and masks keep unscrolled rows, so FMoffs is subtracted whenever
 * one in the region is drawn. The fv is shared scratch space that each shown field overwrites.
 */
#include "forms/fmdisp.hpp"

#include <cstring>

#include "dosbios/scrolldo.hpp"
#include "dosbios/scrollup.hpp"
#include "dosbios/setposit.hpp"
#include "dosbios/writeatt.hpp"

namespace forms {

namespace {

bool in_region(const fd& d) {
    return (d.FDflags & kFdFixed) == 0;
}

uint8_t field_attribute(const fm& f, const fd& d) {
    // The alternate flag wins over display-only, and both win over the editing state.
    if (d.FDflags & kFdAlternate) return static_cast<uint8_t>(f.FMrAttr[kAttrAlternate]);
    if (d.FDflags & kFdDisplayOnly) return static_cast<uint8_t>(f.FMrAttr[kAttrDisplayOnly]);
    // FDeflgs & 7 -> attribute index: bit 0 is "being edited", bits 1-2 are the program's choice.
    static constexpr int kByState[8] = {0, 3, 2, 5, 1, 4, 2, 5};
    return static_cast<uint8_t>(f.FMrAttr[kByState[d.FDeflgs & 7]]);
}

// Scrolls the region by the rows still pending and redraws what came into view.
void apply_pending_scroll(st* s, int16_t form, int16_t field, fv* v) {
    fm& f = s->STaddrFM[form];
    const int d = f.FMroffs - f.FMoffs;
    if (d == 0) return;
    // Must be set before the redraw below: FMdispFD calls back into this function, and the zero
    // difference is what ends the recursion.
    f.FMoffs = f.FMroffs;

    const auto attr = static_cast<uint8_t>(f.FMrAttr[kAttrWindow]);
    // The window's outermost columns stay out of the scroll, so the sides of the box do not move.
    const auto left = static_cast<uint8_t>(f.FMulc + 1);
    const auto right = static_cast<uint8_t>(f.FMulc + f.FMcols - 2);
    const auto top = static_cast<uint8_t>(f.FMusr);
    const auto bottom = static_cast<uint8_t>(f.FMlsr);
    int first = 0, last = 0;  // screen rows that came into view
    if (d > 0) {
        dosbios::ScrollUp(static_cast<uint8_t>(d), attr, left, top, right, bottom);
        // With a region of rows 4 to 7, d = 2 exposes rows 6 to 7, and d = -2 exposes rows 4 to 5.
        first = f.FMlsr - d + 1;
        last = f.FMlsr;
    } else {
        dosbios::ScrollDown(static_cast<uint8_t>(-d), attr, left, top, right, bottom);
        first = f.FMusr;
        last = f.FMusr - d - 1;
    }
    for (int i = 0; i < f.FMnbrFD; ++i) {
        const fd& other = f.FMaddrFD[i];
        const int row = other.FDrow - f.FMoffs;
        // The field being shown is skipped because the calling FMdispFD draws it afterwards.
        if (i != field && in_region(other) && row >= first && row <= last)
            FMdispFD(s, form, static_cast<int16_t>(i), v);
    }
    for (const mk* m = f.FMaddrMSK; m != nullptr && m->MKtext != nullptr; ++m) {
        const int row = m->MKrow - f.FMoffs;
        if (m->MKasc == 1 && row >= first && row <= last) show_mask(f, *m);
    }
}

}  // namespace

void FMdisp(st* s, int16_t form, fv* v) {
    fm& f = s->STaddrFM[form];
    f.FMrflgs |= kFmInDisp;
    for (int i = 0; i < f.FMnbrFD; ++i) FMdispFD(s, form, static_cast<int16_t>(i), v);
    f.FMrflgs &= static_cast<uint16_t>(~kFmInDisp);
}

void FMdispFD(st* s, int16_t form, int16_t field, fv* v) {
    // Comes first because redrawing other fields reuses v; the text of this field is filled in
    // afterwards.
    apply_pending_scroll(s, form, field, v);

    fm& f = s->STaddrFM[form];
    const fd& d = f.FMaddrFD[field];
    f.FMrflgs |= kFmInDispFD;
    // Clears the previous field's text, so cells the call-back leaves unfilled show zero bytes.
    // The end byte is not touched.
    std::memset(v->FVentB, 0, kFvTextSize - 1);
    s->STusrEntry(s, form, field, v);

    // Chosen after the call-back, so a change it makes to the field's flags takes effect at once.
    const uint8_t attr = field_attribute(f, d);
    if ((d.FDflags & kFdHidden) == 0) {
        const int row = in_region(d) ? d.FDrow - f.FMoffs : d.FDrow;
        if (!in_region(d) || (row >= f.FMusr && row <= f.FMlsr)) {
            // FVentB holds 80 characters and its end byte; a longer field shows no more.
            const int length = d.FDelen < kFvTextSize - 1 ? d.FDelen : int(kFvTextSize - 1);
            FMdispstr(v->FVentB, static_cast<int16_t>(length), static_cast<int16_t>(row), d.FDcol, attr);
        }
    }
    f.FMrflgs &= static_cast<uint16_t>(~kFmInDispFD);
}

void FMdispstr(const char* text, int16_t length, int16_t row, int16_t column, uint8_t attribute) {
    for (int i = 0; i < length; ++i) {
        dosbios::SetPositionCursor(static_cast<uint8_t>(column + i), static_cast<uint8_t>(row), 0);
        dosbios::WriteAttrChar(text[i], attribute, 0, 1);
    }
}

void show_mask(const fm& f, const mk& m) {
    int row = m.MKrow;
    if (m.MKasc == 1) {
        row -= f.FMoffs;
        if (row < f.FMusr || row > f.FMlsr) return;
    }
    FMdispstr(m.MKtext, static_cast<int16_t>(std::strlen(m.MKtext)), static_cast<int16_t>(row), m.MKcol,
              static_cast<uint8_t>(f.FMrAttr[kAttrWindow]));
}

}  // namespace forms
