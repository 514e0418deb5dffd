// The utilities' build: wider bounds, the error screen as the fatal path, F2 or Esc in boxes.
#include "window/utilwin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/clvideo.hpp"
#include "window/clwin.hpp"
#include "window/policy.hpp"
#include "window/test_support.hpp"

namespace {

using pcsim::testing::TestMachine;

class UtilWin : public ::testing::Test {
  protected:
    void SetUp() override { cl_vmode_put(3); }
    int beeps_since(uint64_t mark) { return cltest::beeps(m, mark); }
    TestMachine tm;
    // Must stay below tm, since members are initialised in declaration order and this reference
    // comes from it.
    pcsim::Machine& m = tm.m();
};

TEST_F(UtilWin, RowTwentyFiveAndColumnEightyAreAllowed) {
    cl_win* w = cl_win_alloc(0, 25, 0, 80);
    EXPECT_EQ(cl_win_top_get(w), 0);
    EXPECT_EQ(cl_win_bottom_get(w), 25);
    EXPECT_EQ(cl_win_left_get(w), 0);
    EXPECT_EQ(cl_win_right_get(w), 80);
    cl_win_release(w);

    cl_win* v = cl_win_open(3, 8, 10, 40, 0x1F);
    // The text starts at row 2, column 3, so column 4 holds its second letter, 'e'.
    cl_win_str_put(v, "Hello", 0x1E, 2, 3);
    uint8_t ch = 0, attr = 0;
    cl_win_cell_get(v, 2, 4, &ch, &attr);
    EXPECT_EQ(ch, 'e');
    EXPECT_EQ(attr, 0x1E);
    cl_win_cell_get(v, 0, 0, &ch, &attr);
    // 0xC9 is the double-line upper left corner in code page 437: cell (0, 0) is on the frame, not
    // inside it.
    EXPECT_EQ(ch, 0xC9);
    cl_win_close(v);
}

TEST_F(UtilWin, FatalErrorsEndOnTheErrorScreenAfterF2) {
    CLTEST_REQUIRE_DOS(m);
    struct Case {
        const char* name;
        void (*call)();
        const char* text;
    } cases[] = {
        {"row 26", [] { cl_win_alloc(0, 26, 0, 80); }, "Invalid row = 26"},
        {"column 81", [] { cl_win_alloc(0, 25, 0, 81); }, "Invalid col = 81"},
        {"released window",
         [] {
             cl_win* w = cl_win_alloc(0, 5, 0, 10);
             cl_win_release(w);
             // The window check has to stop this call before the null output pointers are used.
             cl_win_cell_get(w, 0, 0, nullptr, nullptr);
         },
         "Invalid window"},
    };
    for (const Case& c : cases) {
        // Queued before the death test starts, so the child process finds the keys waiting. Enter
        // must not end the error screen; F2 does, with exit code 1.
        wintest::keys(tm, "Enter F2");
        EXPECT_EXIT(
            {
                wintest::mirror_row_at_key_read(m, 11);
                c.call();
            },
            ::testing::ExitedWithCode(1), c.text)
            << c.name;
    }
}

TEST_F(UtilWin, BoxesAnswerF2OrEsc) {
    CLTEST_REQUIRE_DOS(m);
    struct Case {
        const char* keys;
        int answer, beeps;
    } cases[] = {{"F2", 1, 1}, {"Esc", 0, 1}, {"Enter x F1 F2", 1, 4}, {"F10 Esc", 0, 2}};
    // Each wait for a key is preceded by one beep, so "Enter x F1 F2" gives four: three for the
    // ignored keys and one for F2. The direct function and the policy's pointer must behave alike.
    for (const Case& c : cases) {
        for (int (*wait)() : {tm_f2_esc_wait, window_policy().box_answer}) {
            wintest::keys(tm, c.keys);
            // Taken just before the wait, so that only beeps from this call are counted.
            uint64_t mark = m.trace().total();
            EXPECT_EQ(wait(), c.answer) << c.keys;
            EXPECT_EQ(beeps_since(mark), c.beeps) << c.keys;
        }
    }
    // Here F2 is ignored like Enter; only Esc ends the wait, on the third beep.
    wintest::keys(tm, "F2 Enter Esc");
    uint64_t mark = m.trace().total();
    window_policy().box_quit();
    EXPECT_EQ(beeps_since(mark), 3);
}

}  // namespace
