#pragma once
// The form manager's records: a form set (st) names its forms (fm); a form names its input fields
// (fd) and its constant texts (mk); fv carries a key and a field's text to the program's call-backs.
// The program fills them in its static data; the library writes only the run-time fields. Row and
// column fields are relative until a form's first FMopen and absolute afterwards.

#include <cstddef>
#include <cstdint>

namespace forms {

struct st;
struct fv;

// usrChar, usrEntry and usrExit: (form set, form number, field number, key and buffer record).
using usrCallback = void (*)(st*, int16_t, int16_t, fv*);

// STrflgs: requests of the call-backs and the program.
inline constexpr uint16_t kRqEndField = 0x02;
inline constexpr uint16_t kRqKeyHandled = 0x04;
inline constexpr uint16_t kRqLeaveForm = 0x08;
inline constexpr uint16_t kRqNoClear = 0x80;

struct st {
    int16_t STnbrFM;
    struct fm* STaddrFM;
    usrCallback STusrChar;
    usrCallback STusrEntry;
    usrCallback STusrExit;
    uint16_t STrcMajor;
    uint16_t STrcMinor;
    uint16_t STrflgs;
    uint8_t STmonitorWidth;  // run time
    uint8_t STvMode;         // run time
    uint8_t STcolor;         // run time
    uint16_t STcType;        // run time: cursor start line (high byte) and end line (low byte)
    uint16_t STvBase;        // run time: B800h or B000h
};

// FMflags
inline constexpr uint16_t kFmBox = 0x01;
inline constexpr uint16_t kFmHideCursor = 0x02;

// FMrflgs
inline constexpr uint16_t kFmAbsolute = 0x01;
inline constexpr uint16_t kFmOpen = 0x02;
inline constexpr uint16_t kFmInRead = 0x04;
inline constexpr uint16_t kFmInDisp = 0x08;
inline constexpr uint16_t kFmEditing = 0x10;
inline constexpr uint16_t kFmInDispFD = 0x20;

// Indexes into an attribute set.
inline constexpr int kAttrNormal = 0;
inline constexpr int kAttrEditing = 3;
inline constexpr int kAttrWindow = 6;
inline constexpr int kAttrAlternate = 7;
inline constexpr int kAttrDisplayOnly = 8;

struct fm {
    uint16_t FMflags;
    char FMmAttr[9];
    char FMcAttr[9];
    char FMbox[8];  // upper-left, upper-right, lower-left, lower-right, left, right, top, bottom
    uint8_t FMulr;
    uint8_t FMulc;
    uint8_t FMrows;
    uint8_t FMcols;
    uint8_t FMnbrFD;
    uint8_t FMcurFD;
    struct fd* FMaddrFD;
    struct mk* FMaddrMSK;   // null: no masks
    int16_t FMusr;          // scrolling region's upper row
    int16_t FMlsr;          // scrolling region's lower row; 0: no region
    int16_t FMoffs;         // run time: rows scrolled now
    int16_t FMroffs;        // run time: rows to be scrolled
    uint16_t FMrflgs;       // run time
    char FMrAttr[9];        // run time
    uint16_t FMformSize;    // run time: FMrows * FMcols
    uint8_t* FMscreenSave;  // run time: the cells under the window
};

// FDflags
inline constexpr uint8_t kFdRelative = 0x01;
inline constexpr uint8_t kFdUpper = 0x02;
inline constexpr uint8_t kFdLower = 0x04;
inline constexpr uint8_t kFdHidden = 0x08;
inline constexpr uint8_t kFdAlternate = 0x10;
inline constexpr uint8_t kFdDisplayOnly = 0x20;
inline constexpr uint8_t kFdFixed = 0x40;  // outside the scrolling region

// FDeflgs after the first FMopen
inline constexpr uint8_t kFdEditing = 0x01;

struct fd {
    uint8_t FDflags;
    uint8_t FDeflgs;  // anchor field until the first FMopen, state bits afterwards
    uint8_t FDrow;
    uint8_t FDcol;
    uint8_t FDelen;  // input and display length
    uint8_t FDdlen;  // data length, for the program's call-backs
    char* FDdata;    // the program's data, for its call-backs
};

struct mk {
    const char* MKtext;  // null ends a mask list
    uint8_t MKasc;       // anchor field until the first FMopen; afterwards 1 in the scrolling region
    int16_t MKrow;
    int16_t MKcol;
};

inline constexpr size_t kFvTextSize = 81;

struct [[gnu::packed]] fv {
    char FVentB[kFvTextSize];
    uint8_t FVscan;
    char FVchar;
    char FVcharExt;
    uint8_t FVcol;
};
static_assert(offsetof(fv, FVscan) == 81);
static_assert(offsetof(fv, FVchar) == 82);
static_assert(offsetof(fv, FVcharExt) == 83);
static_assert(offsetof(fv, FVcol) == 84);
static_assert(sizeof(fv) == 85);

// Key codes that steer the form manager: characters, and the scan codes of extended keys.
inline constexpr char kKeyTab = 0x09;
inline constexpr char kKeyEnter = 0x0D;
inline constexpr char kKeyEsc = 0x1B;
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanTab = 0x0F;  // Shift-Tab as an extended key
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;

}  // namespace forms
