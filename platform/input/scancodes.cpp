/*
 * Turns keys, key names and characters into the scan bytes a PC keyboard sends, working from one
 * constant table with a row per key. Names and characters are found by walking the table, while a
 * Key indexes it directly, so the rows must stand in the order of the enum. make_bytes and
 * break_bytes give one key's bytes and treat Pause and PrtSc apart; key_press wraps them in the
 * bytes of the modifiers held. char_press goes from a character to its key and on through
 * key_press.
 */
#include "platform/input/scancodes.hpp"

#include <algorithm>

namespace pcsim::input {

namespace {

// Goes before the make and again before the break: Up is E0 48, then E0 C8.
constexpr uint8_t kExtended = 0xE0;
// Set in the code byte to mark a release, so codes in the table must stay below 80h.
constexpr uint8_t kReleased = 0x80;

// Names are matched without regard to case and the first row wins, so no two rows may have names
// that differ in case alone.
struct KeyInfo {
    Key key;
    std::string_view name;
    uint8_t code;  // make code without prefix; 0 for the keys with sequences of their own
    // Tells apart keys that share a code, such as Enter (1C) and KPEnter (E0 1C).
    bool extended;
    char plain = 0;    // character typed without Shift (US layout), 0 for none
    char shifted = 0;  // character typed with Shift
};

// clang-format off
constexpr KeyInfo kKeys[] = {
    {Key::Esc, "Esc", 0x01, false},
    {Key::F1, "F1", 0x3B, false}, {Key::F2, "F2", 0x3C, false}, {Key::F3, "F3", 0x3D, false},
    {Key::F4, "F4", 0x3E, false}, {Key::F5, "F5", 0x3F, false}, {Key::F6, "F6", 0x40, false},
    {Key::F7, "F7", 0x41, false}, {Key::F8, "F8", 0x42, false}, {Key::F9, "F9", 0x43, false},
    {Key::F10, "F10", 0x44, false}, {Key::F11, "F11", 0x57, false}, {Key::F12, "F12", 0x58, false},
    {Key::PrtSc, "PrtSc", 0x37, true},
    {Key::ScrollLock, "ScrollLock", 0x46, false},
    {Key::Pause, "Pause", 0, false},
    {Key::Grave, "`", 0x29, false, '`', '~'},
    {Key::D1, "1", 0x02, false, '1', '!'}, {Key::D2, "2", 0x03, false, '2', '@'},
    {Key::D3, "3", 0x04, false, '3', '#'}, {Key::D4, "4", 0x05, false, '4', '$'},
    {Key::D5, "5", 0x06, false, '5', '%'}, {Key::D6, "6", 0x07, false, '6', '^'},
    {Key::D7, "7", 0x08, false, '7', '&'}, {Key::D8, "8", 0x09, false, '8', '*'},
    {Key::D9, "9", 0x0A, false, '9', '('}, {Key::D0, "0", 0x0B, false, '0', ')'},
    {Key::Minus, "-", 0x0C, false, '-', '_'}, {Key::Equals, "=", 0x0D, false, '=', '+'},
    {Key::Backspace, "Backspace", 0x0E, false},
    {Key::Tab, "Tab", 0x0F, false},
    {Key::Q, "q", 0x10, false, 'q', 'Q'}, {Key::W, "w", 0x11, false, 'w', 'W'},
    {Key::E, "e", 0x12, false, 'e', 'E'}, {Key::R, "r", 0x13, false, 'r', 'R'},
    {Key::T, "t", 0x14, false, 't', 'T'}, {Key::Y, "y", 0x15, false, 'y', 'Y'},
    {Key::U, "u", 0x16, false, 'u', 'U'}, {Key::I, "i", 0x17, false, 'i', 'I'},
    {Key::O, "o", 0x18, false, 'o', 'O'}, {Key::P, "p", 0x19, false, 'p', 'P'},
    {Key::LBracket, "[", 0x1A, false, '[', '{'}, {Key::RBracket, "]", 0x1B, false, ']', '}'},
    {Key::Backslash, "\\", 0x2B, false, '\\', '|'},
    {Key::CapsLock, "CapsLock", 0x3A, false},
    {Key::A, "a", 0x1E, false, 'a', 'A'}, {Key::S, "s", 0x1F, false, 's', 'S'},
    {Key::D, "d", 0x20, false, 'd', 'D'}, {Key::F, "f", 0x21, false, 'f', 'F'},
    {Key::G, "g", 0x22, false, 'g', 'G'}, {Key::H, "h", 0x23, false, 'h', 'H'},
    {Key::J, "j", 0x24, false, 'j', 'J'}, {Key::K, "k", 0x25, false, 'k', 'K'},
    {Key::L, "l", 0x26, false, 'l', 'L'},
    {Key::Semicolon, ";", 0x27, false, ';', ':'}, {Key::Apostrophe, "'", 0x28, false, '\'', '"'},
    {Key::Enter, "Enter", 0x1C, false},
    {Key::Shift, "Shift", 0x2A, false},
    {Key::Key102, "Key102", 0x56, false},
    {Key::Z, "z", 0x2C, false, 'z', 'Z'}, {Key::X, "x", 0x2D, false, 'x', 'X'},
    {Key::C, "c", 0x2E, false, 'c', 'C'}, {Key::V, "v", 0x2F, false, 'v', 'V'},
    {Key::B, "b", 0x30, false, 'b', 'B'}, {Key::N, "n", 0x31, false, 'n', 'N'},
    {Key::M, "m", 0x32, false, 'm', 'M'},
    {Key::Comma, ",", 0x33, false, ',', '<'}, {Key::Period, ".", 0x34, false, '.', '>'},
    {Key::Slash, "/", 0x35, false, '/', '?'},
    {Key::RShift, "RShift", 0x36, false},
    {Key::Ctrl, "Ctrl", 0x1D, false},
    {Key::Alt, "Alt", 0x38, false},
    {Key::Space, "Space", 0x39, false, ' ', ' '},
    {Key::RAlt, "RAlt", 0x38, true},
    {Key::RCtrl, "RCtrl", 0x1D, true},
    {Key::Ins, "Ins", 0x52, true}, {Key::Home, "Home", 0x47, true}, {Key::PgUp, "PgUp", 0x49, true},
    {Key::Del, "Del", 0x53, true}, {Key::End, "End", 0x4F, true}, {Key::PgDn, "PgDn", 0x51, true},
    {Key::Up, "Up", 0x48, true}, {Key::Left, "Left", 0x4B, true},
    {Key::Down, "Down", 0x50, true}, {Key::Right, "Right", 0x4D, true},
    {Key::NumLock, "NumLock", 0x45, false},
    {Key::KPSlash, "KP/", 0x35, true}, {Key::KPStar, "KP*", 0x37, false},
    {Key::KPMinus, "KP-", 0x4A, false},
    {Key::KP7, "KP7", 0x47, false}, {Key::KP8, "KP8", 0x48, false}, {Key::KP9, "KP9", 0x49, false},
    {Key::KPPlus, "KP+", 0x4E, false},
    {Key::KP4, "KP4", 0x4B, false}, {Key::KP5, "KP5", 0x4C, false}, {Key::KP6, "KP6", 0x4D, false},
    {Key::KP1, "KP1", 0x4F, false}, {Key::KP2, "KP2", 0x50, false}, {Key::KP3, "KP3", 0x51, false},
    {Key::KPEnter, "KPEnter", 0x1C, true},
    {Key::KP0, "KP0", 0x52, false}, {Key::KPDot, "KP.", 0x53, false},
    {Key::Break, "Break", 0x46, true},
    {Key::SysReq, "SysReq", 0x54, false},
};
// clang-format on

static_assert(std::size(kKeys) == kKeyCount);
// Stops the build when a row is out of place; info would otherwise return another key's row
// without any sign of it.
static_assert([] {
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
    }
    return true;
}());

const KeyInfo& info(Key key) {
    return kKeys[static_cast<std::size_t>(key)];
}

// Changes A to Z and nothing else, whatever the locale, so bytes above 7Fh pass through as they
// are.
char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because this form of std::equal reads as many characters
    // from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

// Gives just what the table says. That is wrong for Pause, whose code is 0, and is the short form
// of PrtSc, so other code goes through make_bytes unless it wants that short form.
ScanBytes simple_make(const KeyInfo& k) {
    return k.extended ? ScanBytes{kExtended, k.code} : ScanBytes{k.code};
}

ScanBytes simple_break(const KeyInfo& k) {
    // The release bit goes into the code and not into the prefix: 48 becomes C8 and E0 stays.
    const uint8_t up = static_cast<uint8_t>(k.code | kReleased);
    return k.extended ? ScanBytes{kExtended, up} : ScanBytes{up};
}

// True when either key is there; callers pass the left and right forms of one modifier.
bool contains(std::span<const Key> keys, Key a, Key b) {
    return std::find(keys.begin(), keys.end(), a) != keys.end() ||
           std::find(keys.begin(), keys.end(), b) != keys.end();
}

}  // namespace

ScanBytes::ScanBytes(std::initializer_list<uint8_t> bytes) {
    append({bytes.begin(), bytes.size()});
}

bool ScanBytes::append(std::span<const uint8_t> bytes) {
    // Takes all the bytes or none, so a refused append leaves what was there unchanged. As size_
    // never exceeds kMaxScanBytes, the subtraction cannot wrap.
    if (bytes.size() > kMaxScanBytes - size_) return false;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += bytes.size();
    return true;
}

bool operator==(const ScanBytes& a, const ScanBytes& b) {
    return std::ranges::equal(a.view(), b.view());
}

std::string_view key_name(Key key) {
    return info(key).name;
}

// Character keys are listed by their unshifted character, so "A" and "a" both find Key::A, while
// "!" finds nothing.
std::optional<Key> key_from_name(std::string_view name) {
    for (const KeyInfo& k : kKeys) {
        if (equal_ignoring_case(k.name, name)) return k.key;
    }
    return std::nullopt;
}

bool is_modifier(Key key) {
    switch (key) {
        case Key::Shift:
        case Key::RShift:
        case Key::Ctrl:
        case Key::RCtrl:
        case Key::Alt:
        case Key::RAlt:
            return true;
        default:
            return false;
    }
}

// Pause sends its whole sequence, release codes included, when pressed. PrtSc wraps its own code
// in an extra E0 2A, which break_bytes undoes in reverse order.
ScanBytes make_bytes(Key key) {
    switch (key) {
        case Key::Pause:
            return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        case Key::PrtSc:
            return {kExtended, 0x2A, kExtended, 0x37};
        default:
            return simple_make(info(key));
    }
}

ScanBytes break_bytes(Key key) {
    switch (key) {
        case Key::Pause:
            // Empty because the make already holds the release; key_press can then append both
            // halves for any key.
            return {};
        case Key::PrtSc:
            return {kExtended, 0xB7, kExtended, 0xAA};
        default:
            return simple_break(info(key));
    }
}

// Sends the modifiers' makes in the order given, the key's make and break, then the modifiers'
// breaks in reverse: Ctrl+C is 1D 2E AE 9D. Returns nothing for a repeated modifier, a
// non-modifier in the list or a sequence that does not fit.
std::optional<ScanBytes> key_press(std::span<const Key> modifiers, Key key) {
    // A modifier may be the key itself, as in a lone Shift, but not while it is also held.
    if (is_modifier(key)) {
        if (std::find(modifiers.begin(), modifiers.end(), key) != modifiers.end()) return std::nullopt;
    }
    for (auto it = modifiers.begin(); it != modifiers.end(); ++it) {
        if (!is_modifier(*it) || std::find(it + 1, modifiers.end(), *it) != modifiers.end()) {
            return std::nullopt;
        }
    }

    // The checks above leave at most six different modifiers and a key implies at most one more,
    // so seven places are enough.
    std::array<Key, 7> held{};
    std::size_t held_count = 0;
    for (Key m : modifiers) held[held_count++] = m;
    // Break and SysReq exist only together with Ctrl and Alt, so a missing one is added after the
    // modifiers given. Break alone becomes 1D E0 46 E0 C6 9D.
    if (key == Key::Break && !contains(modifiers, Key::Ctrl, Key::RCtrl)) held[held_count++] = Key::Ctrl;
    if (key == Key::SysReq && !contains(modifiers, Key::Alt, Key::RAlt)) held[held_count++] = Key::Alt;
    const std::span<const Key> all{held.data(), held_count};

    const bool ctrl = contains(all, Key::Ctrl, Key::RCtrl);
    const bool alt = contains(all, Key::Alt, Key::RAlt);
    const bool shift = contains(all, Key::Shift, Key::RShift);

    // What the keyboard itself sends for the two keys whose codes depend on the modifiers held.
    Key sent = key;
    if (key == Key::Pause && ctrl) sent = Key::Break;
    // Tested before the short form of PrtSc below, so Alt wins when Shift or Ctrl is held too:
    // Alt+PrtSc is 38 54 D4 B8.
    if (key == Key::PrtSc && alt) sent = Key::SysReq;
    ScanBytes down = make_bytes(sent);
    ScanBytes up = break_bytes(sent);
    // With Shift or Ctrl held the extra E0 2A is left out, so Shift+PrtSc is 2A E0 37 E0 B7 AA.
    if (sent == Key::PrtSc && (shift || ctrl)) {
        down = simple_make(info(Key::PrtSc));
        up = simple_break(info(Key::PrtSc));
    }

    ScanBytes out;
    bool fits = true;
    // Once an append is refused, the && skips the later ones and the result is nothing, not a cut
    // sequence. RCtrl+RAlt+Shift+Up needs 5 + 4 + 5 = 14 bytes and is refused.
    for (Key m : all) fits = fits && out.append(make_bytes(m));
    fits = fits && out.append(down) && out.append(up);
    for (auto it = all.rbegin(); it != all.rend(); ++it) fits = fits && out.append(break_bytes(*it));
    if (!fits) return std::nullopt;
    return out;
}

std::optional<CharKey> key_for_char(char c) {
    // 0 stands for "no character" in the table, so without this test it would match the Esc row.
    if (c == 0) return std::nullopt;
    for (const KeyInfo& k : kKeys) {
        // The unshifted character is tested first, which gives a blank without Shift although
        // Space lists it in both columns.
        if (k.plain == c) return CharKey{k.key, false};
        if (k.shifted == c) return CharKey{k.key, true};
    }
    return std::nullopt;
}

std::optional<ScanBytes> char_press(char c) {
    const std::optional<CharKey> ck = key_for_char(c);
    if (!ck) return std::nullopt;
    // A named array, because the span passed on does not own the key it points to. 'H' gives 2A 23
    // A3 AA.
    const Key shift[] = {Key::Shift};
    return key_press(ck->shift ? std::span<const Key>(shift) : std::span<const Key>(), ck->key);
}

}  // namespace pcsim::input
