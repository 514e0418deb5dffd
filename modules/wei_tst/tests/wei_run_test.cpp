// Whole runs of WEI_TST.EXE on test machines in virtual time: the sequences replayed against the
// coprocessor's model from power-on and from each other subtest's end, each planted fault giving its
// error, and a machine without the coprocessor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/exec.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

// Endings of the WEI_SUBTEST_ variables that the program's subtest table names.
const char* const kSubtests[] = {"CONTROLLER", "ADDER", "MULTIPLIER"};

struct WeiResult {
    pcsim::dos::ExecResult result;
    std::string out, log;
};

class WeiRun {
  public:
    // The first two arguments replace one text of the machine profile by another; faults, if
    // given, becomes the body of an added [faults] section.
    explicit WeiRun(const std::string& from = "", const std::string& to = "", const std::string& faults = "")
        : dm_(pcsim::testing::virtual_profile(from, to) +
              (faults.empty() ? "" : "\n[faults]\n" + faults + "\n")) {
        std::filesystem::copy_file(WEI_TST_EXE, dm_.drive_b() + "/WEI_TST.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }

    // Sets the variable of each subtest to Y or N on every call, so a choice from an earlier run
    // doesn't carry over. An empty list selects all three.
    WeiResult run(const std::vector<std::string>& args, const std::vector<std::string>& only = {}) {
        for (const char* s : kSubtests) {
            bool on = only.empty() || std::find(only.begin(), only.end(), s) != only.end();
            tfwtest::set_env(m(), std::string("WEI_SUBTEST_") + s, on ? "Y" : "N");
        }
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "continue");
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        tfwtest::keys(m(), "pause 3600s");
        WeiResult r;
        {
            // The inner scope ends the redirection before the error log is read.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\WEI_TST.EXE", args);
            r.out = out.text();
        }
        r.log = tfwtest::read_file(m(), "B:\\ERROR.LOG");
        return r;
    }

  private:
    tfwtest::DosMachine dm_;
};

// One machine serves all the runs, so each sequence meets the coprocessor as the run before left
// it.
TEST(WeiTst, SequencesPassFromPowerOnAndFromEachOthersEnd) {
    WeiRun wr;
    pcsim::Machine& m = wr.m();
    EXPECT_EQ(wr.run({"/c"}).out, "WEI Y\r\n");
    // Read before any subtest has run, to compare with the ports after the last one.
    uint8_t p92 = pcsim::inb(0x92), mask21 = pcsim::inb(0x21), maskA1 = pcsim::inb(0xA1);
    // The seven single runs go through all six ordered pairs of different subtests; the empty list
    // at the end runs the three together.
    const std::vector<std::vector<std::string>> orders = {
        {"ADDER"}, {"MULTIPLIER"}, {"ADDER"}, {"CONTROLLER"}, {"MULTIPLIER"}, {"CONTROLLER"}, {"ADDER"}, {}};
    for (const auto& only : orders) {
        WeiResult r = wr.run({"/n"}, only);
        EXPECT_EQ(r.result.exit_code, 0) << (only.empty() ? "all" : only[0]) << "\n" << r.log;
    }
    EXPECT_EQ(pcsim::inb(0x92), p92) << "port 92h bit 1 as before";
    EXPECT_EQ(pcsim::inb(0x21), mask21);
    EXPECT_EQ(pcsim::inb(0xA1), maskA1);
    // Bit 0 of CR0 is protection enable: the program must leave the processor in real mode.
    EXPECT_FALSE(m.core().cpu.cr0 & 1u);
    EXPECT_EQ(m.last_end_record()->left_protected, 0);
}

// Each row gets its own machine, so one planted fault can't affect the next row. The error numbers
// don't follow the subtest order: the adder gives 5, the multiplier 4.
TEST(WeiTst, EachFaultGivesItsError) {
    struct {
        const char* fault;
        int error;
        const char* text;
    } rows[] = {
        {"stuck_bit", 3, "Weitek 4167 controller error."}, {"add", 5, "Weitek 4167 adder error."},
        {"compare", 5, "Weitek 4167 adder error."},        {"multiply", 4, "Weitek 4167 multiplier error."},
        {"divide", 4, "Weitek 4167 multiplier error."},    {"accumulate", 4, "Weitek 4167 multiplier error."},
    };
    for (const auto& row : rows) {
        WeiRun wr("", "", std::string("weitek = \"") + row.fault + "\"");
        WeiResult r = wr.run({"/n"});
        EXPECT_EQ(r.result.exit_code, 1) << row.fault;
        char number[8];
        // The number closes its log line in two digits, so error 3 is looked for as "|03" and a
        // line end.
        std::snprintf(number, sizeof number, "|%02d\r\n", row.error);
        EXPECT_NE(r.log.find(number), std::string::npos) << row.fault << "\n" << r.log;
        EXPECT_NE(r.log.find(row.text), std::string::npos) << row.fault << "\n" << r.log;
    }
}

// Absence is a plain answer to /c but an error to a test run, which ends with exit code 2 instead
// of the 1 of a failed subtest.
TEST(WeiTst, WithoutTheCoprocessorNothingRuns) {
    WeiRun wr("weitek = true", "weitek = false");
    EXPECT_EQ(wr.run({"/c"}).out, "WEI N\r\n");
    WeiResult r = wr.run({"/n"});
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_NE(r.log.find("Weitek coprocessor is not present."), std::string::npos) << r.log;
}

}  // namespace
