/*
 * Tests the window routines on an emulated machine by reading back screen cells, cursor state and
 * messages. The ClWin fixture gives its tests a patterned screen, against which stray writes and
 * incomplete restores show up. Fatal paths run as death tests, in a child process whose DOS output
 * is mirrored to the error stream for matching. Further tests cover the colour, delay and
 * string-copy helpers and the test policy's key loops.
 */
#include "window/clwin.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/clvideo.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clinput.hpp"
#include "window/policy.hpp"
#include "window/test_support.hpp"

// Allocation failures are part of what the tests provoke: the sanitizers' allocator returns null
// for them instead of stopping the program.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using cltest::Cell;
using cltest::cell;
using cltest::row_text;
using cltest::screen_bytes;
using pcsim::testing::TestMachine;

// Holds position and shape together, so that one comparison shows whether a window gave back both.
struct Cursor {
    uint8_t row, col, start, end;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

Cursor cursor() {
    Cursor c{};
    cl_cur_pos_get(&c.row, &c.col);
    cl_cur_shape_get(&c.start, &c.end);
    return c;
}

// Fills the screen with letters that change from cell to cell and attributes that change from row
// to row, so a row or column mix-up is visible. Row 2, column 9, for instance, holds 'l' with
// attribute 2.
class ClWin : public ::testing::Test {
  protected:
    void SetUp() override {
        cl_vmode_put(3);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) cl_char_attr_put(uint8_t('a' + (r + c) % 26), uint8_t(r % 8), r, c);
        cl_cur_pos_put(3, 4);
    }
    // Must be declared before m, which is initialised from it.
    TestMachine tm;
    pcsim::Machine& m = tm.m();
};

TEST_F(ClWin, OpenFramesAndClearsTheRectangle) {
    cl_win* w = cl_win_open(2, 8, 10, 29, 0x1F);
    // Both edges count: rows 2 to 8 are 7, columns 10 to 29 are 20.
    EXPECT_EQ(cl_win_rows_get(w), 7);
    EXPECT_EQ(cl_win_cols_get(w), 20);
    EXPECT_EQ(cl_win_attr_get(w), 0x1F);
    // The four corners, then one cell from each side of the frame, then the first and last
    // interior cells.
    const struct {
        int row, col;
        uint8_t ch;
    } expect[] = {{2, 10, 0xC9}, {2, 29, 0xBB}, {8, 10, 0xC8}, {8, 29, 0xBC}, {2, 11, 0xCD},
                  {8, 28, 0xCD}, {3, 10, 0xBA}, {7, 29, 0xBA}, {3, 11, ' '},  {7, 28, ' '}};
    for (const auto& e : expect)
        EXPECT_EQ(cell(m, e.row, e.col), (Cell{e.ch, 0x1F})) << e.row << "," << e.col;
    // The fixture gave row r the attribute r % 8, so row 2 still has 2 and row 9 has 1.
    EXPECT_EQ(cell(m, 2, 9).attr, 2) << "outside untouched";
    EXPECT_EQ(cell(m, 9, 10).attr, 1) << "outside untouched";
    cl_win_close(w);
}

TEST_F(ClWin, StackedWindowsRestoreScreenAndCursorInReverseOrder) {
    const std::vector<uint8_t> before = screen_bytes(m);
    const Cursor cur0 = cursor();

    cl_win* a = cl_win_open(1, 10, 5, 50, 0x17);
    cl_win_str_put(a, "first", 0x17, 2, 2);
    cl_curs_off();
    // Taken after the text is written and the cursor hidden, since this is the state that closing
    // the second window has to bring back.
    const std::vector<uint8_t> with_a = screen_bytes(m);
    const Cursor cur_a = cursor();

    // Overlaps the first window in rows 5 to 10 and columns 30 to 50, so its saved cells include
    // part of that window.
    cl_win* b = cl_win_open(5, 20, 30, 79, 0x47);
    cl_win_str_ctr(b, "second", 0x47, 3);
    // Changes the cursor shape while the second window is open; closing it must undo this and hide
    // the cursor again.
    cl_curs_on();
    cl_win_close(b);
    EXPECT_EQ(screen_bytes(m), with_a);
    EXPECT_EQ(cursor(), cur_a) << "hidden cursor comes back hidden";

    cl_win_close(a);
    EXPECT_EQ(screen_bytes(m), before);
    EXPECT_EQ(cursor(), cur0) << "shape hidden while the window was open comes back";
}

TEST_F(ClWin, TextIsCutAtTheRightEdgeAndCentred) {
    cl_win* full = cl_win_open(0, 24, 0, 79, 0x07);
    // From column 70 of 80 there is room for 10 of the 30 characters.
    cl_win_str_put(full, "abcdefghijklmnopqrstuvwxyz0123", 0x70, 5, 70);
    EXPECT_EQ(row_text(m, 5, 70, 80), "abcdefghij");
    cl_win_close(full);

    cl_win* w = cl_win_open(10, 14, 20, 29, 0x07);  // 10 columns
    struct Case {
        const char* text;
        std::string shown;  // columns 20-29 of row 12
    } cases[] = {
        {"abcd", std::string("\xBA") + "  abcd  \xBA"},  // column 10/2 - 4/2 = 3
        {"abc", std::string("\xBA") + "   abc  \xBA"},   // 5 - 1 = 4
        {"0123456789AB", "0123456789"},                  // wider: from column 0, cut
    };
    for (const Case& c : cases) {
        // Wipes the previous case: "abc" starts at column 4 and would leave the "a" of "abcd"
        // standing in column 3.
        cl_win_clear(w, 0x07);
        cl_win_frame(w, 0x07);
        cl_win_str_ctr(w, c.text, 0x07, 2);
        EXPECT_EQ(row_text(m, 12, 20, 30), c.shown) << c.text;
    }
    cl_win_close(w);
}

TEST_F(ClWin, FillStopsAtTheRightEdgeAndCountsCells) {
    cl_win* w = cl_win_open(4, 9, 10, 29, 0x1E);
    // Covers window columns 1 to 18 with a visible character, so that the fills can be told from
    // untouched cells.
    cl_win_str_put(w, "xxxxxxxxxxxxxxxxxx", 0x1E, 2, 1);
    struct Case {
        int col, count, written;
    } cases[] = {{15, 100, 5}, {1, 3, 3}, {19, 2, 1}, {0, 0, 0}};
    // The window is 20 columns wide: from column 15 only 5 cells remain of the 100 asked for, and
    // from column 19 only 1 of 2. Window row 2 is screen row 6.
    for (const Case& c : cases) {
        EXPECT_EQ(cl_win_fill(w, 2, c.col, c.count), c.written) << c.col << "+" << c.count;
        for (int i = 0; i < c.written; ++i) EXPECT_EQ(cell(m, 6, 10 + c.col + i), (Cell{0x00, 0x1E}));
    }
    EXPECT_EQ(cell(m, 6, 29).ch, 0x00) << "frame column filled too";
    // Window column 4, just past the fill of columns 1 to 3 and before the one that began at 15.
    EXPECT_EQ(cell(m, 6, 14).ch, 'x');
    // Starts at 20 / 2 - 4 / 2 = 8 and so covers columns 8 to 11; column 12 keeps the space from
    // clearing.
    EXPECT_EQ(cl_win_fill_ctr(w, 3, 4), 4);
    EXPECT_EQ(cell(m, 7, 10 + 8).ch, 0x00);
    EXPECT_EQ(cell(m, 7, 10 + 11).ch, 0x00);
    EXPECT_EQ(cell(m, 7, 10 + 12).ch, ' ');
    // Position 0, 0 is the frame's own corner, which this call may overwrite.
    cl_win_char_put(w, 'Z', 0x4E, 0, 0);
    EXPECT_EQ(cell(m, 4, 10), (Cell{'Z', 0x4E}));
    cl_win_close(w);
}

// Foreground and background trade places as the two hex digits: 0x17 becomes 0x71.
TEST(ClConsole, AttributeSwap) {
    const uint8_t in[] = {0x17, 0x07, 0x70, 0x4E, 0x00};
    const uint8_t out[] = {0x71, 0x70, 0x07, 0xE4, 0x00};
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(cl_attr_swap(in[i]), out[i]);
}

// The dialogs' colour follows the monitor.
TEST(ClConsole, NormalColourByMonitor) {
    struct Case {
        const char* monitor;
        uint8_t normal;
    } cases[] = {{"color", 0x17}, {"mono", 0x07}};
    for (const Case& c : cases) {
        // A new machine for each case, because the monitor belongs to the profile it is built
        // from.
        TestMachine tm(pcsim::testing::virtual_profile("monitor = \"color\"",
                                                       std::string("monitor = \"") + c.monitor + "\""));
        cl_vmode_put(3);
        EXPECT_EQ(cl_norm_color_get(), c.normal) << c.monitor;
        char buffer[4] = "1";
        cl_input* in = cl_input_open("T", "", "1", 2, buffer);
        // The frame and the interior get their colour from separate calls, so both are checked.
        EXPECT_EQ(cell(tm.m(), in->window->top, in->window->left), (Cell{0xC9, c.normal})) << c.monitor;
        EXPECT_EQ(cl_win_attr_get(in->window), c.normal) << c.monitor;
        cl_input_close(in);
    }
}

TEST(ClConsole, DelayIsOneBiosWaitOfTheMicroseconds) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    // The BIOS times its wait by a periodic interrupt, which has to be able to arrive.
    pcsim::sti();
    uint32_t asked = 0;
    int calls = 0;
    pcsim::Hook hook = m.hook_vector(0x15, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x86) {
            // The wait's length comes in two halves: 65535 ms is 65,535,000 microseconds, or CX
            // 03E7h and DX FC18h.
            asked = uint32_t(r.cx()) << 16 | r.dx();
            ++calls;
        }
        // The hook only listens; the call must go on to the BIOS, or no time would pass.
        next(r);
    });
    for (uint16_t ms : {uint16_t(1), uint16_t(250), uint16_t(2000), uint16_t(65535)}) {
        calls = 0;
        uint64_t t0 = m.now();
        cl_delay(ms);
        EXPECT_EQ(calls, 1) << ms;
        EXPECT_EQ(asked, uint32_t(ms) * 1000u) << "32-bit product, CX high word: " << ms;
        // The clock counts nanoseconds. The delay may not end early, and may run over by 0.1
        // percent plus 2 ms: the BIOS's counting adds about 0.06 percent, some 38 ms at 65535 ms.
        EXPECT_GE(m.now() - t0, uint64_t(ms) * 1'000'000u) << ms;
        // The BIOS counts 976 microseconds for each 976.5625 of its periodic interrupt.
        EXPECT_LT(m.now() - t0, uint64_t(ms) * 1'001'000u + 2'000'000u) << ms;
    }
    m.unhook(hook);
}

TEST(TmStrncpy, CopiesAtMostNMinusOne) {
    struct Case {
        const char* src;
        size_t n;
        std::string stored;
    } cases[] = {{"abcdefg", 5, "abcd"}, {"ab", 5, "ab"}, {"abcd", 5, "abcd"}, {"x", 1, ""}};
    for (const Case& c : cases) {
        char buf[8];
        // The filler makes a write beyond n visible in the check of buf[c.n].
        std::memset(buf, '#', sizeof buf);
        tm_strncpy(buf, c.src, c.n);
        EXPECT_EQ(std::string(buf), c.stored);
        EXPECT_EQ(buf[c.n - 1], '\0');
        EXPECT_EQ(buf[c.n], '#') << "nothing past n";
    }
    // Kept out of the table, since its check of buf[c.n - 1] would index outside the buffer for n
    // = 0.
    char untouched[2] = {'#', '#'};
    tm_strncpy(untouched, "abc", 0);
    EXPECT_EQ(untouched[0], '#') << "n = 0 writes nothing";
}

// Fatal conditions of the window routines: text on standard output, exit code 1.
class ClWinDeath : public ClWin {};

// The expected texts are used as regular expressions, hence the escaped full stops.
TEST_F(ClWinDeath, FatalTexts) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"bottom above top", [] { cl_win_create(5, 4, 0, 79); }, "Invalid row = 4"},
        {"bottom past row 24", [] { cl_win_create(0, 25, 0, 79); }, "Invalid row = 25"},
        {"negative top", [] { cl_win_create(-1, 4, 0, 79); }, "Invalid row = -1"},
        {"top past 24", [] { cl_win_create(30, 31, 0, 79); }, "Invalid row = 30"},
        {"right past column 79", [] { cl_win_create(0, 24, 10, 80); }, "Invalid col = 80"},
        {"negative left", [] { cl_win_create(0, 24, -2, 10); }, "Invalid col = -2"},
        {"right left of left", [] { cl_win_create(0, 24, 50, 49); }, "Invalid col = 49"},
        {"freed window",
         [] {
             // Reading the size after the free must fail in the live set, before the record itself
             // is touched.
             cl_win* w = cl_win_create(0, 5, 0, 30);
             cl_win_free(w);
             cl_win_rows_get(w);
         },
         "Invalid window"},
        {"foreign record",
         [] {
             // A local record carries the right magic by default, so only its absence from the
             // live set gives it away.
             cl_win fake;
             cl_win_clear(&fake, 0x07);
         },
         "Invalid window"},
        {"row < 0", [] { cl_win_str_put(cl_win_open(0, 5, 0, 30, 7), "x", 7, -1, 0); }, "Row < 0\\."},
        {"row too big", [] { cl_win_str_put(cl_win_open(0, 5, 0, 30, 7), "x", 7, 6, 0); }, "Row too big\\."},
        {"column < 0", [] { cl_win_fill(cl_win_open(0, 5, 0, 30, 7), 1, -1, 3); }, "Column < 0\\."},
        {"column too big", [] { cl_win_fill(cl_win_open(0, 5, 0, 30, 7), 1, 31, 3); }, "Column too big\\."},
        // (a sanitizer's allocator may warn first)
        {"memory exhausted", [] { cl_alloc(SIZE_MAX); }, ".*Error:  can't allocate memory\\."},
    };
    for (const Case& c : cases) {
        // Each call ends a child process, so the loop goes on. The anchors require that the
        // message is all the child wrote.
        EXPECT_EXIT(
            {
                wintest::mirror_stdout(m);
                c.call();
            },
            ::testing::ExitedWithCode(1), std::string("^") + c.text + "\r\n$")
            << c.name;
    }
}

TEST_F(ClWinDeath, FatalRunsTheCleanupHookOnceAndLeavesTextMode) {
    // Starts in another video mode, so that finding mode 3 at the end proves the fatal exit
    // switched it.
    cl_vmode_put(0x12);
    EXPECT_EXIT(
        {
            wintest::mirror_stdout(m);
            tm_cleanup_hook_set([] {
                std::fputs("cleanup;", stderr);
                // A fatal error inside the hook must print its text and end the program without
                // running the hook again; otherwise "cleanup;" would appear twice.
                cl_fatal("fatal in cleanup");
            });
            cl_win_check(nullptr);
        },
        ::testing::ExitedWithCode(1), "^Invalid window\r\ncleanup;fatal in cleanup\r\n$");
    EXPECT_EQ(cl_vmode_get(), 3) << "the child left text mode 3 on the shared screen";
}

}  // namespace

namespace {

TEST(TestPolicy, BoxesAnswerEnterOrEscAndBeepBeforeEachKey) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    auto beeps = [&m](uint64_t mark) { return cltest::beeps(m, mark); };
    EXPECT_EQ(window_policy().max_row, 24);
    EXPECT_EQ(window_policy().max_col, 79);
    struct Case {
        // One beep comes before each key read, so the beeps equal the keys consumed: "x F2 Enter"
        // gives 3, two of them for keys that are ignored.
        const char* keys;
        int answer, beeps;
    } cases[] = {{"Enter", 1, 1}, {"Esc", 0, 1}, {"x F2 Enter", 1, 3}, {"Space Esc", 0, 2}};
    for (const Case& c : cases) {
        wintest::keys(tm, c.keys);
        // Marks the current end of the trace, so that beeps from earlier cases are not counted.
        uint64_t mark = m.trace().total();
        EXPECT_EQ(window_policy().box_answer(), c.answer) << c.keys;
        EXPECT_EQ(beeps(mark), c.beeps) << c.keys;
    }
    // The quit box accepts Esc alone; Enter is passed over like F2.
    wintest::keys(tm, "Enter F2 Esc");
    uint64_t mark = m.trace().total();
    window_policy().box_quit();
    EXPECT_EQ(beeps(mark), 3);
}

}  // namespace
