// fdu_tst driven as a user drives it, headless in virtual time on a machine made by pcsim new:
// the test manager's device list, the configuration line, and a batch run from C:.
#include <gtest/gtest.h>

#include "tools/pcsim/test_machine_dir.hpp"

namespace {

using pcsim::tool::testing::read_host_file;
using pcsim::tool::testing::ScratchMachine;
using pcsim::tool::testing::SpawnResult;

TEST(FduUnderPcsim, TheTestManagerListsEachDiskette) {
    ScratchMachine m;
    // The language, the main menu's Test Computer: the device list that every module's /m made.
    SpawnResult r = m.pcsim({"run", "--clock", "virtual", "--keys", "Enter Enter Enter", "--screen-text",
                             m.file("screen.txt"), "B:\\TESTHUB.EXE"});
    EXPECT_EQ(r.exit_code, 125) << r.err;
    std::string screen = read_host_file(m.file("screen.txt"));
    EXPECT_NE(screen.find("Floppy Disk #1, 1.44MB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Floppy Disk #2, 1.44MB"), std::string::npos) << screen;
}

TEST(FduUnderPcsim, ABatchRunFromTheHardDiskAndTheConfigurationLine) {
    ScratchMachine m;
    ASSERT_EQ(m.pcsim({"disk", "new", "--size", "1440K", m.file("scratch.img")}).exit_code, 0);
    ASSERT_EQ(m.pcsim({"disk", "insert", "A:", m.file("scratch.img")}).exit_code, 0);
    const char* bat =
        "@ECHO OFF\r\n"
        "SET FDU_SUBTEST_PREPARE_DISK=Y\r\n"
        "SET FDU_SUBTEST_FUNNEL_SEEK=Y\r\n"
        "SET FDU_SUBTEST_RANDOM_READ=Y\r\n"
        "B:\\FDU_TST.EXE /N /1\r\n"
        "IF ERRORLEVEL 1 ECHO FDU FAILED\r\n"
        "IF NOT ERRORLEVEL 1 ECHO FDU PASSED\r\n";
    ASSERT_EQ(m.copy_to_c("FDU.BAT", bat).exit_code, 0);
    SpawnResult r = m.pcsim({"run", "--clock", "virtual", "C:\\FDU.BAT"});
    EXPECT_NE(r.out.find("FDU PASSED"), std::string::npos) << r.out << r.err;
    // Every sector stamped: the last one carries cylinder 79, head 1, sector 18.
    std::string image = read_host_file(m.file("scratch.img"));
    ASSERT_EQ(image.size(), 1474560u);
    EXPECT_EQ(image.substr(1474560 - 512, 4), std::string("\x4F\x01\x12\xD9"));

    r = m.pcsim({"run", "--clock", "virtual", "B:\\FDU_TST.EXE", "/c"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("FDU 1 Y 1.44MB\r\nFDU 2 Y 1.44MB"), std::string::npos) << r.out;
    ASSERT_EQ(m.pcsim({"cmos", "set", "0x10", "0"}).exit_code, 0);
    r = m.pcsim({"run", "--clock", "virtual", "B:\\FDU_TST.EXE", "/c"});
    EXPECT_NE(r.out.find("FDU N"), std::string::npos) << r.out;
    EXPECT_EQ(m.pcsim({"run", "--clock", "virtual", "B:\\FDU_TST.EXE", "/N", "/1"}).exit_code, 2);
}

}  // namespace
