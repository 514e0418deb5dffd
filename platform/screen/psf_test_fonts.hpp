// Test helper: small PSF font images built in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pcsim::screen {

inline void append_le16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void append_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 256 glyphs of 8 x `height`; every line of glyph g is the byte g. `table` is appended verbatim.
inline std::vector<uint8_t> psf1_image(int height, bool with_table, const std::vector<uint8_t>& table = {}) {
    std::vector<uint8_t> out = {0x36, 0x04, static_cast<uint8_t>(with_table ? 0x02 : 0x00),
                                static_cast<uint8_t>(height)};
    for (int g = 0; g < 256; ++g) out.insert(out.end(), height, static_cast<uint8_t>(g));
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

// A PSF1 Unicode table: glyph g lists the code point g, except the entries given.
inline std::vector<uint8_t> psf1_identity_table() {
    std::vector<uint8_t> t;
    for (int g = 0; g < 256; ++g) append_le16(t, static_cast<uint16_t>(g)), append_le16(t, 0xFFFF);
    return t;
}

// `count` glyphs of `width` x `height`, glyph g filled with the byte g; a 32-byte header.
inline std::vector<uint8_t> psf2_image(uint32_t count, uint32_t width, uint32_t height, bool with_table,
                                       const std::string& table = {}) {
    const uint32_t charsize = height * ((width + 7) / 8);
    std::vector<uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
    for (uint32_t v : {0u, 32u, with_table ? 1u : 0u, count, charsize, height, width}) append_le32(out, v);
    for (uint32_t g = 0; g < count; ++g) out.insert(out.end(), charsize, static_cast<uint8_t>(g));
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

}  // namespace pcsim::screen
