// The key codes of the terminal keyboard protocol that reports presses, repeats and releases of
// every key ("CSI code ; modifiers:event u"): Unicode code points for the text keys (unshifted),
// C0 codes for Esc, Enter, Tab and Backspace, and private-use numbers from 57358 for the lock,
// keypad and modifier keys.
#pragma once

#include <optional>

#include "platform/input/scancodes.hpp"

namespace pcsim::terminal {

// The PC key of a code; nothing for keys the PC keyboard lacks (F13 and up, media keys, Super).
std::optional<input::Key> kitty_key(int code);

// The event type of the protocol's second field: 1 press, 2 repeat, 3 release.
inline constexpr int kKittyPress = 1, kKittyRepeat = 2, kKittyRelease = 3;

// Flags pushed: disambiguate escape codes (1), report event types (2), report all keys as escape
// codes (8), so that modifiers alone and the keys' releases arrive.
inline constexpr const char* kKittyQuery = "\033[?u\033[c";
inline constexpr const char* kKittyPush = "\033[>11u";
inline constexpr const char* kKittyPop = "\033[<u";

}  // namespace pcsim::terminal
