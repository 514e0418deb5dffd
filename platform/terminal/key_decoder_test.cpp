/*
 * Checks the decoder by comparing text. describe() renders what came out, and keys() renders a key
 * script in the same form, so the tables can name keys instead of scan codes. One table is fed
 * both whole and byte by byte, which must give the same result. The other tests cover flushing, a
 * sequence that does not end, the protocol that reports releases, and the answer that offers it.
 */
#include "platform/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/input/key_script.hpp"

namespace pcsim::terminal {
namespace {

std::string hex(std::span<const uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        // Room for the separating space, two hex digits and the terminator.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", b);
        out += buf;
    }
    return out;
}

std::string describe(const std::vector<TerminalInput>& inputs) {
    // These names are indexed by the enum values, so both lists must keep the order of Action and
    // Button in MouseReport.
    static const char* const kActions[] = {"press", "release", "motion", "wheel-up", "wheel-down"};
    static const char* const kButtons[] = {"left", "middle", "right", "none"};
    std::string out;
    for (const TerminalInput& in : inputs) {
        // The bar separates inputs, while the bytes inside one input are separated by spaces, so a
        // key split over two inputs would not compare equal to one press.
        if (!out.empty()) out += " | ";
        if (const auto* keys = std::get_if<input::ScanBytes>(&in)) {
            out += hex(keys->view());
        } else if (const auto* key = std::get_if<KeyEvent>(&in)) {
            out += std::string(key->down ? "down " : "up ") + std::string(input::key_name(key->key));
        } else {
            const MouseReport& m = std::get<MouseReport>(in);
            out += std::string("mouse ") + kActions[static_cast<int>(m.action)] + " " +
                   kButtons[static_cast<int>(m.button)] + " " + std::to_string(m.column) + "," +
                   std::to_string(m.row) + (m.shift ? " shift" : "") + (m.alt ? " alt" : "") +
                   (m.ctrl ? " ctrl" : "");
        }
    }
    return out;
}

// The bytes of keys written as a key script, in the same form as describe().
std::string keys(const char* script) {
    const input::KeyScriptParseResult r = input::parse_key_script(script, "expected");
    EXPECT_TRUE(r.ok()) << r.error();
    // The expectation above does not stop the test, so a script that fails to parse has to leave
    // here before r.script() is used.
    if (!r.ok()) return {};
    std::string out;
    // One script event stands for one decoder input: "a b Up c" gives four parts.
    for (const input::KeyScriptEvent& e : r.script().events) {
        if (!out.empty()) out += " | ";
        out += hex({e.scan, e.length});
    }
    return out;
}

// The span borrows the characters, so the string must outlive it; the callers here pass literals.
std::span<const uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Case {
    // A view with its length, so that a 00h byte can be part of the input. The table writes that
    // case with the sv suffix, since a plain literal would end at the zero.
    std::string_view terminal;  // bytes as the terminal sends them
    const char* expected;       // key script, or a mouse description when it starts with "mouse"
};

using namespace std::string_view_literals;

// clang-format off
const Case kCases[] = {
    // plain bytes
    {"a", "a"}, {"A", "Shift+a"}, {"!", "Shift+1"}, {" ", "Space"}, {"~", "Shift+`"}, {"\\", "\\"},
    {"\r", "Enter"}, {"\t", "Tab"}, {"\x7f", "Backspace"}, {"\x08", "Backspace"},
    {"\x03", "Ctrl+c"}, {"\x01", "Ctrl+a"}, {"\x1a", "Ctrl+z"}, {"\x0a", "Ctrl+j"}, {"\x11", "Ctrl+q"},
    {"\0"sv, "Ctrl+2"}, {"\x1c", "Break"}, {"\x1d", "Ctrl+]"}, {"\x1e", "Ctrl+6"}, {"\x1f", "Ctrl+-"},
    {"ab\x1b[Ac", "a b Up c"},
    // cursor and editing keys
    {"\x1b[A", "Up"}, {"\x1b[B", "Down"}, {"\x1b[C", "Right"}, {"\x1b[D", "Left"},
    {"\x1bOA", "Up"}, {"\x1bOD", "Left"},
    {"\x1b[H", "Home"}, {"\x1b[F", "End"}, {"\x1b[1~", "Home"}, {"\x1b[4~", "End"},
    {"\x1b[7~", "Home"}, {"\x1b[8~", "End"}, {"\x1bOH", "Home"}, {"\x1bOF", "End"},
    {"\x1b[2~", "Ins"}, {"\x1b[3~", "Del"}, {"\x1b[5~", "PgUp"}, {"\x1b[6~", "PgDn"},
    {"\x1b[E", "KP5"}, {"\x1b[Z", "Shift+Tab"},
    // function keys
    {"\x1bOP", "F1"}, {"\x1bOQ", "F2"}, {"\x1bOR", "F3"}, {"\x1bOS", "F4"},
    {"\x1b[11~", "F1"}, {"\x1b[12~", "F2"}, {"\x1b[13~", "F3"}, {"\x1b[14~", "F4"}, {"\x1b[15~", "F5"},
    {"\x1b[17~", "F6"}, {"\x1b[18~", "F7"}, {"\x1b[19~", "F8"}, {"\x1b[20~", "F9"}, {"\x1b[21~", "F10"},
    {"\x1b[23~", "F11"}, {"\x1b[24~", "F12"},
    {"\x1b[[A", "F1"}, {"\x1b[[B", "F2"}, {"\x1b[[C", "F3"}, {"\x1b[[D", "F4"}, {"\x1b[[E", "F5"},
    // xterm modifiers
    {"\x1b[1;5A", "Ctrl+Up"}, {"\x1b[1;2B", "Shift+Down"}, {"\x1b[1;3C", "Alt+Right"},
    {"\x1b[1;6D", "Ctrl+Shift+Left"}, {"\x1b[1;7H", "Ctrl+Alt+Home"}, {"\x1b[1;9A", "Alt+Up"},
    {"\x1b[5;5~", "Ctrl+PgUp"}, {"\x1b[3;3~", "Alt+Del"}, {"\x1b[1;2P", "Shift+F1"},
    {"\x1b[15;5~", "Ctrl+F5"}, {"\x1b[24;2~", "Shift+F12"}, {"\x1b[1;5Z", "Ctrl+Shift+Tab"},
    // Alt by a leading ESC
    {"\x1bx", "Alt+x"}, {"\x1bX", "Alt+Shift+x"}, {"\x1b\x01", "Ctrl+Alt+a"}, {"\x1b\r", "Alt+Enter"},
    {"\x1b" "1", "Alt+1"}, {"\x1b\x7f", "Alt+Backspace"}, {"\x1b\x1b[A", "Esc Up"},
    // dropped
    {"\x1b[99~x", "x"}, {"\x1b[?1;2cx", "x"}, {"\x1b[200~y\x1b[201~", "y"}, {"\x1b[1;5Xz", "z"},
    {"a\xc3\xa9" "b", "a b"}, {"\xe2\x82\xac", ""}, {"\x80" "a", "a"}, {"\xf0\x9f\x98\x80" "b", "b"},
    // SGR mouse reports
    {"\x1b[<0;10;5M", "mouse press left 9,4"}, {"\x1b[<0;10;5m", "mouse release left 9,4"},
    {"\x1b[<2;1;1M", "mouse press right 0,0"}, {"\x1b[<1;80;25M", "mouse press middle 79,24"},
    {"\x1b[<32;3;4M", "mouse motion left 2,3"}, {"\x1b[<35;3;4M", "mouse motion none 2,3"},
    {"\x1b[<64;1;1M", "mouse wheel-up none 0,0"}, {"\x1b[<65;1;1M", "mouse wheel-down none 0,0"},
    {"\x1b[<16;2;2M", "mouse press left 1,1 ctrl"}, {"\x1b[<12;2;2M", "mouse press left 1,1 shift alt"},
};
// clang-format on

std::string expected(const Case& c) {
    const std::string_view e = c.expected;
    // A mouse report has no key script, so its text is compared directly with what describe()
    // prints.
    return e.starts_with("mouse") ? std::string(e) : keys(c.expected);
}

TEST(KeyDecoder, WholeSequences) {
    for (const Case& c : kCases) {
        KeyDecoder d;
        std::vector<TerminalInput> got = d.feed(bytes_of(c.terminal));
        // Nothing may be left waiting, even after a dropped sequence: the cases all end on a
        // complete key, sequence or character.
        EXPECT_FALSE(d.pending()) << c.expected;
        EXPECT_EQ(describe(got), expected(c)) << c.expected;
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    for (const Case& c : kCases) {
        KeyDecoder d;
        std::vector<TerminalInput> got;
        // Feeding single bytes makes the decoder stop at each point inside a sequence and start
        // again from its ESC. The joined output must not show a difference, and no early Esc or
        // Alt key may slip out.
        for (uint8_t b : bytes_of(c.terminal)) {
            const std::vector<TerminalInput> part = d.feed({&b, 1});
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(describe(got), expected(c)) << c.expected;
    }
}

TEST(KeyDecoder, FlushResolvesWhatIsKept) {
    const Case cases[] = {
        {"\x1b", "Esc"},
        {"\x1b\x1b", "Esc Esc"},
        {"\x1b[", "Alt+["},
        {"\x1bO", "Alt+Shift+o"},
        {"\x1b[1;5", "Alt+[ 1 ; 5"},
        {"\x1b[[", "Alt+[ ["},
        {"\xc3", ""},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        std::vector<TerminalInput> got = d.feed(bytes_of(c.terminal));
        EXPECT_TRUE(d.pending()) << c.expected;
        // The feed may already have produced something: for ESC ESC the first is typed at once and
        // the second waits, so both results are joined before comparing.
        const std::vector<TerminalInput> flushed = d.flush();
        got.insert(got.end(), flushed.begin(), flushed.end());
        EXPECT_EQ(describe(got), expected(c)) << c.expected;
        EXPECT_FALSE(d.pending()) << c.expected;
        // Shows that no half-read sequence survives the flush: a letter sent afterwards is just
        // that letter.
        EXPECT_EQ(describe(d.feed(bytes_of("a"))), keys("a")) << c.expected;
    }
}

TEST(KeyDecoder, FlushWithNothingKeptDoesNothing) {
    KeyDecoder d;
    EXPECT_EQ(describe(d.feed(bytes_of("\x1b[A"))), keys("Up"));
    // The arrow was complete, so no bytes were kept and there is no Esc to make up.
    EXPECT_TRUE(d.flush().empty());
}

TEST(KeyDecoder, OverlongSequenceIsNotKeptForever) {
    KeyDecoder d;
    d.feed(bytes_of("\x1b["));
    // With ESC [ already kept, the thirtieth semicolon brings the sequence to 32 bytes and it is
    // dropped. The other 70 are decoded as plain keys, one by one, and leave nothing behind.
    for (int i = 0; i < 100; ++i) d.feed(bytes_of(";"));
    EXPECT_FALSE(d.pending());
}

// The protocol that reports every key's press and release: keys go down and up, repeats and
// unknown codes are dropped, and modifiers arrive as keys of their own.
TEST(KeyDecoder, KeyEventsOfTheReleaseProtocol) {
    // clang-format off
    const Case cases[] = {
        {"\x1b[97u", "down a"}, {"\x1b[97;1:3u", "up a"}, {"\x1b[97;1:2u", ""}, {"\x1b[97;2u", "down a"},
        {"\x1b[57441;2u\x1b[97;2u\x1b[97;2:3u\x1b[57441;1:3u", "down Shift | down a | up a | up Shift"},
        {"\x1b[13u", "down Enter"}, {"\x1b[27;1:3u", "up Esc"}, {"\x1b[32u", "down Space"},
        {"\x1b[9u", "down Tab"}, {"\x1b[127u", "down Backspace"}, {"\x1b[49u", "down 1"},
        {"\x1b[59u", "down ;"}, {"\x1b[57442;5u", "down Ctrl"}, {"\x1b[57448;1:3u", "up RCtrl"},
        {"\x1b[57443;3u", "down Alt"}, {"\x1b[57449u", "down RAlt"}, {"\x1b[57447u", "down RShift"},
        {"\x1b[57362u", "down Pause"}, {"\x1b[57361;1:3u", "up PrtSc"}, {"\x1b[57358u", "down CapsLock"},
        {"\x1b[57360u", "down NumLock"}, {"\x1b[57399u", "down KP0"}, {"\x1b[57414u", "down KPEnter"},
        {"\x1b[57413u", "down KP+"}, {"\x1b[57417u", "down KP4"},
        {"\x1b[A", "down Up"}, {"\x1b[1;1:3A", "up Up"}, {"\x1b[1;5:2B", ""}, {"\x1b[1;5C", "down Right"},
        {"\x1b[P", "down F1"}, {"\x1b[1;1:3S", "up F4"}, {"\x1b[13~", "down F3"}, {"\x1b[24;1:3~", "up F12"},
        {"\x1b[3;1:2~", ""}, {"\x1b[5~", "down PgUp"},
        // dropped: keys the PC lacks, unknown event types, a sequence cut by a bad byte
        {"\x1b[57376u", ""}, {"\x1b[57444u", ""}, {"\x1b[97;1:7u", ""}, {"\x1b[200u", ""},
        {"\x1b[97;1:\x01", "Ctrl+a"},
        // plain bytes, pasted text, still type as before
        {"x", "x"},
    };
    // clang-format on
    for (const Case& c : cases) {
        KeyDecoder d;
        // The mode is read when decoding starts, so it has to be set before the bytes are fed.
        d.set_key_events(true);
        std::vector<TerminalInput> got = d.feed(bytes_of(c.terminal));
        const std::string_view e = c.expected;
        // An expectation that is empty or begins with "down" or "up" is the text of describe()
        // itself. The rest are key scripts, for bytes that still give whole presses in this mode,
        // such as a plain x.
        const std::string want =
            e.starts_with("down") || e.starts_with("up") || e.empty() ? std::string(e) : keys(c.expected);
        // The message leaves out the first byte, which is ESC in nearly all the cases and would
        // upset the terminal that prints it.
        EXPECT_EQ(describe(got), want) << c.terminal.substr(1);
        // The same bytes one read at a time.
        KeyDecoder split;
        split.set_key_events(true);
        got.clear();
        for (uint8_t b : bytes_of(c.terminal)) {
            const std::vector<TerminalInput> part = split.feed({&b, 1});
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(describe(got), want) << "split: " << c.terminal.substr(1);
    }
}

TEST(KeyDecoder, TheProtocolsAnswerIsSeenAndItsKeysOnlyOnceAsked) {
    KeyDecoder d;
    // A reply marked with "?" but ending in "c" is dropped without counting as an offer; that
    // takes a final "u".
    EXPECT_EQ(describe(d.feed(bytes_of("\x1b[?62;22c"))), "");
    EXPECT_FALSE(d.take_key_events_offered()) << "the device attributes alone: no such protocol";
    // The protocol's answer comes first and the device attributes after it in the same read, so
    // the offer has to outlast the later sequence. Flags of 0 still count.
    EXPECT_EQ(describe(d.feed(bytes_of("\x1b[?0u\x1b[?62c"))), "");
    EXPECT_TRUE(d.take_key_events_offered());
    EXPECT_FALSE(d.take_key_events_offered()) << "once";
    // Taking the offer does not switch the mode on; that needs set_key_events. Until then a final
    // "u" matches no letter key and the sequence is dropped.
    EXPECT_EQ(describe(d.feed(bytes_of("\x1b[97u"))), "") << "not a key before the protocol is on";
    // With the mode still off, the modifier parameter is used and the arrow gives a full press
    // with Ctrl.
    EXPECT_EQ(describe(d.feed(bytes_of("\x1b[1;5A"))), keys("Ctrl+Up"));
}

}  // namespace
}  // namespace pcsim::terminal
