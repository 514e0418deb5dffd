#pragma once
// A form record made from its window, flags, attribute sets (monochrome and colour), box characters
// (a double line unless given), and its field and mask records.

#include <cstdint>
#include <cstring>

#include "forms/records.hpp"

namespace forms {

inline constexpr char kDoubleBox[8] = {'\xC9', '\xBB', '\xC8', '\xBC', '\xBA', '\xBA', '\xCD', '\xCD'};

inline fm make_form(uint16_t flags, uint8_t row, uint8_t col, uint8_t rows, uint8_t cols,
                    const char (&mono)[9], const char (&colour)[9], uint8_t nfields, fd* fields, mk* masks,
                    const char (&box)[8] = kDoubleBox) {
    fm f = {};
    f.FMflags = flags;
    std::memcpy(f.FMmAttr, mono, 9);
    std::memcpy(f.FMcAttr, colour, 9);
    std::memcpy(f.FMbox, box, 8);
    f.FMulr = row;
    f.FMulc = col;
    f.FMrows = rows;
    f.FMcols = cols;
    f.FMnbrFD = nfields;
    f.FMaddrFD = fields;
    f.FMaddrMSK = masks;
    return f;
}

}  // namespace forms
