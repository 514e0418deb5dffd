// The keyboard interrupt (INT 09h) of an AT BIOS for the 101/102-key keyboard: each byte read from
// the keyboard controller updates the shift state and may yield a key word for the BIOS keyboard
// buffer or an action for the caller. Also the two views that INT 16h gives of a buffered key word.
//
// Key words are scan code << 8 | character. The buffer holds them as the extended functions
// (10h-12h) return them, with two markers that the read functions translate:
//   - grey keys of the 101-key keyboard carry E0h as their character (grey Up 48E0h), and the grey
//     Enter and "/" carry E0h as their scan code (E00Dh, E00Ah, E02Fh);
//   - combinations that an 84-key keyboard did not have, with a scan code up to 84h (Alt+Esc,
//     Alt+Backspace, Alt+Enter, Alt with the punctuation keys, Alt with the keypad's "*", "-" and
//     "+", keypad 5 in cursor mode), carry F0h as their character (Alt+Esc 01F0h). Combinations
//     with scan codes above 84h (F11, F12, Ctrl and Alt with the cursor keys, ...) are 101-key only
//     by their scan code.
// Alt with keypad digits composes a character code (modulo 256) that is stored as 00xxh when Alt
// comes up; a code of 0 stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pcsim::input {

// The BIOS data area bytes that INT 09h keeps; the caller maps them onto 0040:0017, 0040:0018,
// 0040:0019 and 0040:0096.
struct KeyboardFlags {
    uint8_t shift;      // 0040:0017
    uint8_t shift2;     // 0040:0018
    uint8_t alt_input;  // 0040:0019, the Alt+keypad number being composed
    uint8_t status;     // 0040:0096
};
static_assert(sizeof(KeyboardFlags) == 4);

namespace kbflag {
// 0040:0017
inline constexpr uint8_t kRightShift = 0x01;
inline constexpr uint8_t kLeftShift = 0x02;
inline constexpr uint8_t kCtrl = 0x04;  // either Ctrl down
inline constexpr uint8_t kAlt = 0x08;   // either Alt down
inline constexpr uint8_t kScrollLockOn = 0x10;
inline constexpr uint8_t kNumLockOn = 0x20;
inline constexpr uint8_t kCapsLockOn = 0x40;
inline constexpr uint8_t kInsertOn = 0x80;
// 0040:0018
inline constexpr uint8_t kLeftCtrlDown = 0x01;
inline constexpr uint8_t kLeftAltDown = 0x02;
inline constexpr uint8_t kSysReqDown = 0x04;
inline constexpr uint8_t kPaused = 0x08;
inline constexpr uint8_t kScrollLockDown = 0x10;
inline constexpr uint8_t kNumLockDown = 0x20;
inline constexpr uint8_t kCapsLockDown = 0x40;
inline constexpr uint8_t kInsertDown = 0x80;
// 0040:0096
inline constexpr uint8_t kLastWasE1 = 0x01;
inline constexpr uint8_t kLastWasE0 = 0x02;
inline constexpr uint8_t kRightCtrlDown = 0x04;
inline constexpr uint8_t kRightAltDown = 0x08;
}  // namespace kbflag

enum class BiosKeyActionKind : uint8_t {
    None,
    StoreKey,     // put `key_word` in the keyboard buffer
    Break,        // Ctrl+Break: clear the buffer, set 0040:0071 bit 7, call INT 1Bh, store 0000h
    Pause,        // the Pause key: 0040:0018 bit 3 is now set; wait until a later key clears it
    Reset,        // Ctrl+Alt+Del
    PrintScreen,  // call INT 05h
    SysReqDown,   // call INT 15h AX=8500h
    SysReqUp,     // call INT 15h AX=8501h
};

struct BiosKeyAction {
    BiosKeyActionKind kind = BiosKeyActionKind::None;
    uint16_t key_word = 0;

    friend bool operator==(const BiosKeyAction&, const BiosKeyAction&) = default;
};

// Handles one byte from the keyboard controller. While paused, the shift and lock keys still act;
// the make code of any other key ends the pause and is itself dropped. Bytes that are no key
// (keyboard command replies, overrun) and keys without a meaning in the current shift state yield
// no action.
BiosKeyAction translate_scan_byte(KeyboardFlags& flags, uint8_t byte);

// The key word as INT 16h functions 00h and 01h return it, or nothing when those functions discard
// it: grey keys lose their E0h marker (the grey Enter and "/" take the scan codes of the main keys),
// and 101-key-only combinations are discarded. A character E0h or F0h with scan code 0 (composed on
// the keypad) is kept.
std::optional<uint16_t> compatible_key(uint16_t word);

// The key word as INT 16h functions 10h and 11h return it: the F0h marker becomes 00h.
uint16_t extended_key(uint16_t word);

}  // namespace pcsim::input
