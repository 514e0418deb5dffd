/*
 * Checks that key scripts parse into the right events or fail with the right message, and that a
 * loaded store hands its events out in order. Tables pair scripts with expected text: describe
 * flattens the parsed events into one line to compare, while bad scripts are compared by their
 * whole message, position included. The store tests fill a record with load_into and then
 * alternate next_event and advance, since looking at an event does not move past it. Paths live in
 * a pool apart from the events, so describe needs the pool its event came from.
 */
#include "platform/input/key_script.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace pcsim::input {
namespace {

// The kind decides which member of the union is read, so a new kind needs a case here before the
// tables can show it. The pool must reach at least to the event's path offset, because substr
// throws std::out_of_range beyond the end.
std::string describe(const KeyScriptEvent& e, std::string_view pool) {
    char buf[64];
    // FTAPE: has to be tested before the general tape check, which covers 80h too and would print
    // it as STAPE0:. The SCSI tapes count from 81h, so 87h gives 87h - 81h + 1 = 7, STAPE7:. What
    // remains is a drive letter, 0 giving A:.
    const auto drive = [&] {
        if (e.drive == kFloppyTapeDevice) return std::string("FTAPE:");
        if (is_tape_device(e.drive)) return "STAPE" + std::to_string(e.drive - kScsiTapeDevice + 1) + ":";
        return std::string(1, static_cast<char>('A' + e.drive)) + ":";
    };
    // Indexed directly by arg, so the order must follow MouseButton and a mouse button event must
    // carry 0 or 1.
    const char* const kButtons[] = {"left", "right"};
    // The record stores kind as a plain byte, so it is cast back to the enum; a value without a
    // case ends in "invalid".
    switch (static_cast<KeyEventKind>(e.kind)) {
        case KeyEventKind::Key: {
            std::string s = "key";
            // Only the first length bytes of scan belong to the event. Enter has length 2 and
            // prints "key 1C 9C"; the unused rest of the array stays out of the comparison.
            for (int i = 0; i < e.length; ++i) {
                std::snprintf(buf, sizeof buf, " %02X", e.scan[i]);
                s += buf;
            }
            return s;
        }
        case KeyEventKind::Pause:
            // Printed in the stored unit, so the tables also check the conversion: 500ms must
            // arrive as 500000000.
            return "pause " + std::to_string(e.pause.duration_ns) + "ns";
        case KeyEventKind::InsertMedia:
            // A cartridge goes in without a path, so the text stops at the device and the path
            // fields are left unread.
            if (is_tape_device(e.drive)) return "insert " + drive();
            return "insert " + drive() + " " + std::string(pool.substr(e.path.offset, e.path.length));
        case KeyEventKind::EraseMedia:
            return "erase " + drive();
        case KeyEventKind::EjectMedia:
            return "eject " + drive();
        case KeyEventKind::WriteProtect:
            return "protect " + drive() + (e.arg ? " on" : " off");
        case KeyEventKind::MouseMove:
            return "mouse move " + std::to_string(e.mouse.x) + " " + std::to_string(e.mouse.y);
        case KeyEventKind::MousePress:
            return std::string("mouse press ") + kButtons[e.arg];
        case KeyEventKind::MouseRelease:
            return std::string("mouse release ") + kButtons[e.arg];
        case KeyEventKind::MouseClick:
            return std::string("mouse click ") + kButtons[e.arg];
        case KeyEventKind::MouseDoubleClick:
            return std::string("mouse dblclick ") + kButtons[e.arg];
        case KeyEventKind::CibPress:
            // The button argument is a bit mask, not an index: RESET prints as 1, VOLUME as 2, F1
            // as 4 and F2 as 8.
            return "cib press " + std::to_string(e.arg);
        case KeyEventKind::CibRelease:
            return "cib release " + std::to_string(e.arg);
        case KeyEventKind::CibClick:
            return "cib click " + std::to_string(e.arg);
        case KeyEventKind::CibUps:
            return "cib ups " + std::to_string(e.arg);
        case KeyEventKind::KeyDown:
        case KeyEventKind::KeyUp: {
            // Both kinds keep their bytes in scan with their count in length, so one branch serves
            // them and the word in front tells a make from a break.
            std::string s = e.kind == uint8_t(KeyEventKind::KeyDown) ? "down" : "up";
            for (int i = 0; i < e.length; ++i) {
                std::snprintf(buf, sizeof buf, " %02X", e.scan[i]);
                s += buf;
            }
            return s;
        }
        case KeyEventKind::KeyHold: {
            // A hold carries two byte strings and so two counts: length for the make, and arg,
            // which means something else in other kinds, for the break. The slash shows where one
            // ends; PrtSc fills both four-byte arrays and gives "E0 2A E0 37 / E0 B7 E0 AA".
            std::string s = "hold";
            for (int i = 0; i < e.length; ++i) {
                std::snprintf(buf, sizeof buf, " %02X", e.hold.make[i]);
                s += buf;
            }
            s += " /";
            for (int i = 0; i < e.arg; ++i) {
                std::snprintf(buf, sizeof buf, " %02X", e.hold.brk[i]);
                s += buf;
            }
            return s + " " + std::to_string(e.hold.duration_ms) + "ms";
        }
        case KeyEventKind::MouseBy:
            return "mouse by " + std::to_string(e.counts.dx) + " " + std::to_string(e.counts.dy);
        default:
            return "invalid";
    }
}

std::string describe(const ParsedKeyScript& s) {
    std::string out;
    for (const KeyScriptEvent& e : s.events) {
        // Testing the text built so far for emptiness puts the separator between events and not
        // before the first, as no event is described by an empty string. A script without events
        // gives "".
        if (!out.empty()) out += " | ";
        out += describe(e, s.pool);
    }
    return out;
}

// A script and the text describe must give for all of its events together.
struct GoodCase {
    const char* script;
    const char* events;
};

TEST(KeyScriptParse, GoodScripts) {
    // Some rows differ by one detail. Break alone and Ctrl+Break give the same bytes, as the
    // missing Ctrl is supplied. "pause 500ms" is a wait, yet "pause", a new line and "5" are the
    // Pause key and the 5 key, because the word after pause counts only on the same line. KP+ ends
    // in the character that joins modifiers and is still a key name.
    const GoodCase cases[] = {
        {"", ""},
        {"  # only a comment\n\n", ""},
        {"Enter", "key 1C 9C"},
        {"enter ESC f1 Up a A 1 ;",
         "key 1C 9C | key 01 81 | key 3B BB | key E0 48 E0 C8 | key 1E 9E | key 1E 9E | "
         "key 02 82 | key 27 A7"},
        {"Ctrl+C", "key 1D 2E AE 9D"},
        {"ctrl+alt+del", "key 1D 38 E0 53 E0 D3 B8 9D"},
        {"Shift+Tab Alt+X", "key 2A 0F 8F AA | key 38 2D AD B8"},
        {"Ctrl+Break Break", "key 1D E0 46 E0 C6 9D | key 1D E0 46 E0 C6 9D"},
        {"Shift+KP+ KP+ kp- KP* KP/ KP. KPEnter KP0",
         "key 2A 4E CE AA | key 4E CE | key 4A CA | key 37 B7 | key E0 35 E0 B5 | key 53 D3 | key E0 1C E0 "
         "9C | "
         "key 52 D2"},
        {"Ctrl+-", "key 1D 0C 8C 9D"},
        {"Pause", "key E1 1D 45 E1 9D C5"},
        {"pause 500ms", "pause 500000000ns"},
        {"PAUSE 2s Esc", "pause 2000000000ns | key 01 81"},
        {"pause\n5", "key E1 1D 45 E1 9D C5 | key 06 86"},
        {"pause Enter", "key E1 1D 45 E1 9D C5 | key 1C 9C"},
        {"\"Hi!\"", "key 2A 23 A3 AA | key 17 97 | key 2A 02 82 AA"},
        {"\"a b\"", "key 1E 9E | key 39 B9 | key 30 B0"},
        {"\"\\\"\\\\\"", "key 2A 28 A8 AA | key 2B AB"},
        {"\"\"", ""},
        {"\"#\" # the text holds a hash", "key 2A 04 84 AA"},
        {"a#comment\nb", "key 1E 9E | key 30 B0"},
        {"insert A: disks/util.img eject b: protect A: ON protect a: off",
         "insert A: disks/util.img | eject B: | protect A: on | protect A: off"},
        {"insert stape1: eject FTAPE: protect Stape7: on erase STAPE2: insert A: x.img",
         "insert STAPE1: | eject FTAPE: | protect STAPE7: on | erase STAPE2: | insert A: x.img"},
        {"insert B: \"my disks/one.img\"", "insert B: my disks/one.img"},
        {"mouse move 10 5 mouse press left mouse release RIGHT mouse click left mouse dblclick right",
         "mouse move 10 5 | mouse press left | mouse release right | mouse click left | mouse dblclick "
         "right"},
        {"\tEnter\r\n\tEsc\r\n", "key 1C 9C | key 01 81"},
        {"cib press RESET cib release volume cib click F1 cib click f2 cib ups 0 cib ups 255",
         "cib press 1 | cib release 2 | cib click 4 | cib click 8 | cib ups 0 | cib ups 255"},
        {"press Up release up press Shift release RSHIFT", "down E0 48 | up E0 C8 | down 2A | up B6"},
        {"hold Space 11s hold PrtSc 500ms", "hold 39 / B9 11000ms | hold E0 2A E0 37 / E0 B7 E0 AA 500ms"},
        {"scan 2b ab\nscan E1 1D 45 E1 9D C5 00 01 02 03 04 05",
         "key 2B AB | key E1 1D 45 E1 9D C5 00 01 02 03 04 05"},
        {"mouse by -255 255 mouse by 0 -1", "mouse by -255 255 | mouse by 0 -1"},
    };
    for (const GoodCase& c : cases) {
        const KeyScriptParseResult r = parse_key_script(c.script, "keys");
        // A failed parse ends the test here, since script() on a result that holds an error would
        // throw std::bad_variant_access. A mere mismatch below lets the remaining rows run.
        ASSERT_TRUE(r.ok()) << c.script << ": " << r.error();
        EXPECT_EQ(describe(r.script()), c.events) << c.script;
    }
}

// A script that must fail and its complete message, starting with the source name "keys" that the
// loop passes in.
struct BadCase {
    const char* script;
    const char* error;
};

TEST(KeyScriptParse, BadScriptsNameLineColumnAndWord) {
    // A missing operand is reported at the start of its command, a bad one at its own first byte.
    // In "F1    Entr" two letters and four blanks put the bad word at column 7. An operand on the
    // next line does not count, so "insert" followed by a new line lacks its drive. In the scan
    // row, five characters and twelve bytes of three characters each put the thirteenth byte at 5
    // + 36 + 1 = 42.
    const BadCase cases[] = {
        {"Enter\nEsc\nF1    Entr", "keys:3:7: unknown key name \"Entr\""},
        {"Ctrl+Entr", "keys:1:6: unknown key name \"Entr\""},
        {"Ctl+C", "keys:1:1: unknown key name \"Ctl+C\""},
        {"Ctrl+", "keys:1:1: missing key after \"Ctrl+\""},
        {"Ctrl+Alt+ctrl+X", "keys:1:10: repeated modifier \"ctrl\""},
        {"Shift+Shift", "keys:1:7: repeated modifier \"Shift\""},
        {"!", "keys:1:1: unknown key name \"!\""},
        {"+", "keys:1:1: unknown key name \"+\""},
        {"  \"abc", "keys:1:3: unterminated text"},
        {"\"ab\ncd\"", "keys:1:1: unterminated text"},
        {"x \"a\\nb\"", "keys:1:5: unknown escape \"\\n\""},
        {"\"ab\"cd", "keys:1:5: expected white space after text"},
        {"\"caf\xC3\xA9\"", "keys:1:1: no US key for \"\\xC3\\xA9\""},  // raw bytes are not echoed
        {"\"a\tb\"", "keys:1:1: no US key for character 09h"},
        {"pause 5", "keys:1:7: bad duration \"5\""},
        {"pause 1.5s", "keys:1:7: bad duration \"1.5s\""},
        {"pause 10min", "keys:1:7: bad duration \"10min\""},
        {"pause 99999999999999999999ms", "keys:1:7: bad duration \"99999999999999999999ms\""},
        {"insert", "keys:1:1: missing drive after \"insert\""},
        {"insert\nA: x.img", "keys:1:1: missing drive after \"insert\""},
        {"insert AB x.img", "keys:1:8: bad drive \"AB\""},
        {"insert 1: x.img", "keys:1:8: bad drive \"1:\""},
        {"insert A:", "keys:1:1: missing path after \"insert A:\""},
        {"eject", "keys:1:1: missing drive after \"eject\""},
        {"protect A: maybe", "keys:1:12: expected \"on\" or \"off\", found \"maybe\""},
        {"protect b:", "keys:1:1: missing \"on\" or \"off\" after \"protect b:\""},
        {"erase A:", "keys:1:7: erase takes a tape (FTAPE:, STAPE1: to STAPE7:), not \"A:\""},
        {"eject STAPE8:", "keys:1:7: bad drive \"STAPE8:\""},
        {"\n  erase", "keys:2:3: missing drive after \"erase\""},
        {"mouse", "keys:1:1: missing action after \"mouse\""},
        {"mouse jump", "keys:1:7: unknown mouse action \"jump\""},
        {"mouse move 3", "keys:1:1: missing coordinates after \"mouse move\""},
        {"mouse move 3 -1", "keys:1:14: bad cell coordinate \"-1\""},
        {"mouse move 70000 1", "keys:1:12: bad cell coordinate \"70000\""},
        {"mouse click", "keys:1:1: missing button after \"mouse click\""},
        {"mouse click middle", "keys:1:13: expected \"left\" or \"right\", found \"middle\""},
        {"cib", "keys:1:1: missing action after \"cib\""},
        {"cib press", "keys:1:1: missing argument after \"cib press\""},
        {"cib press F3", "keys:1:11: expected RESET, VOLUME, F1 or F2, found \"F3\""},
        {"cib push F1", "keys:1:5: unknown cib action \"push\""},
        {"cib ups 256", "keys:1:9: expected a UPS reading of 0 to 255, found \"256\""},
        {"cib ups -1", "keys:1:9: expected a UPS reading of 0 to 255, found \"-1\""},
        {"press Entr", "keys:1:7: unknown key name \"Entr\""},
        {"release", "keys:1:1: missing key after \"release\""},
        {"press Pause", "keys:1:7: a key that cannot be held \"Pause\""},
        {"hold Space", "keys:1:1: missing duration after \"hold Space\""},
        {"hold Space 1.5s", "keys:1:12: bad duration \"1.5s\""},
        {"scan", "keys:1:1: missing bytes after \"scan\""},
        {"scan 1", "keys:1:6: bad scan byte \"1\""},
        {"scan 0x1C", "keys:1:6: bad scan byte \"0x1C\""},
        {"scan GG", "keys:1:6: bad scan byte \"GG\""},
        {"scan 00 01 02 03 04 05 06 07 08 09 0A 0B 0C", "keys:1:42: too many scan bytes (at most 12)"},
        {"mouse by 5", "keys:1:1: missing counts after \"mouse by\""},
        {"mouse by 256 0", "keys:1:10: expected counts of -255 to 255, found \"256\""},
        {"mouse by 0 -256", "keys:1:12: expected counts of -255 to 255, found \"-256\""},
        // The first error in the text is the one reported, however the text goes on.
        {"Entr \"abc", "keys:1:1: unknown key name \"Entr\""},
        {"a\nb\npause 1x\n\"caf\xC3\xA9\"\n\"ab", "keys:3:7: bad duration \"1x\""},
        {"protect A: \"on", "keys:1:12: unterminated text"},
        {"pause \"x\\y\"", "keys:1:9: unknown escape \"\\y\""},
    };
    for (const BadCase& c : cases) {
        const KeyScriptParseResult r = parse_key_script(c.script, "keys");
        // error() throws on a result that holds a script, so an unexpected success has to stop the
        // test before the comparison.
        ASSERT_FALSE(r.ok()) << c.script;
        EXPECT_EQ(r.error(), c.error) << c.script;
    }
}

TEST(KeyScriptParse, AHugeWordIsQuotedShortAndAByteOrderMarkIsSkipped) {
    // The message quotes the first 40 bytes of the word and puts the dots after the closing quote,
    // so a huge word cannot make a huge message.
    const KeyScriptParseResult r = parse_key_script(std::string(100 * 1024, 'x'), "keys");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "keys:1:1: unknown key name \"" + std::string(40, 'x') + "\"...");

    // The literal is split because a hex escape takes every hex digit that follows: joined up, the
    // E of Enter would become part of \xBF. The expected column is 7, counted from the E, so the
    // three bytes of the mark are not counted.
    const KeyScriptParseResult bom = parse_key_script(
        "\xEF\xBB\xBF"
        "Enter Entr",
        "keys");
    ASSERT_FALSE(bom.ok());
    EXPECT_EQ(bom.error(), "keys:1:7: unknown key name \"Entr\"");
    EXPECT_TRUE(parse_key_script("\xEF\xBB\xBF"
                                 "Enter",
                                 "keys")
                    .ok());
}

TEST(KeyScriptParse, CapacityLimits) {
    std::string full;
    for (std::size_t i = 0; i < kKeyScriptCapacity; ++i) full += "a\n";
    EXPECT_TRUE(parse_key_script(full, "keys").ok());
    const KeyScriptParseResult over = parse_key_script(full + "b", "keys");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "keys:4097:1: too many events (at most 4096)");

    // Four paths of 1000 bytes use 4000 of the 4096 in the pool, leaving 96, so the fifth path of
    // 97 is one byte too long. Its error points at the path, column 11, and not at the command.
    const std::string path(1000, 'p');
    std::string paths;
    for (int i = 0; i < 4; ++i) paths += "insert A: " + path + "\n";
    EXPECT_TRUE(parse_key_script(paths, "keys").ok());
    const KeyScriptParseResult pool_full =
        parse_key_script(paths + "insert B: " + std::string(97, 'q'), "keys");
    ASSERT_FALSE(pool_full.ok());
    EXPECT_EQ(pool_full.error(), "keys:5:11: too many media paths (at most 4096 bytes)");
}

TEST(KeyScriptStore, ConsumedInTurnThroughTheStore) {
    const KeyScriptParseResult r = parse_key_script("insert A: a.img Enter insert B: b.img pause 1s", "keys");
    ASSERT_TRUE(r.ok()) << r.error();
    // The record takes about 68 KB, so it goes on the heap; make_unique also zeroes it.
    auto store = std::make_unique<KeyScriptStore>();
    load_into(*store, r.script());
    EXPECT_EQ(store->header.magic, kKeyScriptMagic);
    // Two paths of five bytes each make 10: the pool holds no terminators.
    EXPECT_EQ(store->header.pool_used, 10u);
    EXPECT_EQ(remaining(*store), 4u);

    std::string seen;
    for (int step = 0; step < 2; ++step) {
        const std::optional<KeyScriptEvent> e = next_event(*store);
        ASSERT_TRUE(e.has_value());
        // The pool's view is built from pool_used, as there is no NUL to stop at. The part after
        // "@" is what media_path finds, which is empty for events that are not media events.
        seen += describe(*e, {store->pool, store->header.pool_used}) + " @" +
                std::string(media_path(*store, *e)) + " | ";
        advance(*store);
    }

    // A second process maps the same bytes and carries on where the first stopped.
    auto child = std::make_unique<KeyScriptStore>();
    // A byte copy is a complete store because the record is trivially copyable and its paths are
    // offsets, not pointers. The position travels in the header, which leaves 2 of 4 events.
    std::memcpy(child.get(), store.get(), sizeof(KeyScriptStore));
    EXPECT_EQ(remaining(*child), 2u);
    while (const std::optional<KeyScriptEvent> e = next_event(*child)) {
        seen += describe(*e, {child->pool, child->header.pool_used}) + " @" +
                std::string(media_path(*child, *e)) + " | ";
        advance(*child);
    }
    EXPECT_EQ(seen,
              "insert A: a.img @a.img | key 1C 9C @ | insert B: b.img @b.img | pause 1000000000ns @ | ");
    EXPECT_EQ(remaining(*child), 0u);
    // Advancing a used-up store must leave next at 4, equal to count, rather than push it past the
    // end.
    advance(*child);
    EXPECT_EQ(child->header.next, 4u);
    EXPECT_EQ(next_event(*child), std::nullopt);
}

TEST(KeyScriptStore, ForeignOrDamagedContentsYieldNothing) {
    auto store = std::make_unique<KeyScriptStore>();
    std::memset(store.get(), 0, sizeof(KeyScriptStore));
    // A count without the magic number must not be believed, so the zeroed record still reports no
    // events.
    store->header.count = 3;
    EXPECT_EQ(remaining(*store), 0u);  // no magic
    EXPECT_EQ(next_event(*store), std::nullopt);

    const KeyScriptParseResult r = parse_key_script("insert A: a.img", "keys");
    ASSERT_TRUE(r.ok());
    load_into(*store, r.script());
    KeyScriptEvent e = *next_event(*store);
    // e is a copy, so the store itself stays intact. The five-byte path would end at 4095, inside
    // the 4096-byte array but far beyond the 5 bytes in use, which shows that the limit is
    // pool_used and not the array's size.
    e.path.offset = 4090;
    EXPECT_EQ(media_path(*store, e), "");
    // A count beyond the array is cut to its capacity, so a reader cannot be led past the last
    // slot; with next still 0, that leaves 4096.
    store->header.count = 1'000'000;
    EXPECT_EQ(remaining(*store), kKeyScriptCapacity);
}

}  // namespace
}  // namespace pcsim::input
