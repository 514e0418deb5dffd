// batchaid in whole batch runs under pcsim: checkpointed steps across resets from the hard disk's
// AUTOEXEC.BAT, and power cuts planted at every write of the checkpoint switches.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/pcsim/test_machine_dir.hpp"

namespace {

using pcsim::tool::testing::read_host_file;
using pcsim::tool::testing::ScratchMachine;
using pcsim::tool::testing::SpawnResult;
using pcsim::tool::testing::write_host_file;

// A machine that boots from C:, with the fixture module on the test diskette (B:).
class BatchRun : public ::testing::Test {
  protected:
    BatchRun() {
        // The fixture must be on B: before a step batch runs, as the steps call it there by its
        // full path.
        std::filesystem::copy_file(FIXTURE_MODULE, m.file("diskettes/test/FIX_TST.EXE"));
        m.boot_from_c();
    }
    // Files copied into C:\ (CR LF line ends as given).
    void on_c(const std::string& name, const std::string& text) {
        SpawnResult r = m.copy_to_c(name, text);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    // Copies a file out of the hard disk image and reads it. The earlier host copy is removed
    // first, so a stale one cannot pass for the result, and "<missing>" keeps an absent file apart
    // from an empty one.
    std::string from_c(const std::string& name) {
        std::filesystem::create_directories(m.file("out"));
        std::filesystem::remove(m.file("out/" + name));
        SpawnResult r = m.pcsim({"disk", "copy-out", m.file("hd0.img"), "\\" + name, m.file("out")});
        return r.exit_code == 0 ? read_host_file(m.file("out/" + name)) : "<missing>";
    }
    SpawnResult boot(std::vector<std::string> extra = {}) {
        // The key script is empty, so a run that comes to wait for a key ends there with status
        // 125.
        std::vector<std::string> args = {"boot", "--keys", "", "--screen-text", m.file("screen.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        return m.pcsim(args);
    }
    // The reset flags that pcsim boot noted, in order.
    std::vector<std::string> reset_notes() {
        std::vector<std::string> out;
        std::string trace = m.pcsim({"trace"}).out;
        for (size_t at = trace.find(" note 0072 "); at != std::string::npos;
             at = trace.find(" note 0072 ", at + 1))
            out.push_back(trace.substr(at + 11, trace.find('\n', at) - at - 11));
        return out;
    }
    // Writes a step's batch file. It notes its name in RUNS.LOG, runs the fixture, records a pass
    // or a failure in the checkpoint file and resets the machine, so that AUTOEXEC.BAT comes round
    // to /CHKRUN again.
    void step(const std::string& name, const std::string& fixture_env) {
        on_c(name + ".BAT",
             "@ECHO OFF\r\n"
             "ECHO " +
                 name + " >>C:\\RUNS.LOG\r\n" + fixture_env +
                 "B:\\FIX_TST /N\r\n"
                 "IF ERRORLEVEL 1 GOTO failed\r\n"
                 "BATCHAID /CHKPT /P C:\\CHKDAT\r\n"
                 "GOTO reset\r\n"
                 ":failed\r\n"
                 "BATCHAID /CHKPT /F C:\\CHKDAT\r\n"
                 ":reset\r\n"
                 "BATCHAID /BOOT\r\n");
    }
    // IF ERRORLEVEL 3 holds for 3 and above, and 3 is what /CHKRUN gives for a failed step. Steps
    // end in a reset, so the lines after /CHKRUN are reached when no step is left to run or one
    // has failed.
    void autoexec() {
        on_c("AUTOEXEC.BAT",
             "@ECHO OFF\r\n"
             "PATH A:\\;B:\\\r\n"
             "SET OPT_LOGGING=Y\r\n"
             "SET OPT_ON_TEST_ERROR=continue\r\n"
             "SET OPT_STATION_NAME=LINE4\r\n"
             "BATCHAID /CHKRUN C:\\CHKDAT\r\n"
             "IF ERRORLEVEL 3 GOTO failed\r\n"
             "ECHO ALL STEPS DONE\r\n"
             "GOTO end\r\n"
             ":failed\r\n"
             "ECHO A STEP FAILED\r\n"
             ":end\r\n");
    }
    // Reads the text that the last boot() left in screen.txt.
    std::string screen() const { return read_host_file(m.file("screen.txt")); }
    ScratchMachine m;
};

TEST_F(BatchRun, StepsRunAcrossResetsUntilAllPass) {
    // The number before a step is how many passes it still needs. STEP1 runs once and STEP2 twice,
    // which makes three resets.
    on_c("CHKDAT", "1 STEP1\r\n2 STEP2\r\n<END>\r\n");
    step("STEP1", "");
    step("STEP2", "SET FIX_DO_BETA=pass\r\n");
    autoexec();
    SpawnResult r = boot();
    EXPECT_EQ(r.exit_code, 125) << r.err;  // the prompt after AUTOEXEC.BAT waits for a key
    // The blank before ">>" in the step's ECHO line is part of the echoed text, hence the space at
    // each line's end.
    EXPECT_EQ(from_c("RUNS.LOG"), "STEP1 \r\nSTEP2 \r\nSTEP2 \r\n");
    EXPECT_EQ(from_c("CHKDAT"), "0 STEP1\r\n0 STEP2\r\n<END>\r\n");
    // The backup copy must end up equal to the checkpoint file itself.
    EXPECT_EQ(from_c("CHKDAT.CPY"), "0 STEP1\r\n0 STEP2\r\n<END>\r\n");
    // Each "0" is the cold-start flag that /BOOT writes before it jumps, one for each step run.
    EXPECT_EQ(reset_notes(), (std::vector<std::string>{"0", "0", "0"})) << "three cold starts";
    EXPECT_NE(screen().find("??? ALL PASS\n"), std::string::npos) << screen();
    EXPECT_NE(screen().find("ALL STEPS DONE\n"), std::string::npos) << screen();
}

TEST_F(BatchRun, AFailingStepEndsTheRunWithTheProgramOfTheLastRecord) {
    on_c("CHKDAT", "1 STEP1\r\n1 STEP2\r\n<END>\r\n");
    step("STEP1", "");
    step("STEP2", "SET FIX_DO_BETA=report\r\n");
    autoexec();
    SpawnResult r = boot();
    EXPECT_EQ(r.exit_code, 125) << r.err;
    // The failed step keeps its count and gets a minus sign, and the next /CHKRUN stops on that
    // sign.
    EXPECT_EQ(from_c("CHKDAT"), "0 STEP1\r\n-1 STEP2\r\n<END>\r\n");
    // The FAIL line names the program fix_tst and not the step STEP2.
    EXPECT_NE(screen().find("LINE4 fix_tst FAIL\n"), std::string::npos) << screen();
    EXPECT_NE(screen().find("A STEP FAILED\n"), std::string::npos) << screen();
}

TEST_F(BatchRun, AStepThatNeverRecordsIsStoppedByTheBootLimit) {
    on_c("CHKDAT", "1 LOOP\r\n<END>\r\n");
    // The batch resets without recording anything, so the count stays at 1 and each boot runs it
    // again. Without the limit of four this would not end.
    on_c("LOOP.BAT", "@BATCHAID /BOOT\r\n");
    autoexec();
    SpawnResult r = boot({"--max-boots", "4"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("the machine reset itself 4 times; stopped"), std::string::npos) << r.err;
}

// Power cuts: the checkpoint files on B:, a cut after each write of the switch to one of them,
// then a run of /CHKRUN that must find the old state or the new one whole.
class PowerCut : public ::testing::Test {
  protected:
    // Keeps the unchanged profile so that plant() and unplant() can write it back. `m` is declared
    // before `profile_` and so exists when this reads from it.
    PowerCut() : profile_(read_host_file(m.file("machine.toml"))) {
        // This step only logs a line and does not reset, so /CHKRUN comes back with an exit code
        // that can be checked.
        write_host_file(m.file("diskettes/test/TEST.BAT"), "@ECHO TEST >>RUN.LOG\r\n");
        write_host_file(m.file("diskettes/test/ERROR.LOG"), "^S|LINE4|10:00:00|01|hdu_tst||05\r\nx\r\n\r\n");
    }
    // Adds the fault to the saved profile, not to the file as it stands, so a new fault replaces
    // the one before it. With `after_writes` 0 the cut comes as the file is created and emptied.
    void plant(const std::string& file, int after_writes) {
        write_host_file(m.file("machine.toml"), profile_ + "\n[faults.power_cut]\nfile = \"" + file +
                                                    "\"\nafter_writes = " + std::to_string(after_writes) +
                                                    "\n");
    }
    void unplant() { write_host_file(m.file("machine.toml"), profile_); }
    SpawnResult batchaid(const std::string& args_text) {
        std::vector<std::string> args = {"run", "--keys", "", "B:\\BATCHAID.EXE"};
        // Splits at single spaces, so "/CHKPT /P" becomes two arguments. Two spaces together would
        // give an empty one.
        for (size_t at = 0; at < args_text.size();) {
            size_t end = args_text.find(' ', at);
            if (end == std::string::npos) end = args_text.size();
            args.push_back(args_text.substr(at, end - at));
            at = end + 1;
        }
        return m.pcsim(args);
    }
    std::string b(const std::string& name) {
        std::string path = m.file("diskettes/test/" + name);
        return std::filesystem::exists(path) ? read_host_file(path) : "<missing>";
    }
    void put_b(const std::string& name, const std::string& text) {
        write_host_file(m.file("diskettes/test/" + name), text);
    }

    // Cuts `args` at every write to each file, then checks what /CHKRUN finds.
    void every_cut(const std::string& args, const std::string& old_state, const std::string& new_state,
                   const std::string& copy_before) {
        bool finished[2] = {false, false};
        const char* files[2] = {"CHKDAT", "CHKDAT.CPY"};
        for (int f = 0; f < 2; ++f) {
            // Moves the cut one write later each time until the switch finishes without being cut.
            // The limit of 20 stops a run that never gets there, and the check after the loop then
            // fails.
            for (int k = 0; !finished[f] && k < 20; ++k) {
                SCOPED_TRACE(std::string(files[f]) + " after write " + std::to_string(k));
                // The files are set up afresh for each cut, so what one pass leaves behind cannot
                // affect the next.
                put_b("CHKDAT", old_state);
                // An empty `copy_before` stands for no backup file at all, not for an empty one.
                if (copy_before.empty()) {
                    std::filesystem::remove(m.file("diskettes/test/CHKDAT.CPY"));
                } else {
                    put_b("CHKDAT.CPY", copy_before);
                }
                std::filesystem::remove(m.file("diskettes/test/RUN.LOG"));
                plant(files[f], k);
                SpawnResult cut = batchaid(args);
                bool was_cut = cut.err.find("the power was cut") != std::string::npos;
                // No cut means that `k` has passed the last write to this file. The checks below
                // still run once on the finished result.
                if (!was_cut) finished[f] = true;
                if (was_cut) {
                    EXPECT_EQ(cut.exit_code, 1);
                }
                // The fault has to go before /CHKRUN, or the recovery run could be cut as well.
                unplant();
                SpawnResult run = batchaid("/CHKRUN");
                // Read after /CHKRUN, so a file torn by the cut may be repaired by then. What
                // counts is that it ends as one of the two whole states, not a mixture.
                std::string primary = b("CHKDAT");
                EXPECT_TRUE(primary == old_state || primary == new_state) << primary << "\n" << run.out;
                // A minus at the start marks the first step as failed. /CHKRUN must then end with
                // 3 and not run TEST.BAT; otherwise it ends with 0 and the step logs exactly one
                // line.
                bool failed_step = primary.rfind("-", 0) == 0;
                EXPECT_EQ(run.exit_code, failed_step ? 3 : 0) << run.out << run.err;
                EXPECT_EQ(b("RUN.LOG"), failed_step ? "<missing>" : "TEST \r\n");
            }
            EXPECT_TRUE(finished[f]) << files[f];
        }
    }
    ScratchMachine m;
    std::string profile_;
};

TEST_F(PowerCut, ChkptLeavesTheOldStateOrTheNewOneAtEveryWrite) {
    // A pass takes the first count from 2 to 1 and leaves the second step alone. There is no
    // backup file at the start, so the switch has to cope without one.
    every_cut("/CHKPT /P", "2 TEST\r\n1 TEST\r\n<END>\r\n", "1 TEST\r\n1 TEST\r\n<END>\r\n", "");
}

TEST_F(PowerCut, ChkposLeavesTheOldStateOrTheNewOneAtEveryWrite) {
    // /CHKPOS takes the minus away, -2 to 2. The old state is a failed one and the new one is not,
    // so which exit code is right depends on whether the cut came before the change took hold.
    const std::string failed = "-2 TEST\r\n1 TEST\r\n<END>\r\n";
    every_cut("/CHKPOS", failed, "2 TEST\r\n1 TEST\r\n<END>\r\n", failed);
}

TEST_F(PowerCut, TheNextRunFindsTheMachinePoweredOnAgain) {
    put_b("CHKDAT", "2 TEST\r\n<END>\r\n");
    plant("CHKDAT", 0);
    SpawnResult cut = batchaid("/CHKPT /P");
    EXPECT_EQ(cut.exit_code, 1);
    EXPECT_EQ(cut.err, "pcsim run: the power was cut\n");
    // The create had emptied the file before the power went, so the old contents are gone from the
    // primary file.
    EXPECT_EQ(b("CHKDAT"), "") << "cut at its truncating create";
    unplant();
    // An exit code of 7 shows that the program ran to its end, so nothing of the cut carries over
    // into a new run.
    SpawnResult run = batchaid("/ERRLEVEL 7");
    EXPECT_EQ(run.exit_code, 7) << run.err;
}

TEST_F(BatchRun, ALogBoxWithoutItsKeyEndsAHeadlessRunWithTheKeyScriptStatus) {
    // With logging on, /LOG shows a box that waits for a key. The key script is empty, so the run
    // must end with 125 instead of hanging.
    SpawnResult r = m.pcsim({"run", "--keys", "", "--env", "OPT_LOGGING=Y", "--env", "OPT_LOG_DEVICE=B:\\",
                             "B:\\BATCHAID.EXE", "/LOG", "X"});
    EXPECT_EQ(r.exit_code, 125) << r.err;
}

}  // namespace
