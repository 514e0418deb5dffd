/*
 * Converts EISA identifiers between their seven-character text and four bytes: three letters
 * packed five bits each, then four hex digits. The two functions are inverses for valid text,
 * except that lower-case hex digits come back as capitals.
 */
#include "platform/devices/eisa_id.hpp"

namespace pcsim {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<EisaId> compress_eisa_id(std::string_view text) {
    if (text.size() != 7) return std::nullopt;
    unsigned code = 0;
    for (int i = 0; i < 3; ++i) {
        char c = text[size_t(i)];
        if (c < 'A' || c > 'Z') return std::nullopt;
        // A is 1 and Z is 26: "KES0109" gives 11, 5, 19, packed as 2CB3h, so the bytes are 2Ch B3h
        // 01h 09h.
        code = code << 5 | unsigned(c - 'A' + 1);
    }
    unsigned product = 0;
    for (int i = 3; i < 7; ++i) {
        int d = hex_digit(text[size_t(i)]);
        if (d < 0) return std::nullopt;
        product = product << 4 | unsigned(d);
    }
    return EisaId{uint8_t(code >> 8), uint8_t(code), uint8_t(product >> 8), uint8_t(product)};
}

std::string expand_eisa_id(const EisaId& id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    unsigned code = unsigned(id[0] << 8 | id[1]);
    std::string s;
    // Nothing is checked here: a five-bit code outside 1-26 yields a character that is no letter.
    for (int shift = 10; shift >= 0; shift -= 5) s += char('A' - 1 + ((code >> shift) & 31));
    for (int i = 2; i < 4; ++i) {
        s += kHex[id[size_t(i)] >> 4];
        s += kHex[id[size_t(i)] & 15];
    }
    return s;
}

}  // namespace pcsim
