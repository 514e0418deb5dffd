/*
 * Converts between the value a field points to and the text shown or typed for it, and decides
 * which keys a field takes and what it shows for them. format_value and parse_value are the two
 * directions and switch on the field's type; dates follow the template in d->extra, times use
 * fixed positions. A null value pointer gives empty text one way and changes nothing the other
 * way. No state is kept between calls.
 */
#include "cui/format.hpp"

#include <cstdio>
#include <cstring>

#include "cui/model.hpp"
#include "cui/platform.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

bool is_hex(uint8_t c) {
    return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Decimal text to a number: leading blanks and a sign accepted; overflow wraps.
uint32_t decimal(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    // The sign is applied after the digits in unsigned arithmetic, so "-1" becomes FFFFFFFFh,
    // which the int16 case of parse_value narrows back to -1.
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    uint32_t v = 0;
    for (; is_digit(uint8_t(*p)); ++p) v = v * 10u + uint32_t(*p - '0');
    return neg ? 0u - v : v;
}

// Reads at most two digits and stops at the first other character, the terminator included: "7/"
// gives 7 and "" gives 0.
int two(const char* p) {
    int v = 0;
    for (int i = 0; i < 2 && is_digit(uint8_t(p[i])); ++i) v = v * 10 + (p[i] - '0');
    return v;
}

int four(const char* p) {
    int v = 0;
    for (int i = 0; i < 4 && is_digit(uint8_t(p[i])); ++i) v = v * 10 + (p[i] - '0');
    return v;
}

void format_date(const cui_field_def* d, char* buf) {
    const cui_date* v = static_cast<const cui_date*>(d->value);
    LockedText tmpl(static_cast<const char*>(d->extra));
    char* out = buf;
    // One pass may write four digits and a terminator: a year at offset 42, the last start
    // allowed, fills 42 to 45 and its terminator 46, inside the 48 bytes.
    for (const char* t = tmpl.get(); t && *t && out - buf < kFormatSize - 5; ++t) {
        switch (upper(uint8_t(*t))) {
            // A single letter stands for the whole number, so M/D/Y gives 03/15/1995. The
            // remainder keeps it to two digits, and with it the length that snprintf returns and
            // out moves by.
            case 'D':
                out += std::snprintf(out, 3, "%02u", unsigned(v->day) % 100);
                break;
            case 'M':
                out += std::snprintf(out, 3, "%02u", unsigned(v->month) % 100);
                break;
            case 'Y':
                out += std::snprintf(out, 5, "%04d", int(v->year) % 10000 < 0 ? 0 : int(v->year) % 10000);
                break;
            default:
                *out++ = *t;
                break;
        }
    }
    *out = '\0';
}

void parse_date(cui_field_def* d, const char* buf) {
    cui_date* v = static_cast<cui_date*>(d->value);
    LockedText tmpl(static_cast<const char*>(d->extra));
    const char* p = buf;
    size_t len = std::strlen(buf);
    // Positions are fixed by the template, as format_date writes them: with M/D/Y, 12/31/1999 is
    // read at offsets 0, 3 and 6. Parts that start at or past the end of the text keep their old
    // value.
    for (const char* t = tmpl.get(); t && *t && size_t(p - buf) < len; ++t) {
        switch (upper(uint8_t(*t))) {
            case 'D':
                v->day = uint8_t(two(p));
                p += 2;
                break;
            case 'M':
                v->month = uint8_t(two(p));
                p += 2;
                break;
            case 'Y':
                v->year = int16_t(four(p));
                p += 4;
                break;
            default:
                ++p;
                break;
        }
    }
}

}  // namespace

void format_value(const cui_field_def* d, char* buf) {
    buf[0] = '\0';
    if (!d->value) return;
    switch (d->type) {
        case kCuiInt16:
            std::snprintf(buf, kFormatSize, "%d", int(*static_cast<const int16_t*>(d->value)));
            break;
        case kCuiUint16:
            std::snprintf(buf, kFormatSize, "%u", unsigned(*static_cast<const uint16_t*>(d->value)));
            break;
        case kCuiUint32:
            std::snprintf(buf, kFormatSize, "%lu", (unsigned long)*static_cast<const uint32_t*>(d->value));
            break;
        case kCuiHex16:
            std::snprintf(buf, kFormatSize, "%x", unsigned(*static_cast<const uint16_t*>(d->value)));
            break;
        case kCuiHex32:
            std::snprintf(buf, kFormatSize, "%lx", (unsigned long)*static_cast<const uint32_t*>(d->value));
            break;
        case kCuiDate:
            format_date(d, buf);
            break;
        case kCuiTime: {
            const cui_time* t = static_cast<const cui_time*>(d->value);
            std::snprintf(buf, kFormatSize, "%02u:%02u:%02u", unsigned(t->hour) % 100,
                          unsigned(t->minute) % 100, unsigned(t->second) % 100);
            break;
        }
        default:
            break;
    }
}

void parse_value(cui_field_def* d, const char* buf) {
    if (!d->value) return;
    switch (d->type) {
        case kCuiInt16:
            *static_cast<int16_t*>(d->value) = int16_t(decimal(buf));
            break;
        case kCuiUint16:
            *static_cast<uint16_t*>(d->value) = uint16_t(decimal(buf));
            break;
        case kCuiUint32:
            *static_cast<uint32_t*>(d->value) = decimal(buf);
            break;
        case kCuiHex16:
            *static_cast<uint16_t*>(d->value) = cui_hex16_parse(buf);
            break;
        case kCuiHex32:
            *static_cast<uint32_t*>(d->value) = cui_hex32_parse(buf);
            break;
        case kCuiDate:
            parse_date(d, buf);
            break;
        case kCuiTime: {
            cui_time* t = static_cast<cui_time*>(d->value);
            // A part is stored only when the text reaches past both its digits, so "12:3" sets the
            // hour and leaves minute and second alone.
            size_t len = std::strlen(buf);
            if (len >= 2) t->hour = uint8_t(two(buf));
            if (len >= 5) t->minute = uint8_t(two(buf + 3));
            if (len >= 8) t->second = uint8_t(two(buf + 6));
            break;
        }
        default:
            break;
    }
}

bool char_accepted(uint16_t key, const cui_field_def* d) {
    uint8_t c = uint8_t(key);
    switch (d->type) {
        case kCuiText:
            return true;
        case kCuiTextSet: {
            LockedText set(static_cast<const char*>(d->extra));
            // strchr also finds the terminator, so a key without a character has to be ruled out
            // first. Without a set nothing is accepted.
            return c != 0 && set && std::strchr(set.get(), char(c)) != nullptr;
        }
        case kCuiTextScan: {
            LockedText set(static_cast<const char*>(d->extra));
            uint8_t scan = uint8_t(key >> 8);
            // Here the set lists the scan codes to refuse, so a missing set accepts every key, the
            // reverse of kCuiTextSet.
            return !(set && scan != 0 && std::strchr(set.get(), char(scan)) != nullptr);
        }
        case kCuiInt16:
            return is_digit(c) || c == '+' || c == '-';
        case kCuiUint16:
        case kCuiUint32:
        case kCuiDate:
        case kCuiTime:
            return is_digit(c);
        case kCuiHex16:
        case kCuiHex32:
            return is_hex(c);
        default:
            return false;
    }
}

uint8_t scan_char(uint8_t scan) {
    static const char kRow1[] = "1234567890-=";
    static const char kRow2[] = "QWERTYUIOP[]";
    static const char kRow3[] = "ASDFGHJKL;\"`";
    static const char kRow4[] = "\\ZXCVBNM,./";
    // Each table covers one unbroken run of scan codes and is indexed from its first: 1Eh gives A,
    // 2Ch gives Z. Codes in the gaps, such as 1Ch, fall through to the dot.
    if (scan >= 0x02 && scan <= 0x0D) return uint8_t(kRow1[scan - 0x02]);
    if (scan >= 0x10 && scan <= 0x1B) return uint8_t(kRow2[scan - 0x10]);
    if (scan >= 0x1E && scan <= 0x29) return uint8_t(kRow3[scan - 0x1E]);
    if (scan >= 0x2B && scan <= 0x35) return uint8_t(kRow4[scan - 0x2B]);
    if (scan == 0x37) return '*';
    if (scan == 0x39) return ' ';
    return '.';
}

uint8_t echo_char(const cui_field_def* d, uint16_t key) {
    // Tested first, so a hidden field shows X whatever its type. The display mode is a value
    // within the flags, hence the mask and the comparison.
    if ((d->flags & kCuiDisplayMode) == kCuiHidden) return 'X';
    if (d->type == kCuiTextScan) return scan_char(uint8_t(key >> 8));
    return uint8_t(key);
}

}  // namespace cui
