// Whole runs of TESTHUB.EXE on a machine of their own, headless with key scripts, over copies of a
// fixture module: the command line, the menus, the module scan, test runs and their statuses, the
// screen around a run, the test options, and vector 61h on every way out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/testhub/screen_save.hpp"
#include "platform/dos/exec.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using tfwtest::DosMachine;

constexpr pcsim::FarPtr kOld61{0x1234, 0x5678};

class Hub : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(TESTHUB_PROGRAM, dm_.drive_b() + "/TESTHUB.EXE");
        set61(kOld61);
    }
    pcsim::Machine& m() { return dm_.m(); }
    void env(const char* name, const std::string& value) { tfwtest::set_env(m(), name, value); }
    void module(const std::string& dos_name, const char* source = TESTHUB_FIXTURE) {
        std::filesystem::copy_file(source, dm_.drive_b() + "/" + dos_name);
    }
    static void set61(pcsim::FarPtr p) {
        pcsim::pokew({0, 0x61 * 4}, p.off);
        pcsim::pokew({0, 0x61 * 4 + 2}, p.seg);
    }
    static pcsim::FarPtr get61() { return {pcsim::peekw({0, 0x61 * 4 + 2}), pcsim::peekw({0, 0x61 * 4})}; }

    struct Run {
        pcsim::dos::ExecResult result;
        std::string out;
        std::vector<std::string> screen;  // the rows when testhub ended
    };
    Run run(std::vector<std::string> args, const char* keys) {
        tfwtest::keys(m(), keys);
        Run r;
        {
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\TESTHUB.EXE", args);
            r.out = out.text();
        }
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        return r;
    }
    // Rows of the screen at the end holding the text.
    static std::vector<int> rows_of(const Run& r, const std::string& text) {
        std::vector<int> out;
        for (int i = 0; i < 25; ++i) {
            if (r.screen[size_t(i)].find(text) != std::string::npos) out.push_back(i);
        }
        return out;
    }
    std::string log() { return tfwtest::read_file(m(), "B:\\HUBFIX.LOG"); }
    void expect_61_back(const char* what) {
        EXPECT_EQ(get61().seg, kOld61.seg) << what;
        EXPECT_EQ(get61().off, kOld61.off) << what;
    }
    DosMachine dm_;
};

const char* const kUsage =
    "TESTHUB /H    DISPLAY HELP INFORMATION.\r\n"
    "TESTHUB /V    DISPLAY VERSION INFORMATION.\r\n"
    "TESTHUB /E    DISPLAY ENVIRONMENT INFORMATION.\r\n"
    "TESTHUB       RUN INTERACTIVELY.\r\n";

TEST_F(Hub, CommandLineGivesItsOutputAndExitCode) {
    env("OPT_STATION_NAME", "LINE3");
    env("OPT_LOGGING", "Y");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {{"/V"}, 0, "TESTHUB 2.01 12/17/90\r\n"},
        {{"/v"}, 0, "TESTHUB 2.01 12/17/90\r\n"},
        {{"/e"},
         0,
         "rem set opt_on_test_error=wait(continue,abort)\r\n"
         "rem set opt_station_name=Field\r\n"
         "rem set opt_log_format=field(manu)\r\n"
         "rem set opt_logging=n(y)\r\n"
         "rem set opt_log_device=error.log\r\n"},
        {{"/H"}, 1, kUsage},
        {{"/x"}, 1, kUsage},
        {{"/v", "/e"}, 1, kUsage},
    };
    for (const Case& c : cases) {
        Run r = run(c.args, "");
        ASSERT_TRUE(r.result.started());
        EXPECT_EQ(r.result.exit_code, c.code) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

}  // namespace
