#include "forms/fmentry.hpp"

#include "dosbios/clearscr.hpp"
#include "dosbios/readcurs.hpp"
#include "dosbios/readvgad.hpp"
#include "dosbios/readvide.hpp"
#include "dosbios/s40.hpp"
#include "dosbios/setsizec.hpp"
#include "forms/fmopen.hpp"

namespace forms {

namespace {

constexpr uint16_t kColourCrtc = 0x3D4;

bool is_colour_display(uint8_t code) {
    return code == 0x02 || code == 0x04 || code == 0x06 || code == 0x08 || code == 0x0C;
}

}  // namespace

void FMentry(st* s) {
    if (s->STrflgs == 0) dosbios::ClearScreen();

    uint8_t page = 0;
    s->STvMode = static_cast<uint8_t>(dosbios::ReadVideoMode(page));
    uint8_t col = 0, row = 0;
    s->STcType = dosbios::ReadCursorPosition(col, row, 0);
    const dosbios::s40 bda = dosbios::ReadS40();
    s->STmonitorWidth = static_cast<uint8_t>(bda.S40crtCols);

    s->STcolor = 0;
    uint8_t active = 0, alternate = 0;
    if ((dosbios::ReadVGAdisplayCC(active, alternate) & 0xFF) == 0x1A) {
        s->STcolor = is_colour_display(active) ? 1 : 0;
    } else {
        s->STcolor = bda.S40addr6845 == kColourCrtc ? 1 : 0;
    }
    // The segment follows the CRT controller's port alone, whatever the display code said.
    s->STvBase = bda.S40addr6845 == kColourCrtc ? 0xB800 : 0xB000;
}

void FMexit(st* s) {
    // Last form first: forms nest, and a form's saved cells hold the forms opened before it.
    for (int16_t form = s->STnbrFM - 1; form >= 0; --form) FMclose(s, form);
    if (s->STrflgs == 0) dosbios::ClearScreen();
    dosbios::SetSizeCursor(static_cast<uint8_t>(s->STcType >> 8), static_cast<uint8_t>(s->STcType));
}

}  // namespace forms
