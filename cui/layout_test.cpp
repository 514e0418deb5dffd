// Text measuring, the small text routines, value formats, accepted characters, the scroll-bar
// thumb, button rows, and the window layout as cui_create applies it.

#include "cui/layout.hpp"

#include <cstring>

#include "cui/draw.hpp"
#include "cui/format.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/test_support.hpp"
#include "cui/text.hpp"

namespace cuitest {
namespace {

using namespace cui;

TEST(CuiText, WrapsAtTheLastBlankAndCountsTheWidest) {
    struct Case {
        const char* text;
        int width;
        int16_t lines, longest;
    };
    const Case cases[] = {
        {nullptr, 10, 0, 0},
        {"", 10, 0, 0},
        {"short", 10, 1, 5},
        {"one two three four", 9, 3, 9},  // "one two", "three", "four": a wrapped line counts w
        {"a\nbb\nccc", 10, 3, 3},
        {"a\tb", 20, 1, 9},         // the tab goes to column 8
        {"abcdefghijkl", 5, 3, 5},  // a word longer than the width is cut
        {"line\n", 10, 1, 4},       // a final newline starts no line
        {"~Ok", 10, 1, 3},          // the wrapping counts "~"
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both results are written even for null or empty text.
        int16_t lines = -1, longest = -1;
        cui_text_measure(c.text, c.width, &lines, &longest);
        EXPECT_EQ(lines, c.lines) << (c.text ? c.text : "(null)");
        EXPECT_EQ(longest, c.longest) << (c.text ? c.text : "(null)");
    }
    // The blank at the break belongs to neither line: length stops before it and next points after
    // it. wrap_in_place uses that gap of one to tell a break at a blank from a cut word.
    WrappedLine l = wrap_line("one two three", 9);
    EXPECT_EQ(std::string(l.start, size_t(l.length)), "one two");
    EXPECT_STREQ(l.next, "three");
}

TEST(CuiText, LineCountIgnoresTildesAndItemTextsScroll) {
    int16_t longest = 0;
    EXPECT_EQ(line_count("~Red\n~Green\nBl~ue\n", &longest), 3);
    EXPECT_EQ(longest, 5);
    EXPECT_EQ(line_count(nullptr, &longest), 0);
    const char* p = nullptr;
    // The returned length counts the tilde when it lies in the part shown, hence 6 for "~Green".
    // Scrolled by 2, the start moves past "~Gr" and 3 characters remain. An item index or offset
    // beyond the text gives 0, and the last argument caps the length.
    EXPECT_EQ(item_text("~Red\n~Green\nBlue", 1, 0, &p, 20), 6);
    EXPECT_EQ(std::string(p, 6), "~Green");
    EXPECT_EQ(item_text("~Red\n~Green\nBlue", 1, 2, &p, 20), 3) << "the offset does not count the tilde";
    EXPECT_EQ(std::string(p, 3), "een");
    EXPECT_EQ(item_text("~Red\n~Green\nBlue", 3, 0, &p, 20), 0);
    EXPECT_EQ(item_text("Red", 0, 5, &p, 20), 0);
    EXPECT_EQ(item_text("Blue", 0, 0, &p, 2), 2);
    // The low byte of the key word is compared without regard to case, so "g" finds "~Green". The
    // result is the item's index, or -1 when no item has that letter.
    EXPECT_EQ(hotkey_item("~Red\n~Green\n~Blue", 0x2267), 1);  // g
    EXPECT_EQ(hotkey_item("~Red\n~Green\n~Blue", 0x3042), 2);  // B
    EXPECT_EQ(hotkey_item("~Red\n~Green\n~Blue", 0x1F73), -1);
}

// The result is the character after the tilde in its own case, which is why alt_key_of converts it
// to a capital. A label without a tilde, or with one at its very end, gives 0. In the two-line
// label the newline comes before the tilde and is what is returned.
TEST(CuiText, HotKeyCharacterOfALabel) {
    struct Case {
        const char* label;
        uint8_t hot;
    };
    const Case cases[] = {
        {"~Ok", 'O'}, {"Can~cel", 'c'}, {"Plain", '\0'}, {"First\n~Second", '\n'}, {"end~", '\0'},
    };
    for (const Case& c : cases) EXPECT_EQ(cui_hotkey_char(c.label), c.hot) << c.label;
}

// Parsing stops at the first character that is not a hexadecimal digit. Surplus digits push the
// leading ones out at the top, so 0x12345 keeps 0x2345 in 16 bits and nine digits keep the last
// eight in 32.
TEST(CuiText, HexadecimalParsing) {
    EXPECT_EQ(cui_hex16_parse("1fz"), 0x1F);
    EXPECT_EQ(cui_hex16_parse("12345"), 0x2345) << "the leading digit drops out";
    EXPECT_EQ(cui_hex16_parse(""), 0);
    EXPECT_EQ(cui_hex16_parse("x12"), 0);
    EXPECT_EQ(cui_hex16_parse("FFff"), 0xFFFF);
    EXPECT_EQ(cui_hex32_parse("DeadBeef1"), 0xEADBEEF1u);
}

TEST(CuiFormat, ValuesToTextAndBack) {
    cui_date date{5, 12, 1991};
    cui_field_def d{};
    d.type = kCuiDate;
    d.value = &date;
    // The picture sets the order of the parts and the separators, and its letters may be capital
    // or small. The parse below reads with the same picture as the last format, day first.
    d.extra = "M/D/Y";
    char buf[kFormatSize];
    format_value(&d, buf);
    EXPECT_STREQ(buf, "12/05/1991");
    d.extra = "d.m.y";
    format_value(&d, buf);
    EXPECT_STREQ(buf, "05.12.1991");
    parse_value(&d, "31.01.2001");
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.year, 2001);

    cui_time t{9, 5, 7};
    d.type = kCuiTime;
    d.value = &t;
    format_value(&d, buf);
    EXPECT_STREQ(buf, "09:05:07");
    parse_value(&d, "99:61:00");
    EXPECT_EQ(t.hour, 99) << "no range check";
    EXPECT_EQ(t.minute, 61);

    struct Number {
        int16_t type;
        uint32_t value;
        const char* text;
    };
    const Number numbers[] = {
        {kCuiInt16, uint32_t(uint16_t(-42)), "-42"}, {kCuiUint16, 65535, "65535"},
        {kCuiUint32, 4000000000u, "4000000000"},     {kCuiHex16, 255, "ff"},
        {kCuiHex32, 0xABCDEF01u, "abcdef01"},
    };
    for (const Number& n : numbers) {
        // The variable is 32 bits wide for each type, but the 16-bit ones use only its low half,
        // so the comparison masks the rest. For kCuiInt16 the table holds -42 as 0xFFD6.
        uint32_t v = n.value;
        d.type = n.type;
        d.value = &v;
        format_value(&d, buf);
        EXPECT_STREQ(buf, n.text) << n.type;
        v = 0;
        parse_value(&d, n.text);
        uint32_t got = (n.type == kCuiUint32 || n.type == kCuiHex32) ? v : (v & 0xFFFF);
        EXPECT_EQ(got, n.value) << n.type;
    }
    uint16_t h = 0;
    d.type = kCuiHex16;
    d.value = &h;
    parse_value(&d, "FF");
    EXPECT_EQ(h, 255) << "capitals are accepted";
    int16_t i = 0;
    d.type = kCuiInt16;
    d.value = &i;
    // Leading blanks and a plus sign are skipped. 70000 is 0x11170, so 0x1170 or 4464 remains.
    parse_value(&d, "  +70000");
    EXPECT_EQ(i, int16_t(70000 & 0xFFFF)) << "kept as 16 bits";
}

// Each key word carries the scan code in its high byte and the character in its low byte.
// kCuiTextSet looks for the character in extra, while the kCuiTextScan cases turn on the scan
// code: 0x01 is refused and 0x1E accepted. A minus sign passes for the signed type only, and a
// time refuses even its own colon.
TEST(CuiFormat, CharactersAcceptedAndEchoed) {
    cui_field_def d{};
    struct Case {
        int16_t type;
        const void* extra;
        uint16_t key;
        bool accepted;
    };
    const Case cases[] = {
        {kCuiText, nullptr, 0x1E61, true},    {kCuiTextSet, "AB", 0x1E41, true},
        {kCuiTextSet, "AB", 0x2E43, false},   {kCuiTextScan, "\x01", 0x011B, false},
        {kCuiTextScan, "\x01", 0x1E61, true}, {kCuiInt16, nullptr, 0x0C2D, true},
        {kCuiInt16, nullptr, 0x1E61, false},  {kCuiUint16, nullptr, 0x0C2D, false},
        {kCuiUint32, nullptr, 0x0231, true},  {kCuiHex16, nullptr, 0x2166, true},
        {kCuiHex32, nullptr, 0x2247, false},  {kCuiDate, nullptr, 0x0B30, true},
        {kCuiTime, nullptr, 0x353A, false},   {kCuiList, nullptr, 0x0231, false},
    };
    for (const Case& c : cases) {
        d.type = c.type;
        d.extra = c.extra;
        EXPECT_EQ(char_accepted(c.key, &d), c.accepted) << c.type << " " << std::hex << c.key;
    }
    // The same key echoes in three ways: "X" for a hidden field, its character "a" for plain text,
    // and for kCuiTextScan the capital that scan_char gives for scan code 0x1E.
    d.type = kCuiText;
    d.flags = kCuiHidden;
    EXPECT_EQ(echo_char(&d, 0x1E61), 'X');
    d.flags = 0;
    EXPECT_EQ(echo_char(&d, 0x1E61), 'a');
    d.type = kCuiTextScan;
    EXPECT_EQ(echo_char(&d, 0x1E61), 'A');
    struct Scan {
        uint8_t scan;
        char c;
    };
    const Scan scans[] = {{0x02, '1'},  {0x0D, '='}, {0x10, 'Q'}, {0x28, '"'}, {0x29, '`'},
                          {0x2B, '\\'}, {0x35, '/'}, {0x37, '*'}, {0x39, ' '}, {0x3B, '.'}};
    for (const Scan& s : scans) EXPECT_EQ(scan_char(s.scan), uint8_t(s.c)) << int(s.scan);
}

TEST(CuiDraw, ScrollBarThumb) {
    struct Case {
        int height, first, total, thumb;
    };
    const Case cases[] = {
        {10, 20, 30, 7},                                    // the last track cell
        {10, 0, 30, 0},  {10, 1, 30, 1},  {10, 19, 30, 6},  // lines remain below: not the last cell
        {3, 5, 30, 0},   {12, 10, 20, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thumb_index(c.height, c.first, c.total), c.thumb)
            << c.height << " " << c.first << " " << c.total;
}

class CuiLayoutTest : public CuiTest {};

// A button takes its text plus 4 columns, here 7, 7 and 9. In 15 columns the first two fill 14, so
// "Three" starts a second row and last is 9, the width of that row alone. The button without text
// adds nothing.
TEST_F(CuiLayoutTest, ButtonRowsBreakWhenARowIsFull) {
    cui_button_def* list = buttons(
        {button("One", 1, 0), button(nullptr, 9, 0x011B), button("Two", 2, 0), button("Three", 3, 0)});
    int last = 0;
    EXPECT_EQ(button_rows(list, 40, &last), 1);
    EXPECT_EQ(last, 7 + 7 + 9);
    EXPECT_EQ(button_rows(list, 15, &last), 2);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(button_rows(buttons({button(nullptr, 1, 0x011B)}), 40, &last), 0)
        << "invisible buttons take no row";
}

TEST_F(CuiLayoutTest, WindowShrinksToItsContentButNotBelowTwenty) {
    ASSERT_EQ(cui_init(0), 0);
    char* v = buffer("", 4);
    cui_field_def* f = field(kCuiText, nullptr, v, 4, 4);
    f->value_col = 8;  // a group 12 columns wide
    // The title needs 10 + 2 columns and the group 8 + 4, so both ask for 12. With the 4 added
    // that makes 16, which is raised to the minimum of 20.
    cui_handle h = cui_create(kCuiDialog, 0, "ten chars!", nullptr, group(nullptr, {f}), nullptr);
    ASSERT_GE(h, 100);
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.width, 20);
    EXPECT_EQ(g.top, 3);
    EXPECT_EQ(g.left, 2);
    cui_close(h);

    h = cui_create(kCuiDialog, 0, "No groups", nullptr, nullptr, nullptr);
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.width, 76) << "a dialog without groups keeps its table width";
    cui_close(h);

    const std::string long_title(60, 'T');
    h = cui_create(kCuiInfoBox, 0, long_title.c_str(), nullptr, nullptr, nullptr);
    ASSERT_GE(h, 100);
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.width, 55) << "without groups the title does not widen the window";
    cui_close(h);
}

// The field alone needs 80 columns, and 84 with the frame, above the limit of 76. The failure must
// leave nothing behind, so the test checks the live allocations and then expects the first handle,
// 100, to be given out again.
TEST_F(CuiLayoutTest, GroupWiderThanTheDisplayIsRefused) {
    ASSERT_EQ(cui_init(0), 0);
    char* v = buffer("", 80);
    cui_handle h = cui_create(kCuiDialog, 0, "Wide", nullptr,
                              group(nullptr, {field(kCuiText, nullptr, v, 80, 80)}), nullptr);
    EXPECT_EQ(h, kCuiBadScreenSize);
    EXPECT_EQ(Services::get().live.size(), 0u) << "everything allocated was freed";
    h = cui_create(kCuiDialog, 0, "Fits", nullptr, nullptr, nullptr);
    EXPECT_EQ(h, 100) << "the slot was released";
}

TEST_F(CuiLayoutTest, WarningBoxIsMovedUpToFit) {
    ASSERT_EQ(cui_init(0), 0);
    // Height 8: a four-line body, the separator and one button row; it starts at row 30.
    cui_field_def* f = field(kCuiText, "Line", buffer("x", 4), 4, 4, kCuiNotSelectable);
    // Label row 3 counts from 0 and makes the group four lines high, which gives the body its four
    // rows.
    f->label_row = 3;
    cui_handle h = cui_create(kCuiWarningBox, 0, "Warning", nullptr, group(nullptr, {f}), ok_cancel());
    cui_geometry g{};
    ASSERT_EQ(cui_query(h, 1, &g), 0);
    EXPECT_EQ(g.height, 8);
    // The window is pulled up until two rows remain free below it, which puts its top at 15.
    EXPECT_EQ(g.top, 25 - 8 - 2);
}

TEST_F(CuiLayoutTest, OnlyTwentyAcceleratorsFit) {
    ASSERT_EQ(cui_init(0), 0);
    // Invisible buttons answering the letters a to u.
    static const uint8_t kScan[21] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25,
                                      0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16};
    std::vector<cui_button_def*> bs;
    // Button i returns i + 1, so "t" is the 20th entry and "u" the 21st, for which the table has
    // no room. Typing "u" first shows that it is passed over with a beep and that the run goes on
    // until "t" ends it with 20.
    for (int i = 0; i < 21; ++i)
        bs.push_back(button(nullptr, int16_t(i + 1), uint16_t(kScan[i] << 8 | ('a' + i))));
    cui_handle h = cui_create(kCuiDialog, 0, "Keys", nullptr, group("Text", {}), buttons(bs));
    ASSERT_EQ(cui_display(h), 0);
    keys("\"u\" \"t\"");
    // The mark is taken before the run so that only tones sounded during it are counted.
    const uint64_t from = mark();
    EXPECT_EQ(run(h).code, 20) << "the 21st hot key has no accelerator";
    EXPECT_EQ(tones(from).size(), 1u) << "and beeps";
}

TEST_F(CuiLayoutTest, ShadowNarrowsAtTheRightEdgeOfTheDisplay) {
    ASSERT_EQ(cui_init(0), 0);
    struct Case {
        int left, width;
        int shadow;
    };
    // The display ends at column 79. A window ending at column 78 leaves room for one shadow
    // column, one ending at 79 for none, and one ending at 69 for the full two.
    for (const Case& c : {Case{40, 39, 1}, Case{40, 40, 0}, Case{40, 30, 2}}) {
        SCOPED_TRACE(c.left + c.width);
        draw_window(5, c.left, 6, c.width, kFrames[2], 0x1F, 0x1F);
        int n = 0;
        for (int col = c.left + c.width; col < 80 && attr(7, col) == 0x07 && ch(7, col) != 0xBA; ++col) ++n;
        EXPECT_EQ(n, c.shadow) << dump();
        // The window covers rows 5 to 10, so row 11 holds the lower shadow. It is checked from two
        // columns in from the left up to the last column of the side shadow.
        EXPECT_EQ(attr(11, c.left + 2), 0x07) << "the row below";
        EXPECT_EQ(attr(11, c.left + c.width + c.shadow - 1), 0x07);
        // Repaints the display in another attribute, so that shadow cells of one case are not
        // counted in the next.
        for (int r = 0; r < 25; ++r) out_fill(r, 0, ' ', 80, 0x1E);
    }
}

TEST_F(CuiLayoutTest, LabelRowsFollowEachOther) {
    ASSERT_EQ(cui_init(0), 0);
    cui_field_def* a = field(kCuiText, "Two\nlines", buffer("", 4), 4, 4);
    // With -1 the value goes below the label, however many lines that has. The label takes group
    // rows 2 and 3, the value row 4, and "Next" the first free row, 5.
    a->value_row = -1;
    a->value_col = 0;
    cui_field_def* b = field(kCuiText, "Next", buffer("", 4), 4, 4);
    cui_handle h = cui_create(kCuiDialog, 0, "Rows", nullptr, group("Title", {a, b}), ok_cancel());
    ASSERT_EQ(cui_display(h), 0);
    // Title on the first body row, one free row, then the two label lines, the value and "Next".
    int title = find_row("Title");
    ASSERT_GT(title, 0) << dump();
    EXPECT_EQ(find_row("Two"), title + 2) << dump();
    EXPECT_EQ(find_row("lines"), title + 3);
    EXPECT_EQ(find_row("Next"), title + 5);
}

}  // namespace
}  // namespace cuitest
