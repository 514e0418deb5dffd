/*
 * Tests key reading, the error screen and the two fatal paths on a test machine fed with scripted
 * keys. The script is loaded before the call under test, since that call blocks on the keyboard. A
 * hook on interrupt 21h captures the screen at each key read, so its contents can be checked after
 * the call has returned. The paths that end the program run as exit tests instead, where the hook
 * prints the message row for the parent to match.
 */
#include "console/clerrscr.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/clkb.hpp"
#include "console/clmsg.hpp"
#include "console/clvideo.hpp"
#include "console/test_support.hpp"
#include "platform/bios/key_script_feed.hpp"

namespace {

using cltest::Cell;
using pcsim::testing::TestMachine;
using pcsim::testing::virtual_profile;

// Queues the script for the machine and marks the run headless. A failed ASSERT here leaves only
// this helper, and the calling test goes on.
void keys(pcsim::Machine& m, const char* script) {
    auto parsed = pcsim::input::parse_key_script(script, "keys");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    pcsim::input::load_into(pcsim::key_script_store(m), parsed.script());
    m.core().run_flags |= pcsim::kRunHeadless;
}

// The screen as it was at the last console key read.
class LastKeyScreen {
  public:
    explicit LastKeyScreen(pcsim::Machine& m) : m_(m) {
        hook_ = m.hook_vector(0x21, [this](pcsim::Regs& r, const pcsim::Chain& next) {
            // The copy is taken before the call is passed on, so it shows the screen as it stood
            // while waiting for the key; each read replaces the one before.
            if (r.ah() == 0x07) shot = cltest::screen_bytes(m_);
            next(r);
        });
    }
    // The hook's lambda holds this object, so it must be gone before the object is.
    ~LastKeyScreen() { m_.unhook(hook_); }
    Cell at(int row, int col) const {
        // A row is 80 cells of two bytes, character then attribute: row 11, column 36 is at 11 *
        // 160 + 72 = 1832.
        return {shot[size_t(row * 160 + col * 2)], shot[size_t(row * 160 + col * 2 + 1)]};
    }
    std::string text(int row, int from, int to) const {
        std::string s;
        for (int c = from; c < to; ++c) s += char(at(row, c).ch);
        return s;
    }
    // Empty until the first key read, so at() and text() may be used only after one.
    std::vector<uint8_t> shot;

  private:
    pcsim::Machine& m_;
    pcsim::Hook hook_;
};

TEST(ClKb, ExtendedKeysReadAsZeroThenScanCode) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    keys(m, "a Esc F2");
    EXPECT_EQ(cl_kb_wait(), 'a');
    EXPECT_EQ(cl_kb_wait(), 27);
    EXPECT_EQ(cl_kb_wait(), 0);
    EXPECT_EQ(cl_kb_read(), 0x3C);
}

TEST(ClKb, FlushDropsTheHeldScanCode) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    keys(m, "F1 Enter");
    // This takes the 0 of F1 and leaves its scan code held for the next read, which is what the
    // flush has to drop.
    EXPECT_EQ(cl_kb_read(), 0);
    cl_kb_flush();
    EXPECT_EQ(cl_kb_read(), 13) << "the scan code of F1 is gone";
}

TEST(ClErrorScreen, WaitsForF2BeepingForEveryOtherKey) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    pcsim::sti();
    LastKeyScreen screen(m);
    // Five keys give five beeps: F1 counts once although it is read in two steps, and only F2 ends
    // the wait.
    keys(m, "Enter Esc F1 x F2");
    uint64_t mark = m.trace().total();
    cl_error_screen("0123456789");
    EXPECT_EQ(cltest::beeps(m, mark), 5) << "one before each key";
    // Ten characters centred on 80 columns start at 40 - (10 - 1) / 2 = 36; the 13 of the footer
    // start at 40 - 12 / 2 = 34.
    EXPECT_EQ(screen.text(11, 36, 46), "0123456789");
    EXPECT_EQ(screen.text(13, 34, 47), "F2 = Continue");
    const struct {
        int row, col;
        uint8_t ch;
    } expect[] = {{0, 0, 0xC9},  {0, 79, 0xBB},  {24, 0, 0xC8}, {24, 79, 0xBC}, {0, 40, 0xCD},
                  {12, 0, 0xBA}, {12, 79, 0xBA}, {1, 1, ' '},   {11, 35, ' '},  {11, 36, '0'}};
    for (const auto& e : expect)
        EXPECT_EQ(screen.at(e.row, e.col), (Cell{e.ch, 0x47})) << e.row << "," << e.col;
    EXPECT_EQ(m.mem().read16(0x460), 0x2000) << "cursor hidden";
}

TEST(ClErrorScreen, MonochromeColourAndFooterInEveryLanguage) {
    for (int lang = 0; lang < kLanguages; ++lang) {
        std::string p = virtual_profile("monitor = \"color\"", "monitor = \"mono\"");
        // The 7 characters of the section line are replaced by the same line plus a CMOS entry
        // that puts the language number in register 22h. Without that line in the profile, replace
        // would throw.
        p.replace(p.find("[post]\n"), 7,
                  "[post]\ncmos = [ { register = 0x22, value = " + std::to_string(lang) + " } ]\n");
        TestMachine tm(p);
        pcsim::Machine& m = tm.m();
        CLTEST_REQUIRE_DOS(m);
        LastKeyScreen screen(m);
        keys(m, "F2");
        cl_error_screen("x");
        std::string footer = cl_msg_lng_msg[lang].msg[kClMsgF2Continue];
        // The footer's length differs between languages, so its first column is worked out by the
        // same centring rule.
        int first = 40 - (int(footer.size()) - 1) / 2;
        EXPECT_EQ(screen.text(13, first, first + int(footer.size())), footer) << lang;
        EXPECT_EQ(screen.at(13, first).attr, 0x70);
        EXPECT_EQ(screen.at(0, 0), (Cell{0xC9, 0x70}));
    }
}

TEST(ClAbort, ErrorScreenThenTextModeAndExitOne) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    // Esc must not end the screen; the exit comes only after F2.
    keys(m, "Esc F2");
    // cl_abort does not return, so it runs in a child process. The hook writes row 11 to the
    // child's stderr at each key read, and the expected text is matched there along with exit code
    // 1.
    EXPECT_EXIT(
        {
            m.hook_vector(0x21, [&m](pcsim::Regs& r, const pcsim::Chain& next) {
                if (r.ah() == 0x07) std::fprintf(stderr, "[%s]\n", cltest::row_text(m, 11).c_str());
                next(r);
            });
            cl_abort("Error:  cl_get_msg");
        },
        ::testing::ExitedWithCode(1), "Error:  cl_get_msg");
}

TEST(ClMsgGet, EmptyTableEndsOnTheErrorScreen) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    CLTEST_REQUIRE_DOS(m);
    // A table with nothing but its end row, so there is no message to return.
    static const lng_msg empty[] = {{0, nullptr}};
    keys(m, "F2");
    // The error text comes from cl_msg_get itself, and F2 then leads to the same exit code 1 as a
    // direct cl_abort.
    EXPECT_EXIT(
        {
            m.hook_vector(0x21, [&m](pcsim::Regs& r, const pcsim::Chain& next) {
                if (r.ah() == 0x07) std::fprintf(stderr, "[%s]\n", cltest::row_text(m, 11).c_str());
                next(r);
            });
            cl_msg_get(empty);
        },
        ::testing::ExitedWithCode(1), "Error:  cl_get_msg");
}

}  // namespace
