// The video module's shared routines: message tables by language, the chip set, the maker's video
// board, the Enter-key wait.

#include "modules/vid_tst/vid_shared.hpp"

#include <gtest/gtest.h>

#include <string>

#include "window/test_support.hpp"

namespace {

using pcsim::testing::TestMachine;
using pcsim::testing::edited;
using pcsim::testing::virtual_profile;

// Checks the shared video routines one at a time against simulated machines whose profile text is
// edited to change the chip, monitor or boards. Each test builds a TestMachine and binds it before
// calling the routine, since the routines take no machine argument. The detection tests start from
// a cleared vid_config for each case, so a flag found set was set by that call.
TEST(VidShared, MessagesFollowOptLang) {
    TestMachine tm;
    pcsim::MachineBinding bind(tm.m());
    static const char* const english[] = {"Video"};
    static const char* const french[] = {"Vid\x82o"};
    // The entry with a null array ends the table; German is absent, which the last check below
    // relies on.
    static const lng_msg table[] = {{kLangEnglish, english}, {kLangFrench, french}, {0, nullptr}};
    const char* const* kept = nullptr;
    EXPECT_EQ(module_msgs_load(table, &kept), english);
    EXPECT_EQ(kept, english);
    wintest::set_env(tm.m(), "OPT_LANG", "FRA");
    EXPECT_EQ(module_msgs_load(table, &kept)[0], std::string("Vid\x82o"));
    wintest::set_env(tm.m(), "OPT_LANG", "DEU");
    EXPECT_EQ(module_msgs_load(table, &kept), english) << "no German array: English";
}

TEST(VidShared, ChipSetFromTheVideoBios) {
    struct Case {
        const char* chip;
        int16_t c451, c452;
    } cases[] = {{"82c452", 0, 1}, {"82c451", 1, 0}, {"none", 0, 0}};
    // With "none" neither flag may be set, so both stay at their initial 0.
    for (const Case& c : cases) {
        TestMachine tm(virtual_profile("chip = \"82c452\"", std::string("chip = \"") + c.chip + "\""));
        pcsim::MachineBinding bind(tm.m());
        vid_config cfg;
        ct_chip_identify(&cfg);
        EXPECT_EQ(cfg.ct451, c.c451) << c.chip;
        EXPECT_EQ(cfg.ct452, c.c452) << c.chip;
    }
}

TEST(VidShared, BoardScanByProfile) {
    // Must match the profile's text exactly, since the cases replace it whole.
    const std::string video = "board = \"video\"            # the maker's video board\nid = \"KES1011\"";
    struct Case {
        const char* name;
        std::string profile;
        int16_t eisa, board, colour;
        // The slot number times 1000h: slot 2 gives 2000h and slot 5 gives 5000h. A scan that
        // finds no board ends at 8000h, one past slot 7, and a foreign system board leaves 0
        // because the slots aren't scanned.
        uint16_t base;
    } cases[] = {
        {"DefaultMachine", virtual_profile(), 1, 1, 1, 0x2000},
        {"MonoMonitor", virtual_profile("monitor = \"color\"", "monitor = \"mono\""), 1, 1, 0, 0x2000},
        {"NoVideoBoard", edited(virtual_profile(), video, "board = \"scsi\"\nid = \"KES1022\""), 1, 0, 0,
         0x8000},
        {"SecondMakersCode",
         edited(edited(virtual_profile(), video, "board = \"video\"\nid = \"KSI1011\""), "number = 2",
                "number = 5"),
         1, 1, 1, 0x5000},
        {"OtherBoardOfTheMaker", edited(virtual_profile(), video, "board = \"video\"\nid = \"KES1012\""), 1,
         0, 0, 0x8000},
        {"ForeignSystemBoard", virtual_profile("eisa_id = \"KES0109\"", "eisa_id = \"KES0209\""), 0, 0, 0, 0},
        {"SystemBoardType69", virtual_profile("eisa_id = \"KES0109\"", "eisa_id = \"KES0169\""), 1, 1, 1,
         0x2000},
    };
    for (const Case& c : cases) {
        TestMachine tm(c.profile);
        pcsim::MachineBinding bind(tm.m());
        vid_config cfg;
        eisa_video_board_scan(&cfg);
        EXPECT_EQ(cfg.eisa_board, c.eisa) << c.name;
        EXPECT_EQ(cfg.video_board, c.board) << c.name;
        EXPECT_EQ(cfg.color, c.colour) << c.name;
        EXPECT_EQ(cfg.board_base, c.base) << c.name;
    }
}

TEST(VidShared, EnterKeyWaitBeepsAtEveryOtherKey) {
    TestMachine tm;
    pcsim::MachineBinding bind(tm.m());
    wintest::keys(tm, "\"x\" Esc F1 Enter");
    // Taken before the wait, so only beeps made from here on are counted.
    uint64_t mark = tm.m().trace().total();
    enter_key_wait();
    // The x, Esc and F1 beep, and Enter ends the wait silently.
    EXPECT_EQ(cltest::beeps(tm.m(), mark), 3);
}

}  // namespace
