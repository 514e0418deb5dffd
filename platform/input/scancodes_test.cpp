/*
 * Checks the key tables and the sequences built from them against bytes written out by hand, so a
 * wrong table entry can't confirm itself. Names are tried in both directions, then whole presses
 * with and without held modifiers, then typed characters, and last the fixed-size byte buffer
 * beneath them. Sequences are turned into hex text by one helper before comparing, so a failure
 * prints both sides readably. Refusals are expected as an empty optional, not as an empty
 * sequence.
 */
#include "platform/input/scancodes.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pcsim::input {
namespace {

// "2A 1E 9E AA" <-> bytes, for readable tables and failure messages.
std::string hex(const ScanBytes& bytes) {
    // The separator goes in front of each byte except the first, so the result has no trailing
    // blank and can be compared exactly with the literals in the tables.
    std::string out;
    for (uint8_t b : bytes.view()) {
        // Four characters hold the longest piece: a blank, two hex digits and the terminating
        // zero.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", b);
        out += buf;
    }
    return out;
}

// Walks the enum by number, which works because its values run from 0 without gaps and kKeyCount
// is taken from the last one, SysReq. A key added after SysReq would escape this test until
// kKeyCount follows it. Two keys whose names differ only in case would fail here, since the lookup
// could return just one of them.
TEST(KeyNames, EveryKeyIsFoundByItsName) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key);
    }
}

// Besides letter case, this pins the spelling of names that are punctuation: "kp+" and "KP." for
// keypad keys, and a single backslash, written as two in the C++ literal.
TEST(KeyNames, CaseDoesNotMatter) {
    const std::pair<const char*, Key> cases[] = {
        {"enter", Key::Enter},   {"ENTER", Key::Enter}, {"pgup", Key::PgUp}, {"kpenter", Key::KPEnter},
        {"kp+", Key::KPPlus},    {"A", Key::A},         {"a", Key::A},       {"f12", Key::F12},
        {"sysreq", Key::SysReq}, {"rctrl", Key::RCtrl}, {"KP.", Key::KPDot}, {"\\", Key::Backslash},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(key_from_name(name), key) << name;
}

// A name must match as a whole: "Entr" and "KP" are mere beginnings of names, "Escape " is a
// longer word with a trailing blank, and "Ctrl+C" is a combination. "!" is refused because it is a
// shifted character of the 1 key, not a key name; characters go through char_press instead.
TEST(KeyNames, UnknownNamesAreRefused) {
    for (const char* name : {"", "Entr", "Ctrl+C", "!", "KP", "F13", "Escape "}) {
        EXPECT_EQ(key_from_name(name), std::nullopt) << name;
    }
}

// One row of the key_press tables. The refusal test leaves bytes as "" and doesn't compare it.
struct PressCase {
    std::vector<Key> modifiers;
    Key key;
    const char* bytes;
};

// The rows cover plain keys, E0-prefixed twins of keypad keys (Up against KP8), and the keys whose
// own bytes change with the modifier held. Shift and Alt with Break show the nesting: 2A 38 are
// the given makes, 1D is the implied Ctrl pressed last, E0 46 E0 C6 is the key, then 9D B8 AA
// releases the three in reverse. Where Ctrl is given already, no second 1D appears; with RCtrl
// held, Pause also turns into Break, without a left Ctrl being added.
TEST(KeyPress, BytesAsTheKeyboardSendsThem) {
    const PressCase cases[] = {
        {{}, Key::Esc, "01 81"},
        {{}, Key::A, "1E 9E"},
        {{}, Key::Up, "E0 48 E0 C8"},
        {{}, Key::KP8, "48 C8"},
        {{}, Key::Del, "E0 53 E0 D3"},
        {{}, Key::KPDot, "53 D3"},
        {{}, Key::KPEnter, "E0 1C E0 9C"},
        {{}, Key::KPSlash, "E0 35 E0 B5"},
        {{}, Key::KPStar, "37 B7"},
        {{}, Key::RAlt, "E0 38 E0 B8"},
        {{}, Key::RShift, "36 B6"},
        {{}, Key::F11, "57 D7"},
        {{}, Key::F12, "58 D8"},
        {{}, Key::Key102, "56 D6"},
        {{}, Key::Pause, "E1 1D 45 E1 9D C5"},
        {{}, Key::PrtSc, "E0 2A E0 37 E0 B7 E0 AA"},
        {{Key::Shift}, Key::PrtSc, "2A E0 37 E0 B7 AA"},
        {{Key::Ctrl}, Key::PrtSc, "1D E0 37 E0 B7 9D"},
        {{Key::Alt}, Key::PrtSc, "38 54 D4 B8"},
        {{}, Key::SysReq, "38 54 D4 B8"},
        {{Key::Alt}, Key::SysReq, "38 54 D4 B8"},
        {{}, Key::Break, "1D E0 46 E0 C6 9D"},
        {{Key::Ctrl}, Key::Break, "1D E0 46 E0 C6 9D"},
        {{Key::Ctrl}, Key::Pause, "1D E0 46 E0 C6 9D"},
        {{Key::RCtrl}, Key::Pause, "E0 1D E0 46 E0 C6 E0 9D"},
        {{Key::Shift, Key::Alt}, Key::Break, "2A 38 1D E0 46 E0 C6 9D B8 AA"},
        {{Key::Alt, Key::Shift}, Key::Pause, "38 2A E1 1D 45 E1 9D C5 AA B8"},
        {{Key::Ctrl, Key::Alt}, Key::Del, "1D 38 E0 53 E0 D3 B8 9D"},
        {{Key::Shift}, Key::Tab, "2A 0F 8F AA"},
        {{Key::Ctrl}, Key::Shift, "1D 2A AA 9D"},
    };
    for (const PressCase& c : cases) {
        const std::optional<ScanBytes> bytes = key_press(c.modifiers, c.key);
        // The fatal form is needed because the next line dereferences the optional; it ends the
        // test at the first row that yields nothing.
        ASSERT_TRUE(bytes.has_value()) << key_name(c.key);
        EXPECT_EQ(hex(*bytes), c.bytes) << key_name(c.key);
    }
}

// The three ways to be refused: a modifier given twice, the pressed key also being held as a
// modifier, and a held key that is no modifier at all.
TEST(KeyPress, InvalidModifiersAreRefused) {
    const PressCase cases[] = {
        {{Key::Ctrl, Key::Ctrl}, Key::C, ""},
        {{Key::Ctrl}, Key::Ctrl, ""},
        {{Key::A}, Key::B, ""},
    };
    for (const PressCase& c : cases)
        EXPECT_EQ(key_press(c.modifiers, c.key), std::nullopt) << key_name(c.key);
}

// Pairs that share a key differ only by the Shift bytes around them: the apostrophe is 28 A8 and
// the double quote 2A 28 A8 AA.
TEST(CharPress, UsLayoutWithShiftWhereNeeded) {
    const std::pair<char, const char*> cases[] = {
        {'a', "1E 9E"},       {'A', "2A 1E 9E AA"}, {'z', "2C AC"},       {'0', "0B 8B"},
        {'!', "2A 02 82 AA"}, {'@', "2A 03 83 AA"}, {' ', "39 B9"},       {'"', "2A 28 A8 AA"},
        {'\'', "28 A8"},      {'~', "2A 29 A9 AA"}, {'`', "29 A9"},       {'\\', "2B AB"},
        {'|', "2A 2B AB AA"}, {'+', "2A 0D 8D AA"}, {'?', "2A 35 B5 AA"}, {'}', "2A 1B 9B AA"},
    };
    for (const auto& [c, bytes] : cases) {
        const std::optional<ScanBytes> got = char_press(c);
        ASSERT_TRUE(got.has_value()) << c;
        EXPECT_EQ(hex(*got), bytes) << c;
    }
}

// Counts in an int, so a failure prints the character's number, which stays readable for the blank
// and for quotes.
TEST(CharPress, EveryPrintableAsciiCharacterHasAKey) {
    for (int c = 0x20; c <= 0x7E; ++c) EXPECT_TRUE(char_press(static_cast<char>(c)).has_value()) << c;
}

// Control characters are refused even where a key would produce them, such as Tab and Enter. The
// values from 80h up are negative where char is signed, so a lookup that indexed a table with the
// plain char would go wrong on them.
TEST(CharPress, CharactersWithoutAUsKeyAreRefused) {
    for (char c : {'\0', '\t', '\n', '\x1B', '\x7F', '\x82', '\xE9'}) {
        // Going through unsigned char prints E9h as 233 instead of -23 where char is signed.
        EXPECT_EQ(char_press(c), std::nullopt) << static_cast<int>(static_cast<unsigned char>(c));
    }
}

// Probes both sides of the 12-byte limit: 10 + 3 bytes must be refused whole, not cut to fit,
// while 10 + 2 fill the buffer exactly. The second append also relies on the refused one having
// left the size at 10.
TEST(ScanBytes, AppendRefusesWhatDoesNotFit) {
    ScanBytes b{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_FALSE(b.append(ScanBytes{11, 12, 13}));
    EXPECT_EQ(b.size(), 10u);
    EXPECT_TRUE(b.append(ScanBytes{11, 12}));
    EXPECT_EQ(b.size(), kMaxScanBytes);
}

}  // namespace
}  // namespace pcsim::input
