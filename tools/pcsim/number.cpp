/*
 * Turns command-line text into a bounded number: a prefix or suffix selects base 16 and is cut
 * off, then the digits are accumulated until one is invalid or the limit is passed.
 */
#include "tools/pcsim/number.hpp"

namespace pcsim::tool {

namespace {

int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // A digit must fit the base: 'a' is 10, which is valid in base 16 but gives -1 in base 10.
    return v < base ? v : -1;
}

}  // namespace

std::optional<uint32_t> parse_number(std::string_view text, uint32_t max) {
    int base = 10;
    // A bare "0x" is too short for this branch; it is read as decimal and refused at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        base = 16;
        text.remove_suffix(1);
    }
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        v = v * base + d;
        // Testing after each digit keeps v within 32 bits before the next step, so v * 16 + 15
        // cannot overflow 64 bits, however long the text is.
        if (v > max) return std::nullopt;
    }
    return uint32_t(v);
}

}  // namespace pcsim::tool
