// Whole runs of a test module: the fixture module FIX_TST.EXE started through DOS EXEC on a machine
// of its own, judged by its exit code, its output, the files it leaves and the machine's record of
// its end; and the run driver in this process, for the interactive screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/mem_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tmstate.hpp"

namespace {

using tfwtest::DosMachine;

// Runs a test module from outside, as a program, and from inside, by calling the framework.
// Fixture starts the executable with run(), which queues the keys, redirects the output streams
// and gathers the exit data, FIX.LOG and the end record into one Run; variables set through env()
// steer the module and stay for later runs of the same test. Interactive calls tm_init and tm_run
// in this process, so that a hook can copy the screen at key reads and global counters can follow
// the subtests. Either way, keys are queued before the code that waits for them.
std::string count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Plain text matches, not whole lines: "cleanup\ncleanup end\n" holds "cleanup" twice. Tests
    // that set FIX_CLEANUP_KEY therefore compare the text itself and do not count that word.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    // A string, so that it compares directly with the expected counts in the case tables; tests
    // that need the number use std::stoi.
    return std::to_string(n);
}

// A fresh machine for each test, with the module copied to the host directory that serves as drive
// B:. Within one test, the environment and the files on B: other than FIX.LOG carry over from run
// to run.
class Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(TESTFW_FIXTURE_MODULE, dm_.drive_b() + "/FIX_TST.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }
    void env(const char* name, const char* value) { tfwtest::set_env(m(), name, value); }

    struct Run {
        pcsim::dos::ExecResult result;
        std::string out, err, log;
        // Stays false when the machine has no end record for FIX_TST.EXE, so true means that a
        // record was found and that it lists no changed vector.
        bool vectors_clean = false;
        std::string vectors_changed;
    };
    // Without keys of its own a run gets a long pause: the keyboard flush before each subtest
    // is then never taken for a wait on a script that has run out.
    Run run(std::vector<std::string> args, const char* keys = "pause 600s") {
        tfwtest::keys(m(), keys);
        Run r;
        {
            // The inner block ends both redirections before the log is read; the texts have to be
            // fetched while the two objects still exist.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            tfwtest::Redirect err(m(), 2, "B:\\ERR.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\FIX_TST.EXE", args);
            r.out = out.text();
            r.err = err.text();
        }
        r.log = tfwtest::read_file(m(), "B:\\FIX.LOG");
        // Deleted after reading, so the next run's log starts empty. B:\error.log is not touched
        // here; tests that need a fresh one delete it themselves.
        pcsim::dos::delete_file(m(), "B:\\FIX.LOG");
        const pcsim::EndRecord* rec = m().last_end_record();
        if (rec && std::string(rec->program) == "FIX_TST.EXE") {
            r.vectors_clean = true;
            for (int v = 0; v < 256; ++v) {
                // One bit per vector, eight to a byte: vector 1Ch is 28, which is bit 4 of byte 3.
                if (rec->vectors_changed[v / 8] & (1 << (v % 8))) {
                    r.vectors_clean = false;
                    r.vectors_changed += std::to_string(v) + " ";
                }
            }
        }
        return r;
    }
    DosMachine dm_;
};

const char* const kUsage2 =
    "fix_tst /h          Display help information.\r\n"
    "fix_tst /v          Display version.\r\n"
    "fix_tst /e          Display environment variables.\r\n"
    "fix_tst /c          Display configuration.\r\n"
    "fix_tst /i [/1..2]  Test fixture [/1..2] interactively.\r\n"
    "fix_tst /n [/1..2]  Test fixture [/1..2] noninteractively.\r\n";

TEST_F(Fixture, CommandLineGivesItsOutputAndExitCode) {
    // Switches work in either case and a unit may precede them. Two modes, two units, a unit above
    // 2 or an unknown switch give the usage text with code 1; /h prints the same text with code 0.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {{"/h"}, 0, kUsage2},
        {{"/V"}, 0, "fix_tst 1.00 (test fixture)\r\n"},
        {{"/e"},
         0,
         "rem set fix_subtest_alpha=y(n)\r\n"
         "rem set fix_subtest_beta=y(n)\r\n"
         "rem set fix_subtest_gamma=n(y)\r\n"
         "\r\n"
         "rem set fix_param_test_cycles=1(0..32767)\r\n"
         "rem set fix_param_verbose=n(y)\r\n"
         "rem set fix_param_count=5(0..99)\r\n"
         "rem set fix_param_speed=slow(fast)\r\n"
         "rem set fix_param_patterns=a,c(b)(Select one or more.)\r\n"},
        {{"/c"}, 0, "FIXTURE UNIT=1\r\n"},
        {{"/2", "/C"}, 0, "FIXTURE UNIT=2\r\n"},
        {{"/m"}, 0, ""},
        {{"/n"}, 0, ""},
        {{"/i", "/n"}, 1, kUsage2},
        {{"/1", "/2"}, 1, kUsage2},
        {{"/3"}, 1, kUsage2},
        {{"/c", "/h"}, 1, kUsage2},
        {{"/bad"}, 1, kUsage2},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        // Taken before each run, because earlier runs in this loop may have drawn on the screen.
        std::vector<uint8_t> screen = cltest::screen_bytes(m());
        Run r = run(c.args);
        ASSERT_TRUE(r.result.started()) << name;
        EXPECT_EQ(r.result.term, pcsim::TermType::normal) << name;
        EXPECT_EQ(r.result.exit_code, c.code) << name;
        EXPECT_EQ(r.out, c.out) << name;
        EXPECT_TRUE(r.vectors_clean) << name << ": " << r.vectors_changed;
        // The cleanup routine runs only through tm_exit (after /c, /m and runs).
        bool through_exit = c.code == 0 && (c.args.back() == "/c" || c.args.back() == "/C" ||
                                            c.args.back() == "/m" || c.args.back() == "/n");
        // The code has to be looked at as well as the last switch: "/i /n" also ends in /n but
        // stops at the command line, where no cleanup runs. /h, /v and /e end with code 0 and yet
        // without the cleanup.
        EXPECT_EQ(r.log.find("cleanup") != std::string::npos, through_exit) << name << r.log;
        if (c.args.back() == "/c" || c.args.back() == "/C" || c.args.back() == "/m") {
            EXPECT_EQ(cltest::screen_bytes(m()), screen) << name << ": the screen untouched";
        }
    }
}

TEST_F(Fixture, UsageForASingleUnitAndForNoLimitInTheLanguageOfOptLang) {
    // A highest unit of 1 drops the unit range from the usage lines; 0 lifts the limit and turns
    // "[/1..2]" into "[/1...]".
    env("FIX_MAX_UNIT", "1");
    Run one = run({"/h"});
    EXPECT_NE(one.out.find("fix_tst /i          Test fixture interactively.\r\n"), std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("fix_tst /n          Test fixture noninteractively.\r\n"), std::string::npos);
    env("FIX_MAX_UNIT", "0");
    env("OPT_LANG", "DEU");
    // An unknown switch is a quick way to the usage text; being an error, it ends with code 1,
    // unlike /h above.
    Run any = run({"/x"});
    EXPECT_EQ(any.result.exit_code, 1);
    EXPECT_NE(any.out.find("fix_tst /i [/1...]  fixture [/1...] interaktiv testen.\r\n"), std::string::npos)
        << any.out;
    EXPECT_NE(any.out.find("fix_tst /h          Hilfeinformationen anzeigen.\r\n"), std::string::npos);
    EXPECT_EQ(run({"/9999", "/c"}).out, "FIXTURE UNIT=9999\r\n") << "no limit";
}

TEST_F(Fixture, CommandLineErrorIsLoggedWhenLoggingIsOn) {
    env("OPT_LOGGING", "Y");
    env("OPT_LOG_FORMAT", "manu");
    Run r = run({"/n", "/i"});
    EXPECT_EQ(r.result.exit_code, 1);
    std::string log = tfwtest::read_file(m(), "B:\\error.log");
    EXPECT_EQ(log.substr(0, 8), "^Sfield ");
    // The first eight characters are checked above, the next eight are not compared, and the rest
    // must match to the end, so a second record would fail the test.
    EXPECT_EQ(log.substr(16), " 00400000\r\nCommand line error.\r\n\r\n") << log;
}

TEST_F(Fixture, AnUnattendedRunWithoutKeysRunsEverySubtestAgainAndAgain) {
    env("FIX_PARAM_TEST_CYCLES", "2");
    for (int run_no = 1; run_no <= 3; ++run_no) {  // a machine that has run before too
        // An empty script instead of the usual long pause: the keyboard flush before a subtest
        // must not count as waiting for a key, or the machine would end the run early and the
        // counts would fall short of two.
        Run r = run({"/n"}, "");
        EXPECT_EQ(r.result.term, pcsim::TermType::normal) << run_no;
        EXPECT_EQ(r.result.exit_code, 0) << run_no;
        EXPECT_EQ(count_of(r.log, "run ALPHA"), "2") << run_no << ": " << r.log;
        EXPECT_EQ(count_of(r.log, "run BETA"), "2") << run_no << ": " << r.log;
    }
}

TEST_F(Fixture, TheFlushBeforeEachSubtestLeavesTheKeyForThePromptAfterThem) {
    env("FIX_PARAM_TEST_CYCLES", "3");
    env("FIX_CLEANUP_KEY", "1");
    // Three cycles of two subtests mean six flushes with "x" pending. The key has to outlast them
    // all, since the cleanup routine is what reads it; "cleanup end" in the log shows that it got
    // one.
    Run r = run({"/n"}, "x");
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(count_of(r.log, "run BETA"), "3") << r.log;
    EXPECT_NE(r.log.find("cleanup\ncleanup end\n"), std::string::npos)
        << "the key reached the prompt: " << r.log;
}

TEST_F(Fixture, AnInteractiveRunStartedByTheScriptsLastKeyRunsAllItsCycles) {
    env("FIX_PARAM_TEST_CYCLES", "3");
    // The script running dry ends the whole run: here, the test's part of it.
    struct ScriptOut {};
    // Throwing from the handler leaves run() in the middle. The handler is taken off again
    // afterwards, so nothing later in the test can throw ScriptOut.
    m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
        if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
    });
    EXPECT_THROW(run({"/i"}, "Down Enter"), ScriptOut) << "it waits on its screen after the run";
    m().set_terminate_handler(nullptr);
    // Because run() was left early, it neither read nor deleted FIX.LOG, so the file is read here
    // directly.
    std::string log = tfwtest::read_file(m(), "B:\\FIX.LOG");  // Begin Testing, then the script is dry
    EXPECT_EQ(count_of(log, "run ALPHA"), "3") << log;
    EXPECT_EQ(count_of(log, "run BETA"), "3") << log;
}

TEST_F(Fixture, NonInteractiveRunOverCyclesWithTheOnErrorPolicies) {
    env("FIX_PARAM_TEST_CYCLES", "3");
    env("FIX_SUBTEST_GAMMA", "Y");
    env("FIX_DO_BETA", "fail");
    struct Case {
        const char* policy;
        std::string alpha_runs, gamma_runs;
    } cases[] = {{"continue", "3", "3"}, {"", "3", "3"}, {"ABORT", "1", "0"}};
    // Beta fails in each cycle and stands between Alpha and Gamma. Under "continue" or an empty
    // policy all three cycles run in full; under "ABORT" the run ends at Beta in cycle 1, which
    // leaves one Alpha and no Gamma. The exit code is 1 either way.
    for (const Case& c : cases) {
        env("OPT_ON_TEST_ERROR", c.policy);
        Run r = run({"/n"});
        EXPECT_EQ(r.result.exit_code, 1) << c.policy;
        EXPECT_EQ(count_of(r.log, "run ALPHA"), c.alpha_runs) << c.policy;
        EXPECT_EQ(count_of(r.log, "run GAMMA"), c.gamma_runs) << c.policy;
        EXPECT_EQ(count_of(r.log, "cleanup"), "1");
        // The report opens with the RUN line and closes with the FAIL line; the lengths 19 and 20
        // are those of the two texts with their line ends.
        EXPECT_EQ(r.err.substr(0, 19), "field fix_tst RUN\r\n");
        EXPECT_NE(
            r.err.find(
                "     Alpha Testing \r\n     Alpha Passed \r\n     Beta Testing \r\n     Beta Failed \r\n"),
            std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - 20), "field fix_tst FAIL\r\n") << c.policy;
        EXPECT_TRUE(r.vectors_clean) << r.vectors_changed;
    }
}

TEST_F(Fixture, NonInteractiveResults) {
    struct Case {
        const char* alpha;     // FIX_DO_ALPHA
        const char* selected;  // FIX_SUBTEST_ALPHA and _BETA
        int code;
        std::string line;  // on the error stream
        bool fail_report;
    } cases[] = {
        {"pass", "y", 0, "     Beta Passed \r\n", false},
        {"abort", "y", 1, "     Alpha Aborted \r\n", true},
        {"pass", "n", 2, "", false},
    };
    for (const Case& c : cases) {
        env("FIX_DO_ALPHA", c.alpha);
        env("FIX_SUBTEST_ALPHA", c.selected);
        env("FIX_SUBTEST_BETA", c.selected);
        Run r = run({"/n"});
        EXPECT_EQ(r.result.exit_code, c.code) << c.alpha << c.selected;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("FAIL") != std::string::npos, c.fail_report) << r.err;
        EXPECT_EQ(pcsim::bda(m()).cursor_type, 0x0607) << "the cursor on again";
    }
}

TEST_F(Fixture, ReportedErrorsAreLoggedAndFlashedByThePolicy) {
    env("OPT_LOGGING", "y");
    env("FIX_DO_ALPHA", "report");
    env("FIX_SUBTEST_BETA", "n");
    struct Case {
        const char* policy;
        const char* answer;
    } cases[] = {{"continue", "continue 1"}, {"wait", "continue 1"}, {"abort", "continue 0"}};
    for (const Case& c : cases) {
        env("OPT_ON_TEST_ERROR", c.policy);
        // The log would otherwise keep the previous case's record in front, and the fixed offsets
        // below would read that one.
        pcsim::dos::delete_file(m(), "B:\\error.log");
        uint64_t t0 = m().now();
        Run r = run({"/2", "/n"});
        EXPECT_EQ(r.result.exit_code, 1);
        EXPECT_NE(r.log.find(c.answer), std::string::npos) << c.policy << r.log;
        EXPECT_GE(m().now() - t0, 2'000'000'000ull) << "the error shown for two seconds";
        std::string log = tfwtest::read_file(m(), "B:\\error.log");
        EXPECT_EQ(log.substr(0, 9), "^S|field|");
        // Characters 9 to 16 are not compared. The rest names unit 02, the module, the subtest and
        // its message number, and must be the whole remainder of the file.
        EXPECT_EQ(log.substr(17), "|02|fix_tst|Alpha|07\r\nFixture error.\r\n\r\n") << log;
    }
    // Nothing selected: a record that names no subtest.
    env("FIX_SUBTEST_ALPHA", "n");
    pcsim::dos::delete_file(m(), "B:\\error.log");
    EXPECT_EQ(run({"/n"}).result.exit_code, 2);
    std::string log = tfwtest::read_file(m(), "B:\\error.log");
    // Beta is still deselected from above, so nothing is left to run. Compared with the record of
    // a subtest, the name is empty and the number 00; the unit is 01 because this run names none.
    EXPECT_EQ(log.substr(17), "|01|fix_tst||00\r\nNo subtest selected\r\n\r\n") << log;
}

TEST_F(Fixture, CtrlBreakDuringASubtestRunsTheCleanupOnceAndExitsThree) {
    env("FIX_DO_ALPHA", "key");
    for (bool interactive : {false, true}) {
        pcsim::Regs r;
        // INT 10h with AH = 0 sets the video mode given in AL.
        r.set_ax(0x0001);  // a 40-column mode to see mode 3 come back
        pcsim::intr(0x10, r);
        // Alpha is set to wait for a key, so Break arrives inside the subtest. The interactive run
        // first needs Down, to reach Begin Testing, and Enter, to start it.
        Run run_ = interactive ? run({"/i"}, "Down Enter Break") : run({"/n"}, "Break");
        EXPECT_EQ(run_.result.term, pcsim::TermType::normal);
        EXPECT_EQ(run_.result.exit_code, 3);
        EXPECT_EQ(count_of(run_.log, "cleanup"), "1") << run_.log;
        // The break ends the run at once: Beta, next in line, must not start any more.
        EXPECT_EQ(count_of(run_.log, "run BETA"), "0");
        EXPECT_EQ(pcsim::bda(m()).video_mode, 3);
        EXPECT_TRUE(run_.vectors_clean) << run_.vectors_changed;
    }
}

TEST_F(Fixture, ASecondCtrlBreakDuringTheCleanupHasNoEffect) {
    env("FIX_DO_ALPHA", "key");
    env("FIX_CLEANUP_KEY", "1");
    // The first Break ends Alpha while it waits for its key; the second arrives while the cleanup
    // routine waits for one.
    Run r = run({"/n"}, "Break Break");
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    EXPECT_EQ(r.result.exit_code, 3);
    // The full log is compared: one cleanup that reaches its end, neither cut short nor started
    // again by the second break. "first 0" belongs to a run that is not interactive.
    EXPECT_EQ(r.log, "run ALPHA\nfirst 0\ncleanup\ncleanup end\n");
    EXPECT_TRUE(r.vectors_clean) << r.vectors_changed;
}

TEST_F(Fixture, CtrlBreakDuringTheCleanupOfANormalEndLetsTheCleanupFinishAndExitsThree) {
    env("FIX_CLEANUP_KEY", "1");
    Run r = run({"/n"}, "Break");
    EXPECT_EQ(r.result.term, pcsim::TermType::normal);
    // Without the break this run would end with 0, since both subtests had passed; the break in
    // the cleanup changes the code but does not interrupt the routine.
    EXPECT_EQ(r.result.exit_code, 3);
    EXPECT_EQ(r.log.substr(r.log.find("cleanup")), "cleanup\ncleanup end\n") << r.log;
    EXPECT_EQ(count_of(r.log, "run "), "2") << "both subtests had run: " << r.log;
    EXPECT_EQ(pcsim::bda(m()).video_mode, 3);
    EXPECT_TRUE(r.vectors_clean) << r.vectors_changed;
}

TEST_F(Fixture, ACycleCountOfZeroRepeatsUntilCtrlBreak) {
    env("FIX_PARAM_TEST_CYCLES", "0");
    // The script keeps the run going for seven seconds of machine time and then ends it; with a
    // cycle count of 0, the break is what stops it.
    Run r = run({"/n"}, "pause 7s Break");
    EXPECT_EQ(r.result.exit_code, 3);
    // Cycles follow one another without a pause: many pass in seven seconds.
    EXPECT_GT(std::stoi(count_of(r.log, "run ALPHA")), 3) << r.log;
    EXPECT_EQ(count_of(r.log, "cleanup"), "1");
}

TEST_F(Fixture, ACrashIsAnAbnormalEndWithTheVectorsPutBack) {
    env("FIX_DO_ALPHA", "crash");
    Run r = run({"/n"});
    // Checked first, so that a module which failed to load is not mistaken for one that crashed.
    ASSERT_TRUE(r.result.started());
    EXPECT_EQ(r.result.term, pcsim::TermType::abnormal);
    EXPECT_NE(m().vector(0x1C).seg, 0) << "INT 1Ch does not point into the ended program";
}

TEST_F(Fixture, AnInteractiveCountOfZeroPausesAfterEveryCycleUntilCtrlBreak) {
    env("FIX_PARAM_TEST_CYCLES", "0");
    uint64_t t0 = m().now();
    Run r = run({"/i"}, "Down Enter pause 7s Break");
    EXPECT_EQ(r.result.exit_code, 3);
    // Every cycle, the last one too, is followed by a 2 s pause: n cycles take 2n seconds and a
    // little, and the break is seen before the next subtest.
    int cycles = std::stoi(count_of(r.log, "run ALPHA"));
    // The subtests take hardly any time, so cycles start about every 2 s, and more than two begin
    // before the break at 7 s.
    EXPECT_GE(cycles, 3) << r.log;
    EXPECT_EQ(count_of(r.log, "run BETA"), std::to_string(cycles));
    uint64_t elapsed = m().now() - t0;
    // With four cycles, for instance, the run must last between 8 and 9.5 s. A missing pause after
    // a cycle would fall below the lower limit, an additional one would exceed the upper.
    EXPECT_GE(elapsed, uint64_t(cycles) * 2'000'000'000ull) << elapsed;
    EXPECT_LT(elapsed, uint64_t(cycles) * 2'000'000'000ull + 1'500'000'000ull) << elapsed;
    EXPECT_EQ(count_of(r.log, "first 1"), "1") << "the first pass only in cycle 1";
    EXPECT_EQ(count_of(r.log, "cleanup"), "1");
}

TEST_F(Fixture, UnavailableSubtestsAreListedWithTheBuiltInSelectionButNeverRun) {
    // Beta's hardware is reported missing while the environment selects it; Alpha is deselected
    // and Gamma selected, each against its built-in setting. One run thus shows whether the
    // environment and the available flag are both obeyed.
    env("FIX_MISSING", "BETA");
    env("FIX_SUBTEST_BETA", "Y");
    env("FIX_SUBTEST_GAMMA", "y");
    env("FIX_SUBTEST_ALPHA", "N");
    env("FIX_PARAM_COUNT", "9");
    // /e acts before the environment is read.
    Run listing = run({"/e"});
    // 95 is the length of the three lines with their line ends: 32 + 31 + 32.
    EXPECT_EQ(listing.out.substr(0, 95),
              "rem set fix_subtest_alpha=y(n)\r\n"
              "rem set fix_subtest_beta=y(n)\r\n"
              "rem set fix_subtest_gamma=n(y)\r\n");
    // Still the built-in 5, although the environment says 9.
    EXPECT_NE(listing.out.find("rem set fix_param_count=5(0..99)\r\n"), std::string::npos);

    Run r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0);
    // The whole log: Gamma alone has run, and Beta's selection has no effect.
    EXPECT_EQ(r.log, "run GAMMA\nfirst 0\ncleanup\n");
    EXPECT_EQ(r.err.find("Beta"), std::string::npos) << r.err;
}

TEST_F(Fixture, RegistrationFillsTheTableBehindVector61) {
    auto block = pcsim::dos::allocate_memory(m(), (sizeof(info_block) + 15) / 16);
    ASSERT_EQ(block.error, pcsim::dos::MemError::none);
    pcsim::FarPtr table{block.segment, 0};
    pcsim::FarPtr kept = m().vector(kInfoVector);
    struct Case {
        const char* devices;
        bool with_table;
        uint16_t count;
    } cases[] = {{"3", true, 3}, {"12", true, 10}, {"0", true, 0}, {"2", false, 0}};
    for (const Case& c : cases) {
        info_block b{};
        b.signature1 = kInfoSignature1;
        b.signature2 = kInfoSignature2;
        // The block is written afresh for each case, because registration appends and would
        // otherwise continue behind the previous case's entries.
        pcsim::dos::store(m(), table, b);
        m().set_vector(kInfoVector, c.with_table ? table : pcsim::FarPtr{});
        env("FIX_DEVICES", c.devices);
        env("FIX_ABSENT", "2");
        Run r = run({"/M"});
        EXPECT_EQ(r.result.exit_code, 0) << c.devices;
        b = pcsim::dos::load<info_block>(m(), table);
        EXPECT_EQ(b.count, c.count) << c.devices;
        // Checked only when the table has both entries; FIX_ABSENT makes unit 2, the second entry,
        // the one that is not present.
        if (c.count >= 2) {
            EXPECT_EQ(b.entry[0].unit, 1);
            EXPECT_EQ(b.entry[0].present, 1);
            EXPECT_STREQ(b.entry[0].text, "Fixture device 1");
            EXPECT_EQ(b.entry[1].present, 0);
        }
        EXPECT_TRUE(r.vectors_clean) << r.vectors_changed;
    }
    // The vector must not go on pointing at this test's block.
    m().set_vector(kInfoVector, kept);
}

// The interactive screen in this process: tm_init and tm_run on a module of the test's own.
int g_results[3];
int g_first_pass_calls;
// The sum of tm_first_pass over the calls, and so the number of subtest calls that were told they
// are the first pass.
int g_first_pass_ones;
std::vector<uint64_t> g_started;  // machine time at each subtest call
int subtest(int i) {
    g_started.push_back(pcsim::machine().now());
    ++g_first_pass_calls;
    // Asked exactly once per subtest call: the first query in a run uses the answer up, so another
    // one here would distort the sum.
    g_first_pass_ones += tm_first_pass();
    return g_results[i];
}

// Runs the framework inside the test process. The hook is always installed, and the rows are
// copied before a key is delivered, so screens_.at(0) is the screen as first shown and
// screens_.back() the one that the last key was pressed on.
class Interactive : public ::testing::Test {
  protected:
    void SetUp() override {
        // The globals outlive a test, so each one starts by putting them back to "passed" and
        // zero.
        g_results[0] = g_results[1] = g_results[2] = kTmSubtestPassed;
        g_first_pass_calls = g_first_pass_ones = 0;
        g_started.clear();
        hook_ = m().hook_vector(0x21, [this](pcsim::Regs& r, const pcsim::Chain& next) {
            if (r.ah() == 0x07) {
                std::vector<std::string> rows;
                for (int row = 0; row < 25; ++row) rows.push_back(tfwtest::row(m(), row));
                screens_.push_back(rows);
            }
            next(r);
        });
    }
    void TearDown() override { m().unhook(hook_); }
    pcsim::Machine& m() { return dm_.m(); }
    int start(const char* keys, uint16_t max_unit = 2) {
        // tm_init takes char**, so the arguments are kept in writable strings and not in literals.
        std::string a0 = "wid_tst", a1 = "/i", a2 = "/2";
        char* argv[] = {a0.data(), a1.data(), a2.data()};
        int16_t mode = -1;
        uint16_t unit = 0;
        tm_init(3, argv, "wid_tst", 12, "Widget", max_unit, "x 1.0", subtests_, 3, nullptr, 0, &mode, &unit);
        EXPECT_EQ(mode, kTmInteractive);
        EXPECT_EQ(unit, 2);
        // Queued after tm_init, so that the script belongs entirely to the screen that tm_run
        // shows.
        tfwtest::keys(m(), keys);
        return tm_run();
    }
    static bool has(const std::string& row, const std::string& t) { return row.find(t) != std::string::npos; }

    DosMachine dm_;
    pcsim::Hook hook_;
    std::vector<std::vector<std::string>> screens_;
    // The last two values of an entry are its available and selected flags; a test changes the
    // selection through the X_SUBTEST_ variables or with keys.
    tm_subtest subtests_[3] = {
        {"First subtest", 0, "X_SUBTEST_A", 1, [] { return subtest(0); }, 1, 1},
        {"Second subtest", 1, "X_SUBTEST_B", 2, [] { return subtest(1); }, 1, 1},
        {"Third subtest", 2, "X_SUBTEST_C", 3, [] { return subtest(2); }, 1, 1},
    };
};

TEST_F(Interactive, ScreenLayoutAndARunThatPasses) {
    // The cursor starts on Set Test Parameters; Down moves it to Begin Testing, Enter runs, and
    // Esc leaves the screen.
    EXPECT_EQ(start("Down Enter Esc"), kTmRunPassed);
    const auto& before = screens_.at(0);
    // Three available subtests: rows 7 to 17.
    EXPECT_EQ(before[7][0], '\xC9');
    EXPECT_EQ(before[17][0], '\xC8');
    EXPECT_TRUE(has(before[8], "TEST MODULE:  Widget 2"));
    EXPECT_EQ(before[10].substr(1, 21), " Set Test Parameters ");
    EXPECT_EQ(before[10].substr(43, 10), "Test Cycle");
    EXPECT_EQ(before[10].substr(62, 1), "1");
    EXPECT_EQ(before[10].substr(68, 2), "of");
    EXPECT_EQ(before[10].substr(74, 1), "1");
    EXPECT_EQ(before[11].substr(1, 15), " Begin Testing ");
    EXPECT_EQ(before[11].substr(43, 11), "Test Status");
    EXPECT_EQ(before[11].substr(63, 8), "Untested");
    EXPECT_EQ(before[12], "\xCC" + std::string(78, '\xCD') + "\xB9");
    // The text is split after \x1A on purpose: a hex escape takes all the hex digits that follow,
    // and the F of "First" is one.
    EXPECT_EQ(before[13].substr(1, 15),
              "\x1A"
              "First subtest ");
    const auto& after = screens_.back();
    // The status field of each subtest starts at column 63, the same column as the module's
    // overall status on row 11.
    for (int r : {13, 14, 15}) EXPECT_EQ(after[size_t(r)].substr(63, 6), "Passed") << r;
    EXPECT_EQ(after[11].substr(63, 6), "Passed");
    EXPECT_EQ(g_first_pass_calls, 3);
    // Three calls, one of them the first pass: the answer falls back to 0 from the second subtest
    // on.
    EXPECT_EQ(g_first_pass_ones, 1);
}

TEST_F(Interactive, EscBeforeAnyRunIsNothingRun) {
    EXPECT_EQ(start("Esc"), kTmRunNothing);
    EXPECT_EQ(g_first_pass_calls, 0);
}

TEST_F(Interactive, NoSubtestTickedShowsThePopup) {
    // Two Downs reach the first subtest; Space unticks it and then the other two. Three Ups lead
    // back to Begin Testing, where Enter brings the popup. The first Esc closes it, the second
    // leaves the screen.
    EXPECT_EQ(start("Down Down Space Down Space Down Space Up Up Up Enter Esc Esc"), kTmRunNothing);
    bool popup = false;
    // The copies are searched as a whole because the popup is up for one key read in the middle of
    // the script.
    for (const auto& s : screens_)
        for (const auto& row : s) popup = popup || has(row, "No subtest selected");
    EXPECT_TRUE(popup);
}

TEST_F(Interactive, CyclesPauseTwoSecondsBetweenAndAbortStopsTheCycle) {
    tfwtest::set_env(m(), "WID_PARAM_TEST_CYCLES", "3");
    // The pause keeps the flushes before each subtest from using up the script.
    EXPECT_EQ(start("Down Enter pause 600s Esc"), kTmRunPassed);
    // Three cycles of three subtests. Calls 3 and 6 each open a new cycle, so the pause lies
    // between them and the call before.
    ASSERT_EQ(g_started.size(), 9u);
    for (size_t cycle_start : {3u, 6u}) {
        uint64_t gap = g_started[cycle_start] - g_started[cycle_start - 1];
        EXPECT_GE(gap, 2'000'000'000ull) << cycle_start;
        EXPECT_LT(gap, 2'300'000'000ull) << cycle_start;
    }
    EXPECT_LT(g_started[2] - g_started[0], 300'000'000ull) << "no pause inside a cycle";
    EXPECT_EQ(g_first_pass_ones, 1);
    EXPECT_EQ(screens_.back()[10].substr(62, 1), "3");

    // The framework is not initialised again: the second tm_run has to pick up the changed policy
    // by itself. The cycle count is still 3, yet the abort in the second subtest ends the run
    // after two calls.
    tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "abort");
    g_results[1] = kTmSubtestAborted;
    screens_.clear();
    g_first_pass_calls = 0;
    tfwtest::keys(m(), "Down Enter pause 600s Esc");
    EXPECT_EQ(tm_run(), kTmRunFailed);
    EXPECT_EQ(g_first_pass_calls, 2);
    // This counter was not reset above: 1 from the first run and 1 from the second.
    EXPECT_EQ(g_first_pass_ones, 2) << "a new run has its first pass again";
    const auto& after = screens_.back();
    EXPECT_EQ(after[13].substr(63, 6), "Passed");
    EXPECT_EQ(after[14].substr(63, 7), "Aborted");
    // Sixteen columns, so that a "Passed" left over from the first run would be noticed.
    EXPECT_EQ(after[15].substr(63, 16), std::string(16, ' ')) << "not run: blank";
    EXPECT_EQ(after[11].substr(63, 6), "Failed");
}

TEST_F(Interactive, SeventeenAvailableSubtestsFillTheScreenAndAMissingOneIsNotShown) {
    std::vector<std::string> names, envs;
    // Names and variables are completed before the next loop takes pointers into them; growing the
    // vectors later could move the strings.
    for (int i = 0; i < 18; ++i) {
        names.push_back("Subtest " + std::string(1, char('A' + i)));
        envs.push_back("X_SUBTEST_" + std::string(1, char('A' + i)));
    }
    std::vector<tm_subtest> many;
    for (int i = 0; i < 18; ++i)
        many.push_back({names[size_t(i)].c_str(), uint16_t(i), envs[size_t(i)].c_str(), uint16_t(i),
                        [] { return subtest(0); }, uint16_t(i == 5 ? 0 : 1), 1});
    tfwtest::set_env(m(), "X_SUBTEST_F", "Y");  // the missing one stays deselected
    std::string a0 = "wid_tst", a1 = "/n";
    char* argv[] = {a0.data(), a1.data()};
    int16_t mode = -1;
    uint16_t unit = 0;
    // argc is 1, so no switch is counted and the module runs interactively by default. The highest
    // unit is 1, which is why the title below carries no number.
    tm_init(1, argv, "wid_tst", 12, "Widget", 1, "x 1.0", many.data(), 18, nullptr, 0, &mode, &unit);
    tfwtest::keys(m(), "Down Enter pause 600s Esc");
    EXPECT_EQ(tm_run(), kTmRunPassed);
    EXPECT_EQ(g_started.size(), 17u);
    // Not being available outweighs the "Y" in the environment.
    EXPECT_EQ(many[5].selected, 0);
    const auto& s = screens_.at(0);
    // 17 subtests and the eight other rows use all 25 rows, 0 to 24, so this is the largest box
    // that fits.
    EXPECT_EQ(s[0][0], '\xC9');
    EXPECT_EQ(s[24][0], '\xC8');
    EXPECT_TRUE(has(s[1], "TEST MODULE:  Widget")) << "no unit for a single-unit module";
    EXPECT_FALSE(has(s[1], "Widget 1"));
    EXPECT_EQ(s[5], "\xCC" + std::string(78, '\xCD') + "\xB9");
    EXPECT_TRUE(has(s[6], "Subtest A"));
    EXPECT_TRUE(has(s[10], "Subtest E"));
    // F leaves no gap: E is on row 10 and G directly below it on row 11, which puts R, the last
    // one, on row 22.
    EXPECT_TRUE(has(s[11], "Subtest G"));
    EXPECT_TRUE(has(s[22], "Subtest R"));
    for (const std::string& row : s) EXPECT_FALSE(has(row, "Subtest F"));
}

TEST_F(Interactive, SetTestParametersRewritesTheCycleFields) {
    tfwtest::set_env(m(), "WID_PARAM_TEST_CYCLES", "3");
    // A run of three cycles, then the editor: Enter on its one row, "2" over the value, Esc, Esc.
    EXPECT_EQ(start("Down Enter pause 600s Up Enter Enter \"2\" Esc Esc Esc"), kTmRunPassed);
    EXPECT_EQ(g_started.size(), 9u);
    // The screen at the first key read after the run.
    auto after_run_at = std::find_if(screens_.begin(), screens_.end(),
                                     [](const auto& s) { return s[11].substr(63, 6) == "Passed"; });
    // Stops the test when no copy shows a finished run; the iterator must not be followed then.
    ASSERT_NE(after_run_at, screens_.end());
    const auto& after_run = *after_run_at;
    EXPECT_EQ(after_run[10].substr(62, 1), "3");
    EXPECT_EQ(after_run[10].substr(74, 1), "3");
    const auto& last = screens_.back();
    // Five columns are compared and not just the digit, so remains of a longer number would show
    // up.
    EXPECT_EQ(last[10].substr(62, 5), "1    ") << "the cycle number back to 1";
    EXPECT_EQ(last[10].substr(74, 5), "2    ") << "the count from the edited value";
    EXPECT_EQ(last[11].substr(63, 6), "Passed") << "the last run's status stays";
}

TEST_F(Interactive, ErrorPolicyAsksWaitsOrFlashes) {
    // "wait" opens a box whose keys decide, unless the error does not allow going on: then it
    // offers Esc alone and ignores "x". "continue" and "abort" read no key; the answer is
    // may_continue for the former and 0 for the latter.
    struct Case {
        const char* policy;
        int may_continue;
        const char* keys;
        int answer;
        const char* footer;  // shown at the key read; nullptr: no key read
    } cases[] = {
        {"wait", 1, "Enter", 1, " = Continue, ESC = Quit"},
        {"wait", 1, "Esc", 0, " = Continue, ESC = Quit"},
        {"", 0, "x Esc", 0, "ESC = Quit"},
        {"continue", 1, "", 1, nullptr},
        {"continue", 0, "", 0, nullptr},
        {"abort", 1, "", 0, nullptr},
    };
    // Leaves the screen at once; the call is made for its tm_init, so that tm_report_error finds
    // an interactive module to report for.
    start("Esc");
    for (const Case& c : cases) {
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", c.policy);
        screens_.clear();
        if (*c.keys) tfwtest::keys(m(), c.keys);
        uint64_t t0 = m().now();
        EXPECT_EQ(tm_report_error("Widget stuck.", 4, c.may_continue), c.answer)
            << c.policy << c.may_continue;
        if (c.footer) {
            ASSERT_FALSE(screens_.empty());
            EXPECT_TRUE(has(screens_[0][21], "Widget stuck."));
            EXPECT_TRUE(has(screens_[0][23], c.footer)) << screens_[0][23];
        } else {
            EXPECT_TRUE(screens_.empty());
            // No key was read, so the message must have been up for the two seconds of a flash.
            EXPECT_GE(m().now() - t0, 2'000'000'000ull);
        }
    }
}

}  // namespace
