/*
 * Turns the bytes of a PSF1 or PSF2 font into a PsfFont that gives out glyph bitmaps by index or
 * by character. parse recognises the format by its magic bytes and reduces either header to the
 * same values: glyph size, glyph count, bitmap offset and whether a table follows. It then copies
 * the bitmaps and reads the table behind them. The table is sorted and stripped of duplicates
 * before the font is returned, which the binary search in glyph_index depends on.
 */
#include "platform/screen/psf_font.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/screen/font_error.hpp"
#include "platform/screen/font_file.hpp"
#include "platform/screen/utf8.hpp"

namespace pcsim::screen {
namespace {

// The header bytes are copied into the structs unconverted; on a big-endian machine a width of 8
// would read as 08000000h.
static_assert(std::endian::native == std::endian::little, "PSF headers are read as little-endian");

#pragma pack(push, 1)
struct Psf1Header {
    uint8_t magic[2];  // 36h 04h
    uint8_t mode;
    uint8_t charsize;  // bytes per glyph = height; width is 8
};
struct Psf2Header {
    uint8_t magic[4];  // 72h B5h 4Ah 86h
    uint32_t version;
    uint32_t headersize;
    uint32_t flags;
    uint32_t length;    // glyph count
    uint32_t charsize;  // bytes per glyph
    uint32_t height;
    uint32_t width;
};
#pragma pack(pop)
// The structs are filled straight from the file, so a field added or moved must stop the build
// here rather than shift the values read.
static_assert(sizeof(Psf1Header) == 4 && offsetof(Psf1Header, charsize) == 3);
static_assert(sizeof(Psf2Header) == 32 && offsetof(Psf2Header, flags) == 12 &&
              offsetof(Psf2Header, length) == 16 && offsetof(Psf2Header, width) == 28);

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint8_t kPsf1ModeHasSeq = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSeq = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSeq = 0xFE;

using UnicodeTable = std::vector<std::pair<char32_t, uint32_t>>;

// Being noreturn lets callers go on as if the check had passed, and lets the last branch in parse
// leave its locals unset.
[[noreturn]] void fail(const std::string& origin, const char* what) {
    throw FontError(origin + ": " + what);
}

// Keeps, for each code point, the first glyph that lists it.
void sort_table(UnicodeTable& table) {
    // The sort must be stable: equal code points stay in glyph order, and unique then keeps the
    // first of each run. If glyphs 3 and 41h both list 'A', glyph 3 wins.
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    table.erase(std::unique(table.begin(), table.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                table.end());
}

// Per glyph: 16-bit code points, then optional sequences after FFFEh, ended by FFFFh. Sequences
// (combining forms) name no single character and are skipped.
UnicodeTable parse_psf1_table(std::span<const uint8_t> t, size_t glyphs, const std::string& origin) {
    UnicodeTable table;
    size_t pos = 0;
    for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
        bool in_sequences = false;
        for (;;) {
            // Checked before each value, so a table that lacks its last FFFFh ends in an error and
            // not in a read past the data.
            if (pos + 2 > t.size()) fail(origin, "truncated Unicode table");
            // Low byte first: E9h 00h gives U+00E9.
            const auto value = static_cast<uint16_t>(t[pos] | (t[pos + 1] << 8));
            pos += 2;
            if (value == kPsf1Separator) break;
            // Set before the next line so that FFFEh itself is not stored. It stays set until the
            // glyph ends, as nothing but sequences follows.
            if (value == kPsf1StartSeq) in_sequences = true;
            if (!in_sequences) table.emplace_back(value, glyph);
        }
    }
    return table;
}

// Per glyph: UTF-8 characters, then optional sequences each introduced by FEh, ended by FFh.
UnicodeTable parse_psf2_table(std::span<const uint8_t> t, size_t glyphs, const std::string& origin) {
    UnicodeTable table;
    const std::string_view text(reinterpret_cast<const char*>(t.data()), t.size());
    size_t pos = 0;
    for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
        bool in_sequences = false;
        for (;;) {
            if (pos >= text.size()) fail(origin, "truncated Unicode table");
            const auto byte = static_cast<uint8_t>(text[pos]);
            // FFh and FEh never occur in UTF-8, so the raw byte tells a marker from a character
            // before anything is decoded.
            if (byte == kPsf2Separator) {
                ++pos;
                break;
            }
            if (byte == kPsf2StartSeq) {
                ++pos;
                in_sequences = true;
                continue;
            }
            // Characters inside sequences are decoded too: pos has to move past them, and
            // malformed ones are refused like the rest.
            const auto cp = decode_utf8(text, pos);
            if (!cp) fail(origin, "malformed UTF-8 in Unicode table");
            if (!in_sequences) table.emplace_back(*cp, glyph);
        }
    }
    return table;
}

}  // namespace

PsfFont PsfFont::parse(std::span<const uint8_t> data, const std::string& origin) {
    PsfFont font;
    size_t bitmap_offset;
    size_t glyph_bytes;
    bool has_table;
    bool psf1;
    if (data.size() >= sizeof(Psf1Header) && std::memcmp(data.data(), kPsf1Magic, 2) == 0) {
        Psf1Header h;
        std::memcpy(&h, data.data(), sizeof h);
        font.width_ = 8;
        font.height_ = h.charsize;
        // PSF1 stores no glyph count; one mode bit chooses between the two possible ones.
        font.glyph_count_ = (h.mode & kPsf1Mode512) ? 512 : 256;
        bitmap_offset = sizeof h;
        glyph_bytes = h.charsize;
        has_table = (h.mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq)) != 0;
        psf1 = true;
    } else if (data.size() >= sizeof(Psf2Header) && std::memcmp(data.data(), kPsf2Magic, 4) == 0) {
        Psf2Header h;
        std::memcpy(&h, data.data(), sizeof h);
        // The header may be longer than the struct, as the bitmaps start at headersize. The upper
        // bound keeps the subtraction that gives available from wrapping around.
        if (h.headersize < sizeof h || h.headersize > data.size()) fail(origin, "bad PSF2 header size");
        if (h.width == 0 || h.width > 256 || h.height == 0 || h.height > 256) fail(origin, "bad glyph size");
        // Rows are padded to whole bytes: a glyph 12 wide and 4 high takes 2 bytes per row, 8 in
        // all. The size limits above keep this product small.
        if (h.charsize != h.height * ((h.width + 7) / 8)) fail(origin, "glyph size does not match its bytes");
        font.width_ = static_cast<int>(h.width);
        font.height_ = static_cast<int>(h.height);
        font.glyph_count_ = h.length;
        bitmap_offset = h.headersize;
        glyph_bytes = h.charsize;
        has_table = (h.flags & kPsf2HasUnicodeTable) != 0;
        psf1 = false;
    } else {
        fail(origin, "not a PSF font");
    }
    // Also guards the division below, since in PSF1 the bytes per glyph equal the height.
    if (font.height_ == 0 || font.glyph_count_ == 0) fail(origin, "font has no glyphs");
    const size_t available = data.size() - bitmap_offset;
    // Divides instead of multiplying, so that a huge glyph count cannot overflow and pass.
    if (font.glyph_count_ > available / glyph_bytes) fail(origin, "truncated glyph data");
    const size_t bitmap_size = font.glyph_count_ * glyph_bytes;
    const auto bitmaps = data.subspan(bitmap_offset, bitmap_size);
    // The font owns a copy, which load needs because its file buffer is gone once it returns.
    font.bitmaps_.assign(bitmaps.begin(), bitmaps.end());
    if (has_table) {
        // The table is whatever follows the bitmaps. If nothing does, the parser reports it as
        // truncated.
        const auto table = data.subspan(bitmap_offset + bitmap_size);
        font.unicode_ = psf1 ? parse_psf1_table(table, font.glyph_count_, origin)
                             : parse_psf2_table(table, font.glyph_count_, origin);
        sort_table(font.unicode_);
    }
    return font;
}

PsfFont PsfFont::load(const std::filesystem::path& path) {
    const std::vector<uint8_t> data = read_font_file(path);
    return parse(data, path.string());
}

std::span<const uint8_t> PsfFont::glyph(size_t index) const {
    if (index >= glyph_count_) throw std::out_of_range("glyph index out of range");
    // Equals the bytes per glyph that parse checked, so glyph 2 of an 8x14 font starts at byte 28.
    // The returned span points into bitmaps_ and must not outlive the font.
    const size_t size = static_cast<size_t>(height_) * bytes_per_row();
    return std::span<const uint8_t>(bitmaps_).subspan(index * size, size);
}

std::optional<size_t> PsfFont::glyph_index(char32_t cp) const {
    const auto it = std::lower_bound(unicode_.begin(), unicode_.end(), cp,
                                     [](const auto& entry, char32_t key) { return entry.first < key; });
    // A font without a table has an empty list and ends here for any character.
    if (it == unicode_.end() || it->first != cp) return std::nullopt;
    return it->second;
}

std::optional<std::span<const uint8_t>> PsfFont::glyph_for(char32_t cp) const {
    const auto index = glyph_index(cp);
    if (!index) return std::nullopt;
    // Cannot throw for a parsed font, as the table parsers only record indices below the glyph
    // count.
    return glyph(*index);
}

}  // namespace pcsim::screen
