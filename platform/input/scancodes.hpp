// The PC keyboard's keys and the scan code set 1 bytes that the 8042 delivers for them.
//
// Make codes are one byte, or E0h and one byte for the grey keys of the 101-key keyboard; a break code
// is the make code with bit 7 set (E0-prefixed keys keep their prefix). Two keys are special:
//   Pause   E1 1D 45 E1 9D C5 when pressed, nothing when released;
//           E0 46 / E0 C6 when pressed with Ctrl (the Break key).
//   PrtSc   E0 2A E0 37 / E0 B7 E0 AA alone; E0 37 / E0 B7 with Shift or Ctrl;
//           54 / D4 with Alt (the SysReq key).
// The keyboard model sends no other "fake shift" bytes (a real keyboard wraps the grey keys in
// E0 2A / E0 AA depending on its own NumLock and Shift state); the BIOS ignores those bytes anyway.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pcsim::input {

// Longest byte sequence of one key press with its modifiers, make and break.
inline constexpr std::size_t kMaxScanBytes = 12;

// A short sequence of scan bytes, held by value.
class ScanBytes {
  public:
    ScanBytes() = default;
    ScanBytes(std::initializer_list<uint8_t> bytes);

    // False, leaving the sequence unchanged, when the bytes do not fit.
    bool append(std::span<const uint8_t> bytes);
    bool append(const ScanBytes& other) { return append(other.view()); }

    std::span<const uint8_t> view() const { return {bytes_.data(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](std::size_t i) const { return bytes_[i]; }

    friend bool operator==(const ScanBytes& a, const ScanBytes& b);

  private:
    std::array<uint8_t, kMaxScanBytes> bytes_{};
    std::size_t size_ = 0;
};

// Every key of the 101/102-key keyboard, plus Break (Pause pressed with Ctrl) and SysReq (PrtSc
// pressed with Alt), which a keyboard sends as keys of their own.
// clang-format off
enum class Key : uint8_t {
    Esc,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PrtSc, ScrollLock, Pause,
    Grave, D1, D2, D3, D4, D5, D6, D7, D8, D9, D0, Minus, Equals, Backspace,
    Tab, Q, W, E, R, T, Y, U, I, O, P, LBracket, RBracket, Backslash,
    CapsLock, A, S, D, F, G, H, J, K, L, Semicolon, Apostrophe, Enter,
    Shift, Key102, Z, X, C, V, B, N, M, Comma, Period, Slash, RShift,
    Ctrl, Alt, Space, RAlt, RCtrl,
    Ins, Home, PgUp, Del, End, PgDn, Up, Left, Down, Right,
    NumLock, KPSlash, KPStar, KPMinus, KP7, KP8, KP9, KPPlus, KP4, KP5, KP6, KP1, KP2, KP3, KPEnter,
    KP0, KPDot,
    Break, SysReq,
};
// clang-format on

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::SysReq) + 1;

// The key's name as key scripts write it: "Esc", "F1", "PgUp", "KP+", "a", "1", ";", ...
std::string_view key_name(Key key);

// Looks a key up by its name, without regard to case ("enter", "ENTER", "A" and "a" all match).
std::optional<Key> key_from_name(std::string_view name);

// True for Shift, RShift, Ctrl, RCtrl, Alt and RAlt.
bool is_modifier(Key key);

// The bytes that the key sends when it goes down and when it comes up, with no other key held.
// Pause's whole sequence is its make; its break is empty. Break and SysReq give the bytes of the
// Pause and PrtSc keys as sent with Ctrl and Alt held, without the modifier's own bytes.
ScanBytes make_bytes(Key key);
ScanBytes break_bytes(Key key);

// One press and release of `key` while `modifiers` are held: the modifiers' makes in the order
// given, the key's make and break as the keyboard sends them with those modifiers held, and the
// modifiers' breaks in reverse order. Break implies Ctrl and SysReq implies Alt: the implied
// modifier is pressed last, after the given ones, unless it is among them. Nothing when a modifier
// is given twice, `key` is one of the modifiers, or the bytes exceed kMaxScanBytes.
std::optional<ScanBytes> key_press(std::span<const Key> modifiers, Key key);

// The key that types a printable ASCII character (20h-7Eh) on the US layout, and whether Shift is
// needed for it.
struct CharKey {
    Key key;
    bool shift;
};
std::optional<CharKey> key_for_char(char c);

// The bytes that type `c`: its key's make and break, inside Shift's make and break when needed
// ('A' gives 2A 1E 9E AA). Nothing for a character that no US key types.
std::optional<ScanBytes> char_press(char c);

}  // namespace pcsim::input
