/*
 * Maps a key code to a PC key in three stages, where the first match wins: a switch for control
 * codes, the character lookup for printable ASCII, and a scan of a constant table for the rest. A
 * code that no stage knows gives an empty result.
 */
#include "platform/terminal/kitty_keys.hpp"

namespace pcsim::terminal {

namespace {

using input::Key;

struct CodeKey {
    int code;
    Key key;
};

// clang-format off
constexpr CodeKey kPrivate[] = {
    {57358, Key::CapsLock}, {57359, Key::ScrollLock}, {57360, Key::NumLock}, {57361, Key::PrtSc},
    {57362, Key::Pause},
    {57399, Key::KP0}, {57400, Key::KP1}, {57401, Key::KP2}, {57402, Key::KP3}, {57403, Key::KP4},
    {57404, Key::KP5}, {57405, Key::KP6}, {57406, Key::KP7}, {57407, Key::KP8}, {57408, Key::KP9},
    {57409, Key::KPDot}, {57410, Key::KPSlash}, {57411, Key::KPStar}, {57412, Key::KPMinus},
    {57413, Key::KPPlus}, {57414, Key::KPEnter},
    // The keypad's keys with NumLock off: the same keys.
    {57417, Key::KP4}, {57418, Key::KP6}, {57419, Key::KP8}, {57420, Key::KP2}, {57421, Key::KP9},
    {57422, Key::KP3}, {57423, Key::KP7}, {57424, Key::KP1}, {57425, Key::KP0}, {57426, Key::KPDot},
    {57427, Key::KP5},
    {57441, Key::Shift}, {57442, Key::Ctrl}, {57443, Key::Alt},
    {57447, Key::RShift}, {57448, Key::RCtrl}, {57449, Key::RAlt}, {57453, Key::RAlt},
};
// clang-format on

}  // namespace

std::optional<input::Key> kitty_key(int code) {
    switch (code) {
        case 27:
            return Key::Esc;
        case 13:
            return Key::Enter;
        case 9:
            return Key::Tab;
        case 8:
        // 127 lies just above the printable range tested below, so it has to be caught here beside
        // 8.
        case 127:
            return Key::Backspace;
        default:
            break;
    }
    // Within this range the cast to char loses nothing. Both outcomes return, so a printable code
    // never reaches the table.
    if (code >= 0x20 && code <= 0x7E) {
        const std::optional<input::CharKey> ck = input::key_for_char(static_cast<char>(code));
        if (ck) return ck->key;
        return std::nullopt;
    }
    // Several codes may share one key: 57403 and 57417 both give KP4, so the result does not tell
    // them apart.
    for (const CodeKey& k : kPrivate) {
        if (k.code == code) return k.key;
    }
    return std::nullopt;
}

}  // namespace pcsim::terminal
