// batchaid's checkpoint switches and the error-log reader as a batch file uses them: the files they
// leave byte for byte, the commands they run and the reports of a failed step.
#include <gtest/gtest.h>

#include "utilities/batchaid/batchaid_run.hpp"

namespace {

using batest::BatchaidMachine;
using batest::Outcome;

// TEST1 needs two passes and TEST2 one, so three /CHKPT /P calls bring the file to its end.
const char* const kTwoSteps = "2 TEST1\r\n1 TEST2\r\n<END>\r\n";
const char* const kHduRecord = "^S|BENCH3|10:00:00|01|hdu_tst|Read Test|05\r\nRead error.\r\n\r\n";

class Checkpoint : public ::testing::Test {
  protected:
    // Gives every step a batch file that appends its name to RUN.LOG, which is how a test sees
    // what ran. ECHO also writes the blank before ">>", hence the "TEST1 " with a trailing blank
    // expected below.
    Checkpoint() {
        for (const char* step : {"TEST1", "TEST2"})
            bm.write(std::string("B:\\") + step + ".BAT", std::string("@ECHO ") + step + " >>RUN.LOG\r\n");
    }
    std::string chkdat() { return bm.read("B:\\CHKDAT"); }
    std::string copy() { return bm.read("B:\\CHKDAT.CPY"); }
    // What the steps' commands noted, emptied after.
    std::string ran() {
        std::string log = bm.read("B:\\RUN.LOG");
        (void)pcsim::doscall::delete_file("B:\\RUN.LOG");
        // A missing log means that no step ran. Deleting it above makes the next call show only
        // what ran since.
        return log == "<missing>" ? "" : log;
    }
    BatchaidMachine bm;
};

// Follows the file through its whole life: 2 and 1, then 1 and 1, 0 and 1, and finally 0 and 0,
// with /CHKRUN choosing the step in between.
TEST_F(Checkpoint, PassesCountAStepDownAndChkrunRunsTheNextOne) {
    bm.write("B:\\CHKDAT", kTwoSteps);
    Outcome r = bm.run({"/chkrun"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ran(), "TEST1 \r\n");
    EXPECT_EQ(chkdat(), kTwoSteps) << "running changes nothing";
    // /CHKRUN writes the primary only when it has to repair it, and never creates the copy.
    EXPECT_EQ(copy(), "<missing>");

    // Exit code 1 asks for another run of the same step: TEST1 went from 2 to 1. The next pass
    // takes it to 0 and returns 0.
    EXPECT_EQ(bm.run({"/chkpt", "/p"}).exit_code, 1);
    EXPECT_EQ(chkdat(), "1 TEST1\r\n1 TEST2\r\n<END>\r\n");
    EXPECT_EQ(copy(), chkdat());
    EXPECT_EQ(bm.run({"/chkpt", "/p"}).exit_code, 0);
    EXPECT_EQ(chkdat(), "0 TEST1\r\n1 TEST2\r\n<END>\r\n");
    EXPECT_EQ(copy(), chkdat());
    EXPECT_EQ(bm.run({"/chkrun"}).exit_code, 0);
    EXPECT_EQ(ran(), "TEST2 \r\n");
    EXPECT_EQ(bm.run({"/chkpt", "/p"}).exit_code, 0);
    Outcome all = bm.run({"/chkrun"});
    EXPECT_EQ(all.exit_code, 0);
    EXPECT_EQ(ran(), "");
    // With nothing left to run, the report needs no log record, so the station is the placeholder.
    EXPECT_EQ(all.err, "??? ALL PASS\r\n");
    EXPECT_EQ(bm.run({"/chkpt", "/p"}).out, "No positive count in checkpoint file CHKDAT.\r\n");
}

// Goes through a failure: /CHKPT /F negates the count, /CHKRUN then reports instead of running,
// and /CHKPOS makes the step runnable again.
TEST_F(Checkpoint, AFailedStepIsReportedFromTheLogAndTurnedBack) {
    bm.write("B:\\CHKDAT", kTwoSteps);
    bm.env("OPT_BLACK_BOX", "y");
    EXPECT_EQ(bm.run({"/chkpt", "/f"}).exit_code, 0);
    EXPECT_EQ(chkdat(), "-2 TEST1\r\n1 TEST2\r\n<END>\r\n");
    EXPECT_EQ(copy(), chkdat());

    bm.write("B:\\error.log",
             std::string(kHduRecord) + "^S|BENCH3|10:00:01|01|hdu_tst||05\r\nSeek error.\r\n\r\n");
    Outcome r = bm.run({"/chkrun"});
    EXPECT_EQ(r.exit_code, 3);
    // The first count is negative, so /CHKRUN stops there; neither TEST1 nor the still positive
    // TEST2 is started.
    EXPECT_EQ(ran(), "");
    EXPECT_EQ(r.err, "BENCH3 hdu_tst FAIL\r\n");
    EXPECT_EQ(r.bios, "BENCH3 hdu-tst FAIL");
    EXPECT_EQ(r.black_box, std::vector<uint8_t>{0x09});

    // The refused /CHKPT has already rewritten the copy, but from the unchanged primary, so its
    // bytes are the same as before.
    EXPECT_EQ(bm.run({"/chkpt", "/p"}).out, "Negative count in checkpoint file CHKDAT.\r\n");
    EXPECT_EQ(bm.run({"/chkpos"}).exit_code, 0);
    EXPECT_EQ(chkdat(), kTwoSteps);
    EXPECT_EQ(copy(), "-2 TEST1\r\n1 TEST2\r\n<END>\r\n") << "the copy is left as it was";
    // The count is 2 again, so a second /CHKPOS finds a positive count first and refuses instead
    // of negating it back.
    EXPECT_EQ(bm.run({"/chkpos"}).out, "First count in checkpoint file CHKDAT is positive.\r\n");
    bm.write("B:\\CHKDAT", "0 TEST1\r\n<END>\r\n");
    EXPECT_EQ(bm.run({"/chkpos"}).out, "No negative count in checkpoint file CHKDAT.\r\n");
}

// The primary is invalid because "broken" has no count. The copy is valid in spite of its blank
// first line and the text behind <END>.
TEST_F(Checkpoint, ChkrunRepairsTheprimaryFromItsCopy) {
    bm.write("B:\\TESTS.DAT", "1 TEST1\r\nbroken\r\n");
    bm.write("B:\\TESTS.CPY", "\r\n1 TEST2\r\n<END> and more\r\n");
    EXPECT_EQ(bm.run({"/chkrun", "tests.dat"}).exit_code, 0);
    EXPECT_EQ(ran(), "TEST2 \r\n");
    // The blank line and the trailing text are there too: the repair copies the file's bytes and
    // does not write it from the parsed steps, which would lose both.
    EXPECT_EQ(bm.read("B:\\TESTS.DAT"), "\r\n1 TEST2\r\n<END> and more\r\n");

    // Both files now fail for different reasons: the copy has no step before <END>, and the
    // primary has a count without a command.
    bm.write("B:\\TESTS.CPY", "<END>\r\n");
    bm.write("B:\\TESTS.DAT", "3\r\n<END>\r\n");
    Outcome neither = bm.run({"/chkrun", "tests.dat"});
    EXPECT_EQ(neither.exit_code, 1);
    EXPECT_EQ(neither.out, "Neither a valid TESTS.DAT nor a valid TESTS.CPY exists.\r\n");
    // Refused for its name before any file is read, so the copy's contents play no part.
    Outcome cpy = bm.run({"/chkrun", "tests.cpy"});
    EXPECT_EQ(cpy.exit_code, 1);
    EXPECT_EQ(cpy.out, "Primary checkpoint file TESTS.CPY has suffix .CPY.\r\n");
    // /CHKPT and /CHKPOS read the primary alone and do not fall back to the copy; a missing file
    // and an invalid one give the same message.
    EXPECT_EQ(bm.run({"/chkpt", "/p", "none"}).out, "Invalid or missing checkpoint file NONE.\r\n");
    EXPECT_EQ(bm.run({"/chkpos", "tests.dat"}).out, "Invalid or missing checkpoint file TESTS.DAT.\r\n");
}

// Covers both sides of the parser's rules. The over-long line exceeds 100 characters, and
// 4294967297 is 2 to the 32nd plus 1, which would pass as a count of 1 if it were cut to 32 bits.
TEST_F(Checkpoint, FilesThatAreNotValid) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"only blank lines and <END>", "\r\n  \r\n<END>\r\n"},
        {"a count alone", "3\r\n<END>\r\n"},
        {"no <END>", "1 TEST1\r\n"},
        {"an over-long line", "1 " + std::string(120, 'X') + "\r\n<END>\r\n"},
        {"a count past 32 bits", "4294967297 TEST1\r\n<END>\r\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bm.write("B:\\CHKDAT", c.bytes);
        EXPECT_EQ(bm.run({"/chkpt", "/p"}).out, "Invalid or missing checkpoint file CHKDAT.\r\n");
    }
    // These files are accepted, and their expected bytes show what a rewrite normalizes: CR LF
    // line ends, a plain "<END>" and nothing after it.
    struct Valid {
        const char* name;
        std::string bytes;
        std::string after;  // after /CHKPT /P
    } valid[] = {
        {"blanks before <END>, lines after it", "1 TEST1\n \t<end>xyz\n5 NOT READ\n", "0 TEST1\r\n<END>\r\n"},
        {"LF lines", "0 TEST1\n2 TEST2\n<END>\n", "0 TEST1\r\n1 TEST2\r\n<END>\r\n"},
        {"CR LF lines", "2 TEST2\r\n<END>\r\n", "1 TEST2\r\n<END>\r\n"},
    };
    for (const Valid& c : valid) {
        SCOPED_TRACE(c.name);
        bm.write("B:\\CHKDAT", c.bytes);
        EXPECT_EQ(bm.run({"/chkpt", "/p"}).out, "");
        EXPECT_EQ(chkdat(), c.after);
    }
}

// Varies only the log. Where a last record can be read, the step's failure is reported with exit
// code 3; otherwise batchaid's own failure is reported with exit code 1 and a message.
TEST_F(Checkpoint, TheFailedStepReportReadsTheLastRecordOfEachLog) {
    struct Case {
        const char* name;
        std::string log;  // "<none>": no log file
        int code;
        std::string err, out;
    } cases[] = {
        {"manu form, program 08", "^SLINE2 10:00:00 01080305\r\nx\r\n\r\n", 3, "LINE2 FDU_TST FAIL\r\n", ""},
        {"field form, empty subtest", "^S|LINE2|10:00:00|01|hdu_tst||05\r\nx\r\n\r\n", 3,
         "LINE2 hdu_tst FAIL\r\n", ""},
        {"text after the last record", std::string(kHduRecord) + "more text\r\nS ^S\r\n", 3,
         "BENCH3 hdu_tst FAIL\r\n", ""},
        {"^S in mid-line", std::string(kHduRecord) + "x ^SLINE9 10:00:00 01080305\r\n", 3,
         "BENCH3 hdu_tst FAIL\r\n", ""},
        {"no final newline", "^SLINE2 10:00:00 01080305", 3, "LINE2 FDU_TST FAIL\r\n", ""},
        {"binary bytes", std::string("\x00\xFF\x1A\r\n", 5) + kHduRecord + std::string("\x00\x01", 2), 3,
         "BENCH3 hdu_tst FAIL\r\n", ""},
        {"an unknown program", "^S|LINE2|10:00:00|01|xyz_tst||05\r\nx\r\n\r\n", 3, "LINE2 xyz_tst FAIL\r\n",
         ""},
        {"no record", "just text\r\n", 1, "field CHKRUN FAIL\r\n",
         "Last record not found in file error.log.\r\n"},
        {"empty", "", 1, "field CHKRUN FAIL\r\n", "File error.log is empty.\r\n"},
        {"a last record that is no record", std::string(kHduRecord) + "^Snothing\r\n", 1,
         "field CHKRUN FAIL\r\n", "Last record in file error.log is invalid.\r\n"},
        {"a record line of 300 characters", "^S|A|10:00:00|01|hdu_tst|" + std::string(300, 's') + "|05\r\n",
         1, "field CHKRUN FAIL\r\n", "Last record in file error.log is invalid.\r\n"},
        {"no log", "<none>", 1, "field CHKRUN FAIL\r\n", "Cannot open file error.log.\r\n"},
    };
    bm.env("OPT_LOGGING", "N");  // the reader's own failures would append to the log
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0 makes /CHKRUN pass over TEST1, and the -1 sends it to the log instead of running
        // TEST2.
        bm.write("B:\\CHKDAT", "0 TEST1\r\n-1 TEST2\r\n<END>\r\n");
        if (c.log != "<none>") bm.write("B:\\error.log", c.log);
        Outcome r = bm.run({"/chkrun"});
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
    bm.env("OPT_LOG_DEVICE", "PRN");
    Outcome prn = bm.run({"/chkrun"});
    EXPECT_EQ(prn.exit_code, 3);
    EXPECT_EQ(prn.err, "??? ??? FAIL\r\n");
}

// Leaves the search nothing to find: the processor is deleted from the current directory, and PATH
// names only A:\.
TEST_F(Checkpoint, ACommandThatCannotStartIsReported) {
    (void)pcsim::doscall::delete_file("B:\\COMMAND.COM");
    bm.env("PATH", "A:\\");
    bm.write("B:\\CHKDAT", kTwoSteps);
    Outcome r = bm.run({"/chkrun"});
    EXPECT_EQ(r.exit_code, 1);
    // The message quotes the command line without a directory, and the step's newline is removed
    // so that the period follows directly.
    EXPECT_EQ(r.out, "Cannot run command.com /e:32768 /c TEST1.\r\n");
    EXPECT_EQ(r.err, "field CHKRUN FAIL\r\n");
}

// The only step is done, so /CHKRUN goes straight to storing the station name, the call that needs
// environment space.
TEST_F(Checkpoint, OutOfEnvironmentSpaceForTheStationName) {
    bm.write("B:\\CHKDAT", "0 TEST1\r\n<END>\r\n");
    // The environment filled to its last bytes: the child's copy has no room for the station.
    size_t fill = 0;
    // Lengthens FILL by one character until it is refused; if 10 characters fit and 11 do not,
    // fill ends at 10 and FILL keeps those 10.
    while (pcsim::dos::set_env(bm.m(), "FILL", std::string(fill + 1, 'x')) == pcsim::dos::EnvError::none)
        ++fill;
    // At least one character must have fitted; otherwise the first refusal could have another
    // cause than a full environment.
    ASSERT_GT(fill, 0u);
    Outcome r = bm.run({"/chkrun"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Out of environment space.\r\n");
}

// Each row makes one DOS call on one file fail and expects the message of the routine that made
// it.
TEST_F(Checkpoint, EachGuardedFileRoutineFailsWithItsMessage) {
    struct Case {
        const char* name;
        const char* file;
        const char* call;
        // Which matching call on the file fails. The three seek rows use 1, 4 and 5 to reach
        // different routines, so they depend on the order of seeks in the log reader and must
        // follow a change there.
        int nth;
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {"open", "ONE.CFG", "open", 1, {"/cfgcmp", "one.cfg", "two.cfg"}, 1, "Cannot open file ONE.CFG."},
        {"close", "TWO.CFG", "close", 1, {"/cfgcmp", "one.cfg", "two.cfg"}, 1, "Cannot close file TWO.CFG."},
        {"read", "ONE.CFG", "read", 1, {"/cfgcmp", "one.cfg", "two.cfg"}, 1, "Cannot read file ONE.CFG."},
        {"write", "CHKDAT.CPY", "write", 1, {"/chkpt", "/p"}, 0, "Cannot write file CHKDAT.CPY."},
        {"length", "ERROR.LOG", "seek", 1, {"/chkrun"}, 1, "Cannot determine length of file error.log."},
        {"seek", "ERROR.LOG", "seek", 4, {"/chkrun"}, 1, "Cannot seek in file error.log."},
        {"position", "ERROR.LOG", "seek", 5, {"/chkrun"}, 1, "Cannot determine position in file error.log."},
        {"fstat", "ERROR.LOG", "ioctl", 1, {"/chkrun"}, 1, "Fstat error on device error.log."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is part of the machine's profile, so every row builds its own machine instead
        // of using the fixture's.
        BatchaidMachine m(pcsim::testing::virtual_profile() + "\n[[faults.dos_file]]\nfile = \"" + c.file +
                          "\"\ncall = \"" + c.call + "\"\nnth = " + std::to_string(c.nth) + "\nerror = 5\n");
        m.env("OPT_LOGGING", "N");
        m.write("B:\\ONE.CFG", "A\r\n");
        m.write("B:\\TWO.CFG", "A\r\n");
        // The negative count takes the /CHKRUN rows to the error log, where their faults lie.
        m.write("B:\\CHKDAT", "-1 TEST1\r\n<END>\r\n");
        m.write("B:\\error.log", kHduRecord);
        if (std::string(c.name) == "write") m.write("B:\\CHKDAT", kTwoSteps);
        Outcome r = m.run(c.args);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, c.out + "\r\n");
    }
}

}  // namespace
