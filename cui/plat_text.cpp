// The hot-key letter of a label and hexadecimal parsing.

#include "cui/platform.hpp"

namespace cui {

// Finds the hot-key letter after a label's first ~, and parses hexadecimal text. A label with no
// mark before its end or first newline gives that end character, 0 or newline.
uint8_t cui_hotkey_char(const char* label) {
    const char* p = label;
    for (; *p && *p != '\n'; ++p) {
        if (*p == '~') return uint8_t(p[1]);
    }
    return uint8_t(*p);
}

namespace {

template <class T>
T hex_parse(const char* text) {
    T v = 0;
    for (const char* p = text; p && *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
        int d;
        if (c >= '0' && c <= '9')
            d = c - 0x30;
        else if (c >= 'A' && c <= 'F')
            d = c - 0x37;
        else
            break;
        // Digits beyond the width push out the highest ones: 12345 read as 16 bits gives 2345h. A
        // null text gives 0.
        v = T(v * 16u + unsigned(d));
    }
    return v;
}

}  // namespace

uint16_t cui_hex16_parse(const char* text) {
    return hex_parse<uint16_t>(text);
}

uint32_t cui_hex32_parse(const char* text) {
    return hex_parse<uint32_t>(text);
}

}  // namespace cui
