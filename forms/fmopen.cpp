/*
 * Opens a form as a window over the current screen and closes it by putting the covered cells
 * back. FMopen saves those cells, picks the colour or monochrome attributes, then draws the blank
 * window, the box and the masks; field contents are left to FMdisp. The first opening also
 * rewrites relative positions in the caller's records as screen positions, once for the life of
 * the form set. Overlapping forms must be closed in reverse order, as each save holds what lay
 * beneath.
 */
#include "forms/fmopen.hpp"

#include <cstring>

#include "dosbios/scrollup.hpp"
#include "dosbios/setposit.hpp"
#include "dosbios/writeatt.hpp"
#include "forms/fmdisp.hpp"
#include "forms/near_heap.hpp"
#include "platform/machine/program_io.hpp"

namespace forms {

namespace {

// Box characters in FMbox order.
enum BoxChar { kUpperLeft, kUpperRight, kLowerLeft, kLowerRight, kLeft, kRight, kTop, kBottom };

// Copies the window's cells between video memory and the save buffer, row by row.
void copy_cells(const st& s, const fm& f, bool to_screen) {
    const unsigned width = s.STmonitorWidth;
    const unsigned row_bytes = 2u * f.FMcols;
    uint8_t* save = f.FMscreenSave;
    for (unsigned r = 0; r < f.FMrows; ++r) {
        // A cell takes two bytes, character and attribute: row 4, column 10 on an 80-column screen
        // is at (4 * 80 + 10) * 2 = 660.
        const auto off = static_cast<uint16_t>(((f.FMulr + r) * width + f.FMulc) * 2u);
        const pcsim::FarPtr at{s.STvBase, off};
        for (unsigned i = 0; i < row_bytes; ++i) {
            const pcsim::FarPtr cell = at + static_cast<uint16_t>(i);
            if (to_screen) {
                pcsim::pokeb(cell, save[i]);
            } else {
                save[i] = pcsim::peekb(cell);
            }
        }
        save += row_bytes;
    }
}

void put_box_char(char c, uint8_t attr, int col, int row) {
    dosbios::SetPositionCursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row), 0);
    dosbios::WriteAttrChar(c, attr, 0, 1);
}

void draw_box(const fm& f, uint8_t attr) {
    const int top = f.FMulr, bottom = f.FMulr + f.FMrows - 1;
    const int left = f.FMulc, right = f.FMulc + f.FMcols - 1;
    for (int c = left + 1; c <= right - 1; ++c) {
        put_box_char(f.FMbox[kTop], attr, c, top);
        put_box_char(f.FMbox[kBottom], attr, c, bottom);
    }
    for (int r = top + 1; r <= bottom - 1; ++r) {
        put_box_char(f.FMbox[kLeft], attr, left, r);
        put_box_char(f.FMbox[kRight], attr, right, r);
    }
    put_box_char(f.FMbox[kUpperLeft], attr, left, top);
    put_box_char(f.FMbox[kUpperRight], attr, right, top);
    put_box_char(f.FMbox[kLowerLeft], attr, left, bottom);
    put_box_char(f.FMbox[kLowerRight], attr, right, bottom);
}

// Turns the relative positions of fields, region and masks into screen positions (first opening).
void make_fields_absolute(fm& f) {
    // FMlsr of 0 means no scrolling region. The region is moved before the loop, which compares
    // its top with screen rows.
    if (f.FMlsr != 0) {
        f.FMusr = static_cast<int16_t>(f.FMusr + f.FMulr);
        f.FMlsr = static_cast<int16_t>(f.FMlsr + f.FMulr);
    }
    for (unsigned i = 0; i < f.FMnbrFD; ++i) {
        fd& d = f.FMaddrFD[i];
        if (d.FDflags & kFdRelative) {
            // Until the first opening is done, FDeflgs holds the index of the anchor field. The
            // anchor must stand earlier in the array so that its own position is already absolute.
            const fd& anchor = f.FMaddrFD[d.FDeflgs];
            d.FDrow = static_cast<uint8_t>(d.FDrow + anchor.FDrow);
            d.FDcol = static_cast<uint8_t>(d.FDcol + anchor.FDcol);
        } else {
            d.FDrow = static_cast<uint8_t>(d.FDrow + f.FMulr);
            d.FDcol = static_cast<uint8_t>(d.FDcol + f.FMulc);
        }
        // A field below the region is not marked fixed, since scrolling can bring it into view.
        if (f.FMlsr == 0 || d.FDrow < f.FMusr) d.FDflags |= kFdFixed;
    }
}

void make_mask_absolute(const fm& f, mk& m) {
    if (f.FMnbrFD == 0) {
        m.MKrow = static_cast<int16_t>(m.MKrow + f.FMulr);
        m.MKcol = static_cast<int16_t>(m.MKcol + f.FMulc);
    } else {
        const fd& anchor = f.FMaddrFD[m.MKasc];
        m.MKrow = static_cast<int16_t>(m.MKrow + anchor.FDrow);
        m.MKcol = static_cast<int16_t>(m.MKcol + anchor.FDcol);
    }
    // MKasc changes meaning here, from anchor index to region flag, so this conversion cannot be
    // repeated.
    m.MKasc = (f.FMusr <= m.MKrow && m.MKrow <= f.FMlsr) ? 1 : 0;
}

}  // namespace

int16_t FMopen(st* s, int16_t form) {
    fm& f = s->STaddrFM[form];
    if (f.FMrflgs & kFmOpen) return 0;

    f.FMformSize = static_cast<uint16_t>(f.FMrows * f.FMcols);
    f.FMscreenSave = near_alloc<uint8_t>(2u * f.FMformSize);
    // Leaves before anything is drawn or made absolute, so a failed opening can be tried again.
    if (f.FMscreenSave == nullptr) return 1;
    copy_cells(*s, f, false);

    std::memcpy(f.FMrAttr, s->STcolor == 1 ? f.FMcAttr : f.FMmAttr, sizeof f.FMrAttr);

    const bool first = (f.FMrflgs & kFmAbsolute) == 0;
    if (first) make_fields_absolute(f);
    // Must follow the anchor lookup; from here on FDeflgs holds the editing and attribute bits.
    for (unsigned i = 0; i < f.FMnbrFD; ++i) f.FMaddrFD[i].FDeflgs = 0;

    const auto attr = static_cast<uint8_t>(f.FMrAttr[kAttrWindow]);
    // A count of 0 makes the BIOS blank the whole window.
    dosbios::ScrollUp(0, attr, f.FMulc, f.FMulr, static_cast<uint8_t>(f.FMulc + f.FMcols - 1),
                      static_cast<uint8_t>(f.FMulr + f.FMrows - 1));
    if (f.FMflags & kFmBox) draw_box(f, attr);

    for (mk* m = f.FMaddrMSK; m != nullptr && m->MKtext != nullptr; ++m) {
        // Has to precede show_mask, which reads MKasc as the region flag.
        if (first) make_mask_absolute(f, *m);
        show_mask(f, *m);
    }

    f.FMrflgs |= kFmAbsolute | kFmOpen;
    return 0;
}

void FMclose(st* s, int16_t form) {
    fm& f = s->STaddrFM[form];
    if ((f.FMrflgs & kFmOpen) == 0) return;
    copy_cells(*s, f, true);
    near_free(f.FMscreenSave);
    f.FMscreenSave = nullptr;
    f.FMrflgs &= static_cast<uint16_t>(~kFmOpen);
}

}  // namespace forms
