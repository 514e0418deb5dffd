// The shell's message box by kind and the critical-error dialog by code, run in the test's own
// process on the shell's services.

#include "apps/mainmenu/dialogs.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cui/cui.hpp"
#include "cui/shell_services.hpp"
#include "platform/doscall/clock.hpp"
#include "testfw/tests/test_support.hpp"

namespace mainmenu {
namespace {

class ShellDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        cui_set_services(cui_shell_services());
        ASSERT_EQ(cui_init(kCuiInitNoMouse), 0);
    }
    void TearDown() override { cui_shutdown(); }
    // The screen while the box waits for its last key: the script ends before the box is answered.
    std::string screen() {
        std::string s;
        for (int r = 0; r < 25; ++r) s += tfwtest::row(m(), r) + "\n";
        return s;
    }
    pcsim::Machine& m() { return dm_.m(); }
    tfwtest::DosMachine dm_;
};

TEST_F(ShellDialogs, MessageBoxesAnswerByKind) {
    struct Case {
        int16_t kind;
        const char* keys;
        int16_t result;
    } cases[] = {
        {kBoxAsk, "Enter", 0},
        {kBoxAsk, "Esc", -1},
        {kBoxAsk, "Tab Enter", -1},
        {kBoxInfo, "Esc", 0},
        {kBoxWarning, "Esc", -1},
        {kBoxWarning, "Enter", -1},
        {kBoxCaution, "Esc", -1},
        {kBoxCautionAsk, "Enter", 0},
        {kBoxCautionAsk, "Esc", -1},
        {kBoxReboot, "Enter", -1},
        {7, "Esc", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.keys);
        tfwtest::keys(m(), c.keys);
        EXPECT_EQ(msg_box(c.kind, "\nSomething to say."), c.result);
    }
}

TEST_F(ShellDialogs, TheCriticalErrorIsRecordedAndAskedAboutOnce) {
    EXPECT_EQ(criterr_hook(0), 0);
    EXPECT_EQ(criterr_ask(kAskShow), 0) << "nothing recorded: nothing shown";
    struct Case {
        uint16_t code;
        uint16_t flags;
        const char* keys;
        int16_t answer;
    } cases[] = {
        {0, kAskShow, "Enter", 1},       // Retry has the focus
        {2, kAskShow, "Esc", 2},         // Abort answers Esc
        {12, kAskShow, "Tab Enter", 2},  // Abort
        {40, kAskShow, "Enter", 1},      // a code past the table: the general failure's text
        {2, kAskShow | kAskAbort, "Enter", 2},
        {2, 0, "", 2},  // no dialog: Abort unasked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // DOS calls the handler as INT 24h: DI's low byte is the code, and the call fails.
        pcsim::Regs r;
        r.set_di(c.code);
        m().intr(0x24, r);
        EXPECT_EQ(r.al(), 3);
        EXPECT_EQ(criterr_code(), c.code);
        tfwtest::keys(m(), c.keys);
        EXPECT_EQ(criterr_ask(c.flags), c.answer);
        EXPECT_EQ(criterr_code(), kNoCriticalError);
    }
    const pcsim::FarPtr mine = {pcsim::peekw({0, 0x24 * 4 + 2}), pcsim::peekw({0, 0x24 * 4})};
    criterr_hook(1);
    const pcsim::FarPtr back = {pcsim::peekw({0, 0x24 * 4 + 2}), pcsim::peekw({0, 0x24 * 4})};
    EXPECT_FALSE(mine == back) << "the kept vector is put back";
}

TEST_F(ShellDialogs, TheGuideIsAnInformationBoxOfFiveSections) {
    tfwtest::keys(m(), "");
    struct ScriptOut {};
    m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
        if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
    });
    try {
        learn_about_box();
        ADD_FAILURE() << "the box did not wait";
    } catch (const ScriptOut&) {
    }
    m().set_terminate_handler(nullptr);
    EXPECT_NE(screen().find("Learn About Configuring Your Computer"), std::string::npos) << screen();
    EXPECT_NE(screen().find("Copying Configuration (CFG) Files:"), std::string::npos) << screen();
}

// Runs `dialog` on `keys`; false when it still waited for a key as the script ended.
template <class Dialog>
bool answered(pcsim::Machine& m, const char* keys, Dialog dialog) {
    tfwtest::keys(m, keys);
    struct ScriptOut {};
    m.set_terminate_handler([](pcsim::TermType t, uint8_t) {
        if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
    });
    bool done = true;
    try {
        dialog();
    } catch (const ScriptOut&) {
        done = false;
    }
    m.set_terminate_handler(nullptr);
    return done;
}

TEST_F(ShellDialogs, TheDateAndTimeAreSetOnOkAndPutBackOnCancel) {
    ASSERT_TRUE(pcsim::doscall::set_date(2026, 3, 14));
    struct Case {
        const char* keys;
        bool answered;
        uint16_t year;
        uint8_t month, day;
        const char* shown;
    } cases[] = {
        {"Enter", true, 2026, 3, 14, nullptr},
        {"\"02282027\" Enter", true, 2027, 2, 28, nullptr},
        {"\"03012027\" Tab Esc", true, 2027, 2, 28, nullptr},  // set on leaving, put back by Cancel
        {"\"02302027\" Enter", false, 2027, 2, 28, "The specified date is not valid."},
        {"\"02302027\" Tab", false, 2027, 2, 28, "The specified date is not valid."},
        {"Tab \"25\" Enter", false, 2027, 2, 28, "The specified time is not valid."},
        {"\"03012027\" Tab", false, 2027, 3, 1, nullptr},  // left: set at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(answered(m(), c.keys, datetime_screen), c.answered) << screen();
        if (c.shown) {
            EXPECT_NE(screen().find(c.shown), std::string::npos) << screen();
        }
        if (!c.answered) {  // the boxes left open go with the library
            cui_shutdown();
            ASSERT_EQ(cui_init(kCuiInitNoMouse), 0);
        }
        const pcsim::doscall::Date d = pcsim::doscall::get_date();
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
    }
    answered(m(), "", datetime_screen);
    EXPECT_NE(screen().find("Set Date & Time"), std::string::npos) << screen();
    EXPECT_NE(screen().find("Date  03-01-2027  (mm-dd-yyyy)"), std::string::npos) << screen();
    EXPECT_NE(screen().find("  (hh:mm:ss)"), std::string::npos) << screen();
}

TEST(ShellTexts, LongestLine) {
    EXPECT_EQ(text_longest_line(""), 0);
    EXPECT_EQ(text_longest_line("ab\nabcd"), 4);
    EXPECT_EQ(text_longest_line("\nabc\n"), 3);
}

}  // namespace
}  // namespace mainmenu
