// pcsim boot on a scratch machine: the power-on check, AUTOEXEC.BAT, resets and the boot limit.

#include <gtest/gtest.h>

#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::tool {
namespace {

using testing::read_host_file;
using testing::ScratchMachine;
using testing::SpawnResult;
using testing::write_host_file;

// Fixture with a fresh machine for each test that boots from C:. A test usually writes its
// AUTOEXEC.BAT, calls boot() and then looks at the exit code, the screen text or what later pcsim
// commands report about the machine.
class PcsimBoot : public ::testing::Test {
  protected:
    // These machines boot from the hard disk.
    PcsimBoot() {
        m.add_say_exit("SAYEXIT.EXE");
        m.boot_from_c();
    }
    // Replaces C:\AUTOEXEC.BAT.
    void autoexec(const std::string& text) {
        // A failed assertion here leaves only this helper; the test is marked as failed but goes
        // on.
        SpawnResult r = m.copy_to_c("AUTOEXEC.BAT", text);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    SpawnResult boot(std::vector<std::string> extra = {}) {
        // The key script is empty, so a boot that reaches a prompt cannot go on and ends with exit
        // code 125. The extra options are added after these.
        std::vector<std::string> args = {"boot", "--keys", "", "--screen-text", m.file("screen.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        return m.pcsim(args);
    }
    // Shows the last run that went through boot(); a boot started directly with m.pcsim does not
    // write this file.
    std::string screen() const { return read_host_file(m.file("screen.txt")); }
    ScratchMachine m;
};

TEST_F(PcsimBoot, RunsAutoexecOfTheHardDiskAndWaitsAtItsPrompt) {
    SpawnResult r = boot();
    EXPECT_EQ(r.exit_code, 125) << r.err;  // the prompt waits for a key the empty script lacks
    // rfind with position 0 matches only at the start of the text, so this is a test for a prefix.
    EXPECT_EQ(screen().rfind("Set-up diskette in drive A:, test diskette in drive B:\nC:\\>\n", 0), 0u)
        << screen();
}

TEST_F(PcsimBoot, AResetEndsTheRunAndBootsAgainKeepingCmosAndDisks) {
    // A marker value in CMOS and the file BOOTED on C: are the two things that must outlive the
    // reset.
    ASSERT_EQ(m.pcsim({"cmos", "set", "0x40", "0x77"}).exit_code, 0);
    // BOOTED tells the boots apart. The first boot does not find it, writes it and resets the
    // machine; the second jumps to the label and types it. If the reset did not end the batch
    // file, "not reached" would appear.
    autoexec(
        "@ECHO OFF\r\n"
        "IF EXIST C:\\BOOTED GOTO again\r\n"
        "ECHO once >C:\\BOOTED\r\n"
        "B:\\SAYEXIT RESET going down\r\n"
        "ECHO not reached\r\n"
        ":again\r\n"
        "TYPE C:\\BOOTED\r\n");
    SpawnResult r = boot();
    EXPECT_EQ(r.exit_code, 125) << r.err;
    // Memory and the screen were lost with the reset: only the second boot shows.
    EXPECT_EQ(screen().rfind("once\nC:\\>\n", 0), 0u) << screen();
    EXPECT_EQ(m.pcsim({"cmos", "get", "0x40"}).out, "0x77\n");
}

// The keyboard controller keeps its password and lock across a reset; the next power-on loses them.
TEST_F(PcsimBoot, TheKeyboardLockSurvivesAResetNotAPowerOn) {
    // The marker file lets TLOCK run in the first boot only, so a lock found after the reset must
    // have been carried over it.
    autoexec(
        "@ECHO OFF\r\n"
        "IF EXIST C:\\BOOTED GOTO again\r\n"
        "ECHO once >C:\\BOOTED\r\n"
        "A:\\TLOCK.COM /C\r\n"
        "B:\\SAYEXIT RESET going down\r\n"
        ":again\r\n");
    SpawnResult r = m.pcsim({"boot", "--keys", "a b Enter"});
    EXPECT_EQ(r.exit_code, 125) << r.err;
    EXPECT_EQ(m.pcsim({"kbc"}).out, "password installed\nsecurity on\n");
    SpawnResult trace = m.pcsim({"trace"});
    EXPECT_NE(trace.out.find("note 0072"), std::string::npos) << "the machine was reset";
    EXPECT_NE(trace.out.find("out 0060 **"), std::string::npos) << "the load is in the trace, redacted";
    // A new command is a new power-on. BOOTED still exists, so the batch file skips TLOCK and
    // nothing sets the lock again.
    boot();
    EXPECT_EQ(m.pcsim({"kbc"}).out, "no password\nsecurity off\n");
}

TEST_F(PcsimBoot, APowerCutLosesTheKeyboardLock) {
    const std::string profile = read_host_file(m.file("machine.toml"));
    write_host_file(m.file("diskettes/test/CHKDAT"), "2 TEST\r\n<END>\r\n");
    // The fault is appended to the machine's own profile, which the next boot reads. CHKDAT is
    // written to the test diskette beforehand.
    write_host_file(m.file("machine.toml"),
                    profile + "\n[faults.power_cut]\nfile = \"CHKDAT\"\nafter_writes = 0\n");
    // TLOCK comes before the BATCHAID step, so the lock has been loaded by the time the power is
    // cut.
    autoexec("@ECHO OFF\r\nA:\\TLOCK.COM /C\r\nB:\r\nB:\\BATCHAID.EXE /CHKPT /P\r\n");
    SpawnResult r = m.pcsim({"boot", "--keys", "a Enter"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("the power was cut"), std::string::npos) << r.err;
    SpawnResult kbc = m.pcsim({"kbc"});
    EXPECT_EQ(kbc.out, "no password\nsecurity off\n") << kbc.err;
}

TEST_F(PcsimBoot, AMachineThatResetsForeverStopsAtTheBootLimit) {
    // No marker file here, so each boot resets again; the limit of 3 is what ends the run.
    autoexec("@B:\\SAYEXIT RESET\r\n");
    SpawnResult r = boot({"--max-boots", "3"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("reset itself 3 times"), std::string::npos) << r.err;
}

TEST_F(PcsimBoot, ThePowerOnCheckShowsCmosAndPlantedErrors) {
    std::string profile = read_host_file(m.file("machine.toml"));
    // One planted error has a text and one has none. The second also shows the padding: "17-8" in
    // the profile appears as 17-08 on the screen.
    write_host_file(m.file("machine.toml"),
                    profile +
                        "\n[[faults.post_error]]\ncode = \"2-01\"\ntext = \"Memory parity\"\n"
                        "\n[[faults.post_error]]\ncode = \"17-8\"\n");
    ASSERT_EQ(m.pcsim({"cmos", "set", "0x2F", "0x00"}).exit_code, 0);  // the checksum's low byte
    autoexec("@ECHO OFF\r\n");
    boot();
    EXPECT_EQ(screen().rfind("Power-on error 1-63: CMOS checksum error\n"
                             "Power-on error 2-01: Memory parity\n"
                             "Power-on error 17-08\n",
                             0),
              0u)
        << screen();

    // Starts again from the saved profile text, so the two errors planted above are gone and the
    // malformed code is the one thing wrong.
    write_host_file(m.file("machine.toml"), profile + "\n[[faults.post_error]]\ncode = \"two\"\n");
    SpawnResult bad = boot();
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find("machine.toml:"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("\"M-NN\""), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace pcsim::tool
