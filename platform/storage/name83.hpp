// DOS 8.3 file names in their 11-byte directory (FCB) form: eight name bytes and three extension
// bytes, upper case, padded with blanks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcsim::storage {

using Name83 = std::array<char, 11>;

enum class NameSyntax : uint8_t {
    // A name given to DOS: a name part longer than 8 or an extension longer than 3 characters is
    // cut, as DOS cuts it ("LONGFILENAME.TXT" is LONGFILE.TXT).
    dos,
    // A find pattern given to DOS: as `dos`, and '?' and '*' are allowed; '*' fills the rest of its
    // part with '?' and the characters after it up to the end of the part are ignored.
    dos_pattern,
    // A name found on the host: it must be exactly 8.3, no cutting, no wildcards, ASCII only.
    host,
};

// A byte allowed in a file name: not a control character, blank or one of "*+,./:;<=>?[\]|.
// Lower-case letters are allowed (they are folded to upper case); bytes 80h and above are kept.
bool is_valid_name_char(uint8_t c);

// The 11-byte form of `text`, or nothing when it is not a valid name: empty name part, a second
// dot, an invalid character, a wildcard outside `dos_pattern`. Letters a-z are folded to upper
// case. "." and ".." are not names here (path resolution handles them).
std::optional<Name83> parse_name83(std::string_view text, NameSyntax syntax = NameSyntax::dos);

// The 11-byte form of a volume label: up to 11 characters, blanks allowed anywhere except first,
// the other name rules as for `dos`; no dot splitting. Nothing for an invalid or empty label.
std::optional<Name83> parse_label(std::string_view text);

// Whether `name` matches `pattern`: each '?' of the pattern matches any byte, blank included;
// every other byte must be equal.
bool match83(const Name83& pattern, const Name83& name);

// "NAME.EXT"; "NAME" when the extension is blank. Trailing blanks of each part are dropped.
std::string format83(const Name83& name);

// A label's text: the 11 bytes without the dot, trailing blanks dropped.
std::string format_label(const Name83& label);

// The entry names "." and ".." in 11-byte form.
Name83 dot_name();
Name83 dotdot_name();

}  // namespace pcsim::storage
