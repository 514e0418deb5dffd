#include "forms/fmread.hpp"

#include <initializer_list>

#include "dosbios/readcurs.hpp"
#include "dosbios/readkb.hpp"
#include "dosbios/setposit.hpp"
#include "dosbios/setsizec.hpp"
#include "dosbios/writecha.hpp"
#include "forms/fmdisp.hpp"

namespace forms {

namespace {

constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the cursor's start line

bool extended(const fv& v, uint8_t scan) {
    return v.FVchar == 0 && static_cast<uint8_t>(v.FVcharExt) == scan;
}

int screen_row(const fm& f, const fd& d) {
    return (d.FDflags & kFdFixed) ? d.FDrow : d.FDrow - f.FMoffs;
}

char fold(char c, uint8_t flags) {
    if (flags & kFdUpper) {
        if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    } else if (flags & kFdLower) {
        if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    }
    return c;
}

// Keys that end a field and are left in the fv for FMread to move by.
bool is_navigation_key(const fv& v) {
    if (v.FVchar == kKeyEnter || v.FVchar == kKeyTab) return true;
    for (uint8_t scan : {kScanTab, kScanHome, kScanUp, kScanPgUp, kScanEnd, kScanDown, kScanPgDn})
        if (extended(v, scan)) return true;
    return false;
}

void set_key(fv& v, char ch, uint8_t scan) {
    v.FVscan = scan;
    v.FVchar = ch;
    v.FVcharExt = ch == 0 ? static_cast<char>(scan) : 0;
}

// Runs the key loop of a field; returns when the field ends.
void edit_keys(st* s, int16_t form, int16_t field, fv* v) {
    fm& f = s->STaddrFM[form];
    const fd& d = f.FMaddrFD[field];
    for (;;) {
        if (s->STrflgs & kRqLeaveForm) return;
        dosbios::SetPositionCursor(static_cast<uint8_t>(d.FDcol + v->FVcol),
                                   static_cast<uint8_t>(screen_row(f, d)), 0);
        const uint16_t key = dosbios::ReadKB(v->FVscan);
        v->FVchar = static_cast<char>(key & 0xFF);
        v->FVcharExt = v->FVchar == 0 ? static_cast<char>(v->FVscan) : 0;

        s->STusrChar(s, form, field, v);
        if (s->STrflgs & kRqEndField) {
            // A "handled" set with it belongs to this key too and must not swallow the next one.
            s->STrflgs &= static_cast<uint16_t>(~(kRqEndField | kRqKeyHandled));
            return;
        }
        if (s->STrflgs & kRqKeyHandled) {
            s->STrflgs &= static_cast<uint16_t>(~kRqKeyHandled);
            continue;
        }
        if (is_navigation_key(*v)) return;
        // Left at column 0 ends the field; elsewhere it steps back and goes on by the Right rule,
        // so the cursor stays where it was, and the field ends when that is its last column or
        // beyond.
        const bool left = extended(*v, kScanLeft);
        if (left) {
            if (v->FVcol == 0) return;
            --v->FVcol;
        }
        if (left || extended(*v, kScanRight)) {
            if (v->FVcol + 1 < d.FDelen) {
                ++v->FVcol;
                continue;
            }
            return;
        }
        if (v->FVchar == 0) continue;  // other extended keys

        const char c = fold(v->FVchar, d.FDflags);
        // After Left from FMread the cursor may stand one past the field; FVentB keeps its end byte.
        if (v->FVcol < kFvTextSize - 1) v->FVentB[v->FVcol] = c;
        ++v->FVcol;
        if ((d.FDflags & kFdHidden) == 0) dosbios::WriteChar(c, 0, 1);
        if (v->FVcol >= d.FDelen) {
            v->FVchar = kKeyTab;
            return;
        }
    }
}

bool editable(const fm& f, int i) {
    return (f.FMaddrFD[i].FDflags & kFdDisplayOnly) == 0;
}

// The first editable field from `from` down to field 0 that passes `ok`, or -1.
template <class Pred>
int scan_back(const fm& f, int from, Pred ok) {
    for (int i = from; i >= 0; --i)
        if (editable(f, i) && ok(f.FMaddrFD[i])) return i;
    return -1;
}

// The first editable field from `from` up to the last that passes `ok`, or -1.
template <class Pred>
int scan_forward(const fm& f, int from, Pred ok) {
    for (int i = from; i < f.FMnbrFD; ++i)
        if (editable(f, i) && ok(f.FMaddrFD[i])) return i;
    return -1;
}

// Only the character becomes a Tab, so that display-only fields are passed forwards; the scan
// codes stay those of the key that came.
void go_home(fm& f, fv& v) {
    f.FMcurFD = 0;
    v.FVcol = 0;
    v.FVchar = kKeyTab;
}

void go_end(fm& f, fv& v) {
    f.FMcurFD = static_cast<uint8_t>(f.FMnbrFD - 1);
    v.FVcol = 0;
    set_key(v, 0, kScanTab);  // Shift-Tab: display-only fields are passed backwards
}

// Moves FMcurFD by the key that ended the last field.
void move(fm& f, fv& v) {
    const int cur = f.FMcurFD;
    const int last = f.FMnbrFD - 1;
    const int row = f.FMaddrFD[cur].FDrow;
    auto any = [](const fd&) { return true; };
    auto go = [&](int i) {
        f.FMcurFD = static_cast<uint8_t>(i);
        v.FVcol = 0;
    };

    if (v.FVchar == kKeyTab || v.FVchar == kKeyEnter) {
        go(cur == last ? 0 : cur + 1);
    } else if (extended(v, kScanTab)) {
        go(cur == 0 ? last : cur - 1);
    } else if (extended(v, kScanHome)) {
        go_home(f, v);
    } else if (extended(v, kScanEnd)) {
        go_end(f, v);
    } else if (extended(v, kScanUp)) {
        if (int i = scan_back(f, cur, [&](const fd& d) { return d.FDrow != row; }); i >= 0) go(i);
    } else if (extended(v, kScanDown)) {
        if (int i = scan_forward(f, cur, [&](const fd& d) { return d.FDrow != row; }); i >= 0) go(i);
    } else if (extended(v, kScanPgUp)) {
        if (f.FMlsr == 0) {
            go_home(f, v);
        } else {
            const int limit = row - f.FMlsr + f.FMusr - 1;
            int i = scan_back(f, cur, [&](const fd& d) { return d.FDrow < limit; });
            if (i < 0) i = scan_forward(f, 0, any);
            if (i >= 0) go(i);
        }
    } else if (extended(v, kScanPgDn)) {
        if (f.FMlsr == 0) {
            go_end(f, v);
        } else {
            const int limit = row + f.FMlsr - f.FMusr + 1;
            int i = scan_forward(f, cur, [&](const fd& d) { return d.FDrow > limit; });
            if (i < 0) i = scan_back(f, last, any);
            if (i >= 0) go(i);
        }
    } else if (extended(v, kScanLeft)) {
        if (int i = scan_back(f, cur, any); i >= 0) {
            f.FMcurFD = static_cast<uint8_t>(i);
            v.FVcol = f.FMaddrFD[i].FDelen;
        }
    } else if (extended(v, kScanRight)) {
        if (int i = scan_forward(f, cur, any); i >= 0) go(i);
    }
    // Any other key (a field ended by a call-back): the same field is edited again.
}

// Scrolls the region, on the next FMdispFD, so that the current field comes into view.
void bring_into_view(fm& f) {
    const fd& p = f.FMaddrFD[f.FMcurFD];
    if (p.FDflags & kFdFixed) return;
    const int r = p.FDrow - f.FMoffs;
    if (r < f.FMusr) {
        f.FMroffs = static_cast<int16_t>(p.FDrow - f.FMusr);
    } else if (r > f.FMlsr) {
        f.FMroffs = static_cast<int16_t>(p.FDrow - f.FMlsr);
    }
}

}  // namespace

void FMreadFD(st* s, int16_t form, int16_t field, fv* v) {
    fm& f = s->STaddrFM[form];
    fd& d = f.FMaddrFD[field];

    uint8_t col = 0, row = 0;
    const uint16_t shape = dosbios::ReadCursorPosition(col, row, 0);
    const auto start = static_cast<uint8_t>(shape >> 8);
    const auto end = static_cast<uint8_t>(shape);
    dosbios::SetSizeCursor(
        (f.FMflags & kFmHideCursor) ? uint8_t(start | kCursorHidden) : uint8_t(start & ~kCursorHidden), end);

    f.FMrflgs |= kFmEditing;
    s->STusrEntry(s, form, field, v);
    d.FDeflgs |= kFdEditing;
    FMdispFD(s, form, field, v);

    edit_keys(s, form, field, v);

    s->STusrExit(s, form, field, v);
    d.FDeflgs &= static_cast<uint8_t>(~kFdEditing);
    FMdispFD(s, form, field, v);
    f.FMrflgs &= static_cast<uint16_t>(~kFmEditing);
    if ((s->STrflgs & kRqLeaveForm) && (f.FMrflgs & kFmInRead) == 0)
        s->STrflgs &= static_cast<uint16_t>(~kRqLeaveForm);
    dosbios::SetSizeCursor(start, end);
}

void FMread(st* s, int16_t form, fv* v) {
    fm& f = s->STaddrFM[form];
    f.FMrflgs |= kFmInRead;
    v->FVchar = kKeyTab;
    v->FVcharExt = 0;
    for (;;) {
        bring_into_view(f);
        if (editable(f, f.FMcurFD)) {
            FMreadFD(s, form, f.FMcurFD, v);
            if (s->STrflgs & kRqLeaveForm) {
                s->STrflgs &= static_cast<uint16_t>(~kRqLeaveForm);
                f.FMrflgs &= static_cast<uint16_t>(~kFmInRead);
                return;
            }
        }
        move(f, *v);
    }
}

}  // namespace forms
