/*
 * Converts text to the 11-byte directory form and back, and compares such forms. Parsing a name
 * splits it at the first dot and fills the two fields separately through one helper, so cutting,
 * padding and wildcards act on each part alone. Labels skip the split and fill all 11 bytes as one
 * field. The dot is not stored: formatting puts it back at the border after byte 8.
 */
#include "platform/storage/name83.hpp"

#include <cstring>

namespace pcsim::storage {
namespace {

constexpr std::string_view kInvalidChars = "\"*+,./:;<=>?[\\]| ";

char fold_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Fills `out` (width bytes) from `part`. False on an invalid character or, for `host`, a part
// that is too long.
bool fill_part(std::string_view part, NameSyntax syntax, char* out, size_t width) {
    // Blanks go in first, so a part that ends early is already padded.
    std::memset(out, ' ', width);
    size_t pos = 0;
    for (char raw : part) {
        const uint8_t c = static_cast<uint8_t>(raw);
        if (syntax == NameSyntax::dos_pattern && (raw == '*' || raw == '?')) {
            if (raw == '*') {
                while (pos < width) out[pos++] = '?';
                // Characters before the star have been checked, those after it are not: "A+*" is
                // refused, "A*+" is accepted.
                return true;  // the rest of the part is ignored
            }
            if (pos < width) out[pos++] = '?';
            continue;
        }
        // Checked before the width test, so "LONGFILE+" is refused although its '+' would be cut.
        if (!is_valid_name_char(c)) return false;
        if (syntax == NameSyntax::host && c >= 0x80) return false;
        if (pos == width) {
            if (syntax == NameSyntax::host) return false;
            continue;  // DOS cuts the part; the cut characters must still be valid
        }
        out[pos++] = fold_upper(raw);
    }
    return true;
}

}  // namespace

bool is_valid_name_char(uint8_t c) {
    if (c < 0x20) return false;
    return kInvalidChars.find(static_cast<char>(c)) == std::string_view::npos;
}

std::optional<Name83> parse_name83(std::string_view text, NameSyntax syntax) {
    const size_t dot = text.find('.');
    const std::string_view name = text.substr(0, dot);
    // Without a dot the extension must be set empty by hand: npos + 1 wraps to 0, and substr would
    // give the whole text again.
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (name.empty()) return std::nullopt;
    if (ext.find('.') != std::string_view::npos) return std::nullopt;
    Name83 out;
    if (!fill_part(name, syntax, out.data(), 8)) return std::nullopt;
    if (!fill_part(ext, syntax, out.data() + 8, 3)) return std::nullopt;
    return out;
}

std::optional<Name83> parse_label(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The length is taken after the trailing blanks are gone, so padding does not count towards
    // the 11.
    if (text.empty() || text.size() > 11 || text.front() == ' ') return std::nullopt;
    Name83 out;
    out.fill(' ');
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && !is_valid_name_char(static_cast<uint8_t>(c))) return std::nullopt;
        out[i] = fold_upper(c);
    }
    return out;
}

bool match83(const Name83& pattern, const Name83& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Bytes are compared without folding, so both sides must already be upper case; a '?' in
        // `name` is no wildcard.
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

std::string format83(const Name83& name) {
    std::string_view base(name.data(), 8);
    std::string_view ext(name.data() + 8, 3);
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    while (!ext.empty() && ext.back() == ' ') ext.remove_suffix(1);
    std::string out(base);
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return out;
}

std::string format_label(const Name83& label) {
    std::string_view text(label.data(), label.size());
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

Name83 dot_name() {
    return {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
}
Name83 dotdot_name() {
    return {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
}

}  // namespace pcsim::storage
