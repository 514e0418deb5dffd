// ftu_tst driven as a user drives it, headless in virtual time on a machine made by pcsim new: the
// test manager's device list, the configuration line, a batch run from C: and the servo write after
// a bulk erase that the key script makes, the interactive menu's track number and parameter editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pcsim/test_machine_dir.hpp"

namespace {

using pcsim::tool::testing::read_host_file;
using pcsim::tool::testing::ScratchMachine;
using pcsim::tool::testing::SpawnResult;

// pcsim run in virtual time with only subtest `only` chosen, then `extra`.
std::vector<std::string> run_only(int only, std::vector<std::string> extra) {
    std::vector<std::string> args = {"run", "--clock", "virtual"};
    for (int i = 1; i <= 14; ++i) {
        args.push_back("--env");
        args.push_back("FTU_SUBTEST_SUBTEST_" + std::to_string(i) + (i == only ? "=Y" : "=N"));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The first bytes of segment 5 of `track` on the default cartridge (14 tracks of 85 segments).
std::string segment5(const std::string& tape, int track) {
    const size_t segment = 18 * 1024, at = (size_t(track) * 85 + 5) * segment;
    return tape.size() >= at + 4 ? tape.substr(at, 4) : std::string();
}

TEST(FtuUnderPcsim, TheTestManagerListsTheFloppyTape) {
    ScratchMachine m;
    SpawnResult r = m.pcsim({"run", "--clock", "virtual", "--keys", "Enter Enter Enter", "--screen-text",
                             m.file("screen.txt"), "B:\\TESTHUB.EXE"});
    EXPECT_EQ(r.exit_code, 125) << r.err;
    std::string screen = read_host_file(m.file("screen.txt"));
    EXPECT_NE(screen.find("Floppy Tape Unit"), std::string::npos) << screen;
}

TEST(FtuUnderPcsim, ABatchRunFromTheHardDiskAndTheConfigurationLine) {
    ScratchMachine m;
    const char* bat =
        "@ECHO OFF\r\n"
        "SET OPT_LOGGING=Y\r\n"
        "SET FTU_PARAM_DATA_PATTERN=AA\r\n"
        "SET FTU_SUBTEST_SUBTEST_13=N\r\n"
        "B:\\FTU_TST.EXE /N\r\n"
        "IF ERRORLEVEL 1 ECHO FTU FAILED\r\n"
        "IF NOT ERRORLEVEL 1 ECHO FTU PASSED\r\n";
    ASSERT_EQ(m.copy_to_c("FTU.BAT", bat).exit_code, 0);
    SpawnResult r = m.pcsim({"run", "--clock", "virtual", "C:\\FTU.BAT"});
    EXPECT_NE(r.out.find("FTU PASSED"), std::string::npos) << r.out << r.err;
    // Track 2 holds the pattern (subtest 13, which formats it again, left out).
    std::string tape = read_host_file(m.file("ft0.tap"));
    const size_t segment = 18 * 1024, at = (2 * 85 + 5) * segment;
    ASSERT_GE(tape.size(), at + segment);
    EXPECT_EQ(tape.substr(at, 4), std::string("\xAA\xAA\xAA\xAA"));

    r = m.pcsim({"run", "--clock", "virtual", "B:\\FTU_TST.EXE", "/c"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "FTU Y");
    ASSERT_EQ(m.pcsim({"tape", "eject", "FTAPE:"}).exit_code, 0);
    r = m.pcsim({"run", "--clock", "virtual", "B:\\FTU_TST.EXE", "/c"});
    EXPECT_EQ(r.out, "FTU Y") << "a drive without a cartridge is still there";
}

TEST(FtuUnderPcsim, ServoWriteAfterTheScriptsBulkErase) {
    ScratchMachine m;
    SpawnResult r = m.pcsim(run_only(14, {"--keys", "Enter erase FTAPE: Enter", "B:\\FTU_TST.EXE", "/n"}));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    SpawnResult shown = m.pcsim({"tape", "show", m.file("ft0.tap")});
    EXPECT_NE(shown.out.find("servo tracks 14\nformatted segments 85\n"), std::string::npos) << shown.out;
}

TEST(FtuUnderPcsim, InteractiveTrackNumberPastTheTapeFailsTheSubtest) {
    ScratchMachine m;
    const std::string before = read_host_file(m.file("ft0.tap"));
    SpawnResult r = m.pcsim(run_only(12, {"--env", "FTU_PARAM_TRACK_NUMBER=14", "--keys",
                                          "Down Enter pause 600s Esc Esc Enter", "B:\\FTU_TST.EXE"}));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "Invalid track number\r\n");
    EXPECT_EQ(read_host_file(m.file("ft0.tap")), before) << "the tape unmoved, nothing written";

    r = m.pcsim(run_only(12, {"--env", "FTU_PARAM_TRACK_NUMBER=13", "--keys",
                              "Down Enter pause 600s Esc Esc Enter", "B:\\FTU_TST.EXE"}));
    EXPECT_EQ(r.out.find("Invalid"), std::string::npos) << r.out;
    EXPECT_NE(segment5(read_host_file(m.file("ft0.tap")), 13), std::string(4, '\0'))
        << "the last track written";
}

TEST(FtuUnderPcsim, InteractiveParameterEditing) {
    ScratchMachine m;
    // Set Test Parameters: the data pattern moved down twice to FF, the track number typed as 5.
    SpawnResult r =
        m.pcsim(run_only(12, {"--keys",
                              "Enter Down Enter Down Down Esc Down Enter Backspace Backspace \"5\" "
                              "Esc Esc Down Enter pause 600s Esc Esc Enter",
                              "B:\\FTU_TST.EXE"}));
    EXPECT_NE(r.exit_code, 125) << r.err;
    const std::string tape = read_host_file(m.file("ft0.tap"));
    EXPECT_EQ(segment5(tape, 5), std::string(4, '\xFF'));
    EXPECT_EQ(segment5(tape, 2), std::string(4, '\0')) << "the default track left alone";
}

TEST(FtuUnderPcsim, TheScriptsBulkEraseIsAMediaEventInTheTrace) {
    ScratchMachine m;
    m.pcsim({"run", "--clock", "virtual", "--keys", "erase FTAPE: Esc Esc Enter", "B:\\FTU_TST.EXE"});
    SpawnResult t = m.pcsim({"trace", "--kind", "media"});
    EXPECT_NE(t.out.find(" media 0080 F\n"), std::string::npos) << t.out << t.err;
}

}  // namespace
