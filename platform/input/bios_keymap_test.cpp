/*
 * Checks the scan byte translation and the two INT 16h views against tables of expected results.
 * Key presses are turned into bytes by the scancodes helpers or written out by hand, fed one at a
 * time through translate_scan_byte(), and the resulting actions are compared as text. The flags
 * carry state from byte to byte, so table cases start with fresh ones, while the tests of locks,
 * Insert and Pause keep one set across several feeds on purpose.
 */
#include "platform/input/bios_keymap.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/input/scancodes.hpp"

namespace pcsim::input {
namespace {

using namespace kbflag;
using Kind = BiosKeyActionKind;

// Gives an action a short readable form, such as "key 1E61", so that a failed comparison shows
// what happened.
std::string describe(const BiosKeyAction& a) {
    // Indexed by the enum's value, so the names must stay in the order of BiosKeyActionKind, and a
    // new kind needs an entry here.
    static const char* const kNames[] = {"none",  "key",   "break",       "pause",
                                         "reset", "prtsc", "sysreq-down", "sysreq-up"};
    std::string s = kNames[static_cast<int>(a.kind)];
    if (a.kind == Kind::StoreKey) {
        char buf[8];
        std::snprintf(buf, sizeof buf, " %04X", a.key_word);
        s += buf;
    }
    return s;
}

// Feeds bytes to the translation and lists every action it took, space-separated.
std::string feed(KeyboardFlags& flags, const ScanBytes& bytes) {
    std::string out;
    for (uint8_t b : bytes.view()) {
        const BiosKeyAction a = translate_scan_byte(flags, b);
        // Bytes without an action leave no trace in the text, so an empty result means that none
        // of the bytes produced one.
        if (a.kind == Kind::None) continue;
        if (!out.empty()) out += ", ";
        out += describe(a);
    }
    return out;
}

// Plays a whole key press with its modifiers through the translation.
std::string press(KeyboardFlags& flags, std::vector<Key> modifiers, Key key) {
    const std::optional<ScanBytes> bytes = key_press(modifiers, key);
    // Needed because some cases expect an empty string: without this check, a key that has no byte
    // sequence would pass them unnoticed.
    EXPECT_TRUE(bytes.has_value());
    return bytes ? feed(flags, *bytes) : "";
}

// The values are the BIOS flag bits themselves, so a case's locks can go straight into
// KeyboardFlags::shift.
enum Locks : uint8_t { kNoLock = 0, kCaps = kCapsLockOn, kNum = kNumLockOn };

// One press and the text that feed() should return for it; an empty text means that the
// combination gives nothing.
struct WordCase {
    uint8_t locks;
    std::vector<Key> modifiers;
    Key key;
    const char* actions;
};

// kCtrl and kAlt already name flag bits from kbflag, hence the longer names for the keys.
const Key kShift = Key::Shift, kCtrlKey = Key::Ctrl, kAltKey = Key::Alt;

// clang-format off
const WordCase kWordCases[] = {
    // letters and CapsLock
    {kNoLock, {}, Key::A, "key 1E61"}, {kNoLock, {kShift}, Key::A, "key 1E41"},
    {kCaps, {}, Key::A, "key 1E41"}, {kCaps, {kShift}, Key::A, "key 1E61"},
    {kNoLock, {kCtrlKey}, Key::A, "key 1E01"}, {kNoLock, {kAltKey}, Key::A, "key 1E00"},
    {kCaps, {kAltKey}, Key::Z, "key 2C00"}, {kNoLock, {kCtrlKey, kShift}, Key::Z, "key 2C1A"},
    {kNoLock, {}, Key::Q, "key 1071"}, {kNoLock, {kCtrlKey}, Key::M, "key 320D"},
    // digit row: CapsLock has no effect
    {kCaps, {}, Key::D1, "key 0231"}, {kNoLock, {kShift}, Key::D1, "key 0221"},
    {kNoLock, {kCtrlKey}, Key::D1, ""}, {kNoLock, {kCtrlKey}, Key::D2, "key 0300"},
    {kNoLock, {kCtrlKey}, Key::D6, "key 071E"}, {kNoLock, {kAltKey}, Key::D1, "key 7800"},
    {kNoLock, {kAltKey}, Key::D0, "key 8100"}, {kNoLock, {kAltKey}, Key::Equals, "key 8300"},
    {kNoLock, {kCtrlKey}, Key::Minus, "key 0C1F"}, {kNoLock, {kShift}, Key::Minus, "key 0C5F"},
    // punctuation
    {kNoLock, {kCtrlKey}, Key::LBracket, "key 1A1B"}, {kNoLock, {kCtrlKey}, Key::Backslash, "key 2B1C"},
    {kNoLock, {kCtrlKey}, Key::Semicolon, ""}, {kNoLock, {kAltKey}, Key::Semicolon, "key 27F0"},
    {kCaps, {}, Key::Semicolon, "key 273B"}, {kNoLock, {kShift}, Key::Apostrophe, "key 2822"},
    {kNoLock, {kAltKey}, Key::Slash, "key 35F0"}, {kNoLock, {kShift}, Key::Key102, "key 567C"},
    // Esc, Backspace, Tab, Enter, Space
    {kNoLock, {}, Key::Esc, "key 011B"}, {kNoLock, {kCtrlKey}, Key::Esc, "key 011B"},
    {kNoLock, {kAltKey}, Key::Esc, "key 01F0"}, {kNoLock, {}, Key::Backspace, "key 0E08"},
    {kNoLock, {kCtrlKey}, Key::Backspace, "key 0E7F"}, {kNoLock, {kAltKey}, Key::Backspace, "key 0EF0"},
    {kNoLock, {}, Key::Tab, "key 0F09"}, {kNoLock, {kShift}, Key::Tab, "key 0F00"},
    {kNoLock, {kCtrlKey}, Key::Tab, "key 9400"}, {kNoLock, {kAltKey}, Key::Tab, "key A500"},
    {kNoLock, {}, Key::Enter, "key 1C0D"}, {kNoLock, {kCtrlKey}, Key::Enter, "key 1C0A"},
    {kNoLock, {kAltKey}, Key::Enter, "key 1CF0"}, {kNoLock, {kAltKey}, Key::Space, "key 3920"},
    // function keys
    {kNoLock, {}, Key::F1, "key 3B00"}, {kNoLock, {kShift}, Key::F1, "key 5400"},
    {kNoLock, {kCtrlKey}, Key::F1, "key 5E00"}, {kNoLock, {kAltKey}, Key::F1, "key 6800"},
    {kNoLock, {}, Key::F10, "key 4400"}, {kNoLock, {kShift}, Key::F10, "key 5D00"},
    {kNoLock, {kCtrlKey}, Key::F10, "key 6700"}, {kNoLock, {kAltKey}, Key::F10, "key 7100"},
    {kNoLock, {}, Key::F11, "key 8500"}, {kNoLock, {kShift}, Key::F11, "key 8700"},
    {kNoLock, {kCtrlKey}, Key::F11, "key 8900"}, {kNoLock, {kAltKey}, Key::F11, "key 8B00"},
    {kNoLock, {}, Key::F12, "key 8600"}, {kNoLock, {kShift}, Key::F12, "key 8800"},
    {kNoLock, {kCtrlKey}, Key::F12, "key 8A00"}, {kNoLock, {kAltKey}, Key::F12, "key 8C00"},
    // grey keys: NumLock and Shift have no effect
    {kNum, {}, Key::Up, "key 48E0"}, {kNoLock, {kShift}, Key::Up, "key 48E0"},
    {kNoLock, {kCtrlKey}, Key::Up, "key 8DE0"}, {kNoLock, {kAltKey}, Key::Up, "key 9800"},
    {kNoLock, {}, Key::Home, "key 47E0"}, {kNoLock, {kCtrlKey}, Key::Home, "key 77E0"},
    {kNoLock, {kAltKey}, Key::Home, "key 9700"}, {kNoLock, {kCtrlKey}, Key::PgUp, "key 84E0"},
    {kNoLock, {kCtrlKey}, Key::Left, "key 73E0"}, {kNoLock, {kAltKey}, Key::End, "key 9F00"},
    {kNum, {kShift}, Key::Del, "key 53E0"}, {kNoLock, {kAltKey}, Key::PgDn, "key A100"},
    {kNoLock, {}, Key::KPEnter, "key E00D"}, {kNoLock, {kCtrlKey}, Key::KPEnter, "key E00A"},
    {kNoLock, {kAltKey}, Key::KPEnter, "key A600"}, {kNoLock, {}, Key::KPSlash, "key E02F"},
    {kNoLock, {kCtrlKey}, Key::KPSlash, "key 9500"}, {kNoLock, {kAltKey}, Key::KPSlash, "key A400"},
    // keypad: NumLock and Shift choose between digits and cursor keys
    {kNoLock, {}, Key::KP8, "key 4800"}, {kNum, {}, Key::KP8, "key 4838"},
    {kNum, {kShift}, Key::KP8, "key 4800"}, {kNoLock, {kShift}, Key::KP8, "key 4838"},
    {kNum, {kCtrlKey}, Key::KP8, "key 8D00"}, {kNoLock, {}, Key::KP5, "key 4CF0"},
    {kNum, {}, Key::KP5, "key 4C35"}, {kNoLock, {kCtrlKey}, Key::KP5, "key 8F00"},
    {kNoLock, {}, Key::KPDot, "key 5300"}, {kNum, {}, Key::KPDot, "key 532E"},
    {kNum, {}, Key::KP0, "key 5230"}, {kNoLock, {kCtrlKey}, Key::KP0, "key 9200"},
    {kNoLock, {}, Key::KPStar, "key 372A"}, {kNoLock, {kCtrlKey}, Key::KPStar, "key 9600"},
    {kNoLock, {kAltKey}, Key::KPStar, "key 37F0"}, {kNum, {}, Key::KPMinus, "key 4A2D"},
    {kNoLock, {kCtrlKey}, Key::KPMinus, "key 8E00"}, {kNoLock, {kAltKey}, Key::KPPlus, "key 4EF0"},
    // keys that are actions
    {kNoLock, {kCtrlKey, kAltKey}, Key::Del, "reset"}, {kNum, {kCtrlKey, kAltKey}, Key::KPDot, "reset"},
    {kNoLock, {}, Key::Break, "break"}, {kNoLock, {kCtrlKey}, Key::ScrollLock, "break"},
    {kNoLock, {}, Key::PrtSc, "prtsc"}, {kNoLock, {kShift}, Key::PrtSc, "prtsc"},
    {kNoLock, {kCtrlKey}, Key::PrtSc, "key 7200"}, {kNoLock, {}, Key::SysReq, "sysreq-down, sysreq-up"},
    {kNoLock, {}, Key::Pause, "pause"}, {kNoLock, {kCtrlKey}, Key::NumLock, "pause"},
};
// clang-format on

TEST(BiosKeymap, KeyWordsInEveryShiftState) {
    for (const WordCase& c : kWordCases) {
        // Fresh flags for each case, since a press may toggle Insert or start a pause that would
        // spoil the next case.
        KeyboardFlags flags{c.locks, 0, 0, 0};
        std::string mods;
        for (Key m : c.modifiers) mods += std::string(key_name(m)) + "+";
        EXPECT_EQ(press(flags, c.modifiers, c.key), c.actions)
            << mods << key_name(c.key) << " locks " << int(c.locks);
        // After the full press the modifiers must be up again and no prefix left pending, or the
        // following key would be misread.
        EXPECT_EQ(flags.shift & (kLeftShift | kRightShift | kCtrl | kAlt), 0) << key_name(c.key);
        EXPECT_EQ(flags.status & (kLastWasE0 | kLastWasE1), 0) << key_name(c.key);
    }
}

// Each printable ASCII character, typed through char_press(), must come back with its own code in
// the low byte. NumLock must make no difference, so both settings expect the same word.
TEST(BiosKeymap, TypedCharactersComeBackAsTheirAscii) {
    for (int c = 0x20; c <= 0x7E; ++c) {
        for (uint8_t locks : {uint8_t{0}, uint8_t{kNumLockOn}}) {
            KeyboardFlags flags{locks, 0, 0, 0};
            const std::optional<ScanBytes> bytes = char_press(static_cast<char>(c));
            ASSERT_TRUE(bytes.has_value());
            char expected[16];
            // The expected scan code is the first byte, unless that is 2Ah, the left Shift make
            // code; then it is the byte after it. A sequence starting 2A 1E for 'A' would lead to
            // "key 1E41".
            const uint8_t make = (*bytes)[(*bytes)[0] == 0x2A ? 1 : 0];
            std::snprintf(expected, sizeof expected, "key %02X%02X", make, c);
            EXPECT_EQ(feed(flags, *bytes), expected) << static_cast<char>(c);
        }
    }
}

// Feeds make and release codes by hand and compares the flags they leave behind. The pairs show
// that the left and right keys are tracked apart while the combined bit stays on until both are
// up.
TEST(BiosKeymap, ShiftKeysSetTheirBits) {
    struct Case {
        const char* name;
        ScanBytes down;
        // The flags expected after the bytes; alt_input is not compared.
        KeyboardFlags held;
    };
    const Case cases[] = {
        {"left shift", {0x2A}, {kLeftShift, 0, 0, 0}},
        {"right shift", {0x36}, {kRightShift, 0, 0, 0}},
        {"left ctrl", {0x1D}, {kCtrl, kLeftCtrlDown, 0, 0}},
        {"right ctrl", {0xE0, 0x1D}, {kCtrl, 0, 0, kRightCtrlDown}},
        {"left alt", {0x38}, {kAlt, kLeftAltDown, 0, 0}},
        {"right alt", {0xE0, 0x38}, {kAlt, 0, 0, kRightAltDown}},
        {"both ctrl", {0x1D, 0xE0, 0x1D}, {kCtrl, kLeftCtrlDown, 0, kRightCtrlDown}},
        {"both ctrl, left up", {0x1D, 0xE0, 0x1D, 0x9D}, {kCtrl, 0, 0, kRightCtrlDown}},
        {"both alt, right up", {0x38, 0xE0, 0x38, 0xE0, 0xB8}, {kAlt, kLeftAltDown, 0, 0}},
        {"fake shifts of grey keys", {0xE0, 0x2A, 0xE0, 0x36}, {0, 0, 0, 0}},
        {"E0 prefix pending", {0xE0}, {0, 0, 0, kLastWasE0}},
        {"E1 prefix pending", {0xE1, 0x1D}, {0, 0, 0, kLastWasE1}},
        {"keyboard replies", {0xFA, 0xFE, 0xEE, 0x00, 0xFF}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        KeyboardFlags flags{0, 0, 0, 0};
        // None of these sequences may yield an action. Among the replies, FAh, FEh, EEh and FFh
        // have the release bit set, and 00h is a make code whose table row is empty.
        EXPECT_EQ(feed(flags, c.down), "") << c.name;
        EXPECT_EQ(flags.shift, c.held.shift) << c.name;
        EXPECT_EQ(flags.shift2, c.held.shift2) << c.name;
        EXPECT_EQ(flags.status, c.held.status) << c.name;
    }
}

// Runs each lock key through two presses: the first turns the lock on, the second turns it off.
TEST(BiosKeymap, LocksToggleOncePerPress) {
    struct Case {
        uint8_t make;
        uint8_t on_bit;
        uint8_t down_bit;
    };
    for (const Case& c : {Case{0x3A, kCapsLockOn, kCapsLockDown}, Case{0x45, kNumLockOn, kNumLockDown},
                          Case{0x46, kScrollLockOn, kScrollLockDown}}) {
        KeyboardFlags flags{0, 0, 0, 0};
        // Three make codes in a row count as one press. If each of them toggled, a fourth would be
        // needed to notice, so the down bit is checked too.
        feed(flags, {c.make, c.make, c.make});  // typematic repeats while held
        EXPECT_EQ(flags.shift, c.on_bit) << int(c.make);
        EXPECT_EQ(flags.shift2, c.down_bit) << int(c.make);
        // The release clears the down bit only; without that, the next make code would pass for
        // another repeat and the lock would stay on.
        feed(flags, {static_cast<uint8_t>(c.make | 0x80)});
        EXPECT_EQ(flags.shift2, 0) << int(c.make);
        feed(flags, {c.make, static_cast<uint8_t>(c.make | 0x80)});
        EXPECT_EQ(flags.shift, 0) << int(c.make);
    }
}

// Insert mode follows presses and not make codes, and the grey and the keypad key share the one
// toggle.
TEST(BiosKeymap, InsertTogglesOncePerPress) {
    KeyboardFlags flags{0, 0, 0, 0};
    // The second E0 52 is a repeat while the key is held, so it gives no second key word and does
    // not switch insert mode back off.
    EXPECT_EQ(feed(flags, {0xE0, 0x52, 0xE0, 0x52}), "key 52E0");
    EXPECT_EQ(flags.shift, kInsertOn);
    EXPECT_EQ(flags.shift2, kInsertDown);
    feed(flags, {0xE0, 0xD2});
    EXPECT_EQ(flags.shift2, 0);
    EXPECT_EQ(feed(flags, {0x52, 0xD2}), "key 5200");  // keypad Ins in cursor mode
    EXPECT_EQ(flags.shift, 0);

    // With NumLock on, the same key types the digit 0, which must leave insert mode untouched.
    KeyboardFlags numeric{kNumLockOn, 0, 0, 0};
    EXPECT_EQ(feed(numeric, {0x52, 0xD2}), "key 5230");
    EXPECT_EQ(numeric.shift, kNumLockOn);
}

// Holds Alt, types on the keypad and releases Alt, with the composed code expected at the release.
TEST(BiosKeymap, AltKeypadComposesACharacter) {
    struct Case {
        const char* name;
        ScanBytes while_alt_down;
        const char* actions;
    };
    // The scan codes stand for digits: 4Dh is 6 and 4Ch is 5, making 65 or 41h; 50h, 50h, 4Bh make
    // 224 or E0h. In the fifth case the 1 typed first is discarded by the A key, so releasing Alt
    // adds nothing to 1E00h.
    const Case cases[] = {
        {"65", {0x4D, 0xCD, 0x4C, 0xCC}, "key 0041"},
        {"224 keeps E0h", {0x50, 0xD0, 0x50, 0xD0, 0x4B, 0xCB}, "key 00E0"},
        {"256 wraps to 0: nothing", {0x50, 0xD0, 0x4C, 0xCC, 0x4D, 0xCD}, ""},
        {"0 stores nothing", {0x52, 0xD2}, ""},
        {"another key starts over", {0x4F, 0xCF, 0x1E, 0x9E}, "key 1E00"},
        {"grey keys do not compose", {0xE0, 0x47, 0xE0, 0xC7}, "key 9700"},
    };
    for (const Case& c : cases) {
        // NumLock must not matter, as digits are recognised by scan code before the lock is
        // consulted.
        for (uint8_t locks : {uint8_t{0}, uint8_t{kNumLockOn}}) {
            KeyboardFlags flags{locks, 0, 0, 0};
            std::string got = feed(flags, {0x38});
            got += feed(flags, c.while_alt_down);
            const std::string up = feed(flags, {0xB8});
            // Joins the two parts the way feed() does, so one text covers the actions during the
            // hold and at the release.
            if (!got.empty() && !up.empty()) got += ", ";
            got += up;
            EXPECT_EQ(got, c.actions) << c.name;
            // A number left over here would become the leading digits of the next one.
            EXPECT_EQ(flags.alt_input, 0) << c.name;
        }
    }
}

// Follows one pause from start to end with a single set of flags.
TEST(BiosKeymap, PauseHoldsUntilTheNextKey) {
    KeyboardFlags flags{0, 0, 0, 0};
    EXPECT_EQ(press(flags, {}, Key::Pause), "pause");
    EXPECT_TRUE(flags.shift2 & kPaused);
    EXPECT_EQ(feed(flags, {0x2A, 0xAA, 0x3A, 0xBA}), "");  // shift and lock keys act, but do not end it
    EXPECT_TRUE(flags.shift2 & kPaused);
    EXPECT_EQ(flags.shift, kCapsLockOn);
    EXPECT_EQ(feed(flags, {0x1E, 0x9E}), "");  // ends the pause and is dropped
    EXPECT_FALSE(flags.shift2 & kPaused);
    // The capital A shows two things: keys work again, and the CapsLock press made during the
    // pause took effect.
    EXPECT_EQ(feed(flags, {0x1E, 0x9E}), "key 1E41");
}

// Sends the SysReq make code three times with Alt held and expects one down and one up. The final
// zero covers both the SysReq and the left Alt bit.
TEST(BiosKeymap, SysReqRepeatsAreDropped) {
    KeyboardFlags flags{0, 0, 0, 0};
    EXPECT_EQ(feed(flags, {0x38, 0x54, 0x54, 0x54, 0xD4, 0xB8}), "sysreq-down, sysreq-up");
    EXPECT_EQ(flags.shift2, 0);
}

// A buffered word with what each INT 16h view makes of it; nullopt means that the older functions
// discard it.
struct ViewCase {
    uint16_t buffered;
    std::optional<uint16_t> compatible;
    uint16_t extended;
};

// The cases lie on both sides of each rule: 84E0h passes the scan code limit and 8500h does not,
// and E0h or F0h is a marker in 48E0h and 01F0h but a plain character when the scan code is 0.
TEST(Int16Views, CompatibleAndExtendedReads) {
    const ViewCase cases[] = {
        {0x1E61, 0x1E61, 0x1E61},        // ordinary key
        {0x48E0, 0x4800, 0x48E0},        // grey Up
        {0x84E0, 0x8400, 0x84E0},        // Ctrl+grey PgUp existed on the 84-key keyboard
        {0x8DE0, std::nullopt, 0x8DE0},  // Ctrl+grey Up did not
        {0xE00D, 0x1C0D, 0xE00D},        // grey Enter
        {0xE00A, 0x1C0A, 0xE00A},        // Ctrl+grey Enter
        {0xE02F, 0x352F, 0xE02F},        // grey "/"
        {0x8500, std::nullopt, 0x8500},  // F11
        {0x8C00, std::nullopt, 0x8C00},  // Alt+F12
        {0x9800, std::nullopt, 0x9800},  // Alt+grey Up
        {0x01F0, std::nullopt, 0x0100},  // Alt+Esc
        {0x4CF0, std::nullopt, 0x4C00},  // keypad 5 in cursor mode
        {0x00E0, 0x00E0, 0x00E0},        // Alt+keypad 224
        {0x00F0, 0x00F0, 0x00F0},        // Alt+keypad 240
        {0x0000, 0x0000, 0x0000},        // Ctrl+Break
        {0x7100, 0x7100, 0x7100},        // Alt+F10
    };
    for (const ViewCase& c : cases) {
        // std::hex makes a failure name the buffered word in the notation of the table.
        EXPECT_EQ(compatible_key(c.buffered), c.compatible) << std::hex << c.buffered;
        EXPECT_EQ(extended_key(c.buffered), c.extended) << std::hex << c.buffered;
    }
}

}  // namespace
}  // namespace pcsim::input
