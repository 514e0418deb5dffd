// pcsim run on a scratch machine: exit codes, key scripts, screen files.

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::tool {
namespace {

using testing::read_host_file;
using testing::ScratchMachine;
using testing::SpawnResult;

// Starts DOS programs with `pcsim run` and compares the exit code, both output streams and the
// saved screen with what the program should leave. SAYEXIT.EXE, which the fixture adds, prints the
// words after its first argument and exits with that argument as its code; given POLL, it exits
// with the code of the key it gets. COMMAND.COM serves for prompts, batch files and redirection.
// Codes 125, 126 and 2 come from pcsim itself: the key script ran dry, the program could not
// start, or the command line was wrong.
class PcsimRun : public ::testing::Test {
  protected:
    PcsimRun() { m.add_say_exit("SAYEXIT.EXE"); }
    std::string screen_file() const { return m.file("screen.txt"); }
    ScratchMachine m;
};

TEST_F(PcsimRun, ExitsWithTheProgramsCodeAndWritesItsScreen) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* shown;
    };
    // The program is named by its full path, by a bare name without extension that PATH must find,
    // and in lower case with a drive but no backslash. 255 is the highest exit code a host process
    // can report.
    const Case cases[] = {
        {{"B:\\SAYEXIT.EXE", "7", "named", "by", "path"}, 7, "named by path"},
        {{"SAYEXIT", "0", "found", "along", "PATH"}, 0, "found along PATH"},
        {{"b:sayexit.exe", "255"}, 255, ""},
    };
    for (const Case& c : cases) {
        // Options of `run` stand before the program; what follows the program's name is its own
        // command line.
        std::vector<std::string> args = {"run", "--screen-text", screen_file()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SpawnResult r = m.pcsim(args);
        EXPECT_EQ(r.exit_code, c.code) << r.err;
        EXPECT_NE(read_host_file(screen_file()).find(c.shown), std::string::npos) << c.args[0];
    }
}

TEST_F(PcsimRun, AKeyScriptTypesAtTheCommandPrompt) {
    // Quoted text is typed as it stands, and a bare word names a key. Without the final exit
    // COMMAND.COM would wait for more keys and the run would end with 125.
    SpawnResult r = m.pcsim({"run", "--keys", "\"ECHO typed\" Enter \"exit\" Enter", "--screen-text",
                             screen_file(), "--screen-png", m.file("screen.png"), "A:\\COMMAND.COM"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string screen = read_host_file(screen_file());
    EXPECT_NE(screen.find("A:\\>ECHO typed\ntyped\n\nA:\\>exit\n"), std::string::npos) << screen;
    // A PNG file starts with one byte that is not text, followed by these three letters.
    EXPECT_EQ(read_host_file(m.file("screen.png")).substr(1, 3), "PNG");
}

TEST_F(PcsimRun, ADryKeyScriptEndsTheRunWith125AndKeepsTheScreen) {
    // '#' starts a comment in a key script. The script has no exit, so COMMAND.COM is back at its
    // prompt when the keys run out.
    testing::write_host_file(m.file("keys.txt"), "\"ECHO one\" Enter   # then nothing\n");
    SpawnResult r = m.pcsim(
        {"run", "--keys-file", m.file("keys.txt"), "--screen-text", screen_file(), "A:\\COMMAND.COM"});
    EXPECT_EQ(r.exit_code, 125);
    EXPECT_NE(r.err.find("waited for a key"), std::string::npos) << r.err;
    std::string screen = read_host_file(screen_file());
    EXPECT_NE(screen.find("A:\\>ECHO one\none\n\nA:\\>\n"), std::string::npos) << screen;
    // The screen stays as the program left it for the next look.
    SpawnResult look = m.pcsim({"screen"});
    EXPECT_EQ(look.out, screen);
}

TEST_F(PcsimRun, WhatCannotStartExits126) {
    // A missing file on a drive that exists, a bare name that PATH does not find, and a drive the
    // machine lacks.
    for (const char* program : {"A:\\NONE.EXE", "NOWHERE", "Q:\\X.EXE"}) {
        SpawnResult r = m.pcsim({"run", program});
        EXPECT_EQ(r.exit_code, 126) << program;
        EXPECT_NE(r.err.find(std::string("cannot start ") + program), std::string::npos) << r.err;
    }
}

TEST_F(PcsimRun, StandardOutputOnTheConsoleGoesToTheHostsToo) {
    // The last command exits with 3, and that code must come out through COMMAND.COM as the code
    // of the whole run.
    testing::write_host_file(m.file("diskettes/test/TWO.BAT"),
                             "@ECHO OFF\r\nECHO first %1\r\nSAYEXIT 3 second\r\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;  // pcsim's standard output: the program's alone
    };
    const Case cases[] = {
        {{"B:\\SAYEXIT.EXE", "0", "one", "line"}, 0, "one line\r\n"},
        {{"A:\\COMMAND.COM", "/C", "ECHO x >B:\\F.TXT"}, 0, ""},  // redirected: the file has it
        {{"B:\\TWO.BAT", "arg"}, 3, "first arg\r\nsecond\r\n"},   // a batch file through COMSPEC /C
        {{"b:two.bat"}, 3, "first \r\nsecond\r\n"},
        {{"A:\\COMMAND.COM"}, 125, "A:\\>"},  // the prompt; the message is on standard error
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "--screen-text", screen_file()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SpawnResult r = m.pcsim(args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    // ECHO keeps the space before the '>', so the file has "x", a space and the line end.
    EXPECT_EQ(read_host_file(m.file("diskettes/test/F.TXT")), "x \r\n");
    // The file now comes from the last case, which printed only a prompt. Finding the third case's
    // lines in it shows that the screen carries over from one run to the next.
    EXPECT_NE(read_host_file(screen_file()).find("first arg\nsecond\n"), std::string::npos);
}

TEST_F(PcsimRun, EnvPutsVariablesAfterComspecAndPath) {
    // Names are put in upper case and end at the first '=', so "Eq=a=b" gives EQ the value a=b.
    // The second opt_lang replaces the value but keeps the place of the first, ahead of EQ.
    SpawnResult r = m.pcsim({"run", "--env", "opt_lang=DEU", "--env", "Eq=a=b", "--env", "EMPTY=", "--env",
                             "opt_lang=FRA", "A:\\COMMAND.COM", "/C", "SET"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "COMSPEC=A:\\COMMAND.COM\r\nPATH=A:\\;B:\\\r\nOPT_LANG=FRA\r\nEQ=a=b\r\nEMPTY=\r\n");

    // Taken before the refused runs; SAYEXIT would print "ran" and change the screen if one of
    // them started it.
    SpawnResult before = m.pcsim({"screen"});
    struct Case {
        std::string item;
        const char* message;
    };
    const Case cases[] = {
        {"NOEQUALS", "expected NAME=VALUE"},
        {"=value", "the name is empty"},
        {"BIG=" + std::string(40000, 'x'), "do not fit the environment"},
    };
    for (const Case& c : cases) {
        SpawnResult bad = m.pcsim({"run", "--env", c.item, "B:\\SAYEXIT.EXE", "0", "ran"});
        EXPECT_EQ(bad.exit_code, 2) << c.message;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
        EXPECT_EQ(bad.out, "") << "the program did not start";
    }
    EXPECT_EQ(m.pcsim({"screen"}).out, before.out) << "the machine is unchanged";
}

TEST_F(PcsimRun, AbortOnADriveNotReadyEndsTheRunWithItsStatus) {
    ASSERT_EQ(m.pcsim({"disk", "eject", "A:"}).exit_code, 0);
    // The key "a" answers the Abort, Retry, Fail question that comes up while the program is being
    // loaded from the empty drive. Nothing has started yet, so the code is 126.
    SpawnResult start = m.pcsim({"run", "--keys", "a", "A:\\X.EXE"});
    EXPECT_EQ(start.exit_code, 126) << start.err;
    EXPECT_NE(start.err.find("Abort at a critical error stopped the start"), std::string::npos) << start.err;

    // Here Abort ends a program already running, which gives 255. COMMAND.COM is taken from B:
    // because A: is empty.
    SpawnResult running =
        m.pcsim({"run", "--keys", "a", "--screen-text", screen_file(), "B:\\COMMAND.COM", "/C", "DIR A:"});
    EXPECT_EQ(running.exit_code, 255) << running.err;
    EXPECT_NE(running.err.find("B:\\COMMAND.COM was ended by Abort at a critical error"), std::string::npos)
        << running.err;
    // The A after the question mark is the key that was typed, shown in upper case.
    EXPECT_NE(read_host_file(screen_file()).find("Not ready reading drive A\nAbort, Retry, Fail?A"),
              std::string::npos);

    // Fail instead: the program goes on and ends as it will.
    SpawnResult failed = m.pcsim({"run", "--keys", "f", "B:\\COMMAND.COM", "/C", "DIR A:"});
    EXPECT_EQ(failed.exit_code, 0) << failed.err;
}

TEST_F(PcsimRun, AProgramPollingForAKeyTheScriptLacksEndsWith125InEitherClock) {
    for (const char* clock : {"virtual", "real"}) {
        // Without a key script the first poll already finds nothing. The run must end by itself
        // with 125, although a polling program keeps running and never blocks in a read.
        SpawnResult r = m.pcsim({"run", "--clock", clock, "B:\\SAYEXIT.EXE", "POLL", "waiting"});
        EXPECT_EQ(r.exit_code, 125) << clock << ": " << r.err;
        EXPECT_EQ(r.out, "waiting\r\n") << clock;
        SpawnResult typed = m.pcsim({"run", "--clock", clock, "--keys", "a", "B:\\SAYEXIT.EXE", "POLL"});
        // The program exits with the character code of the key, 97 for 'a'.
        EXPECT_EQ(typed.exit_code, 'a') << clock << ": " << typed.err;
    }
}

TEST_F(PcsimRun, MistakesInTheRunItselfAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // X stands for a program that need not exist, since each mistake must be found before anything
    // is started. /dev/zero never ends, so the reader has to stop at its limit and not wait for
    // the end of the file.
    const Case cases[] = {
        {{"run"}, "missing program"},
        {{"run", "--keys", "Entr", "X"}, "keys:1:1: unknown key name"},
        {{"run", "--keys", "a", "--keys-file", "k", "X"}, "not both"},
        {{"run", "--clock", "fast", "X"}, "bad clock 'fast'"},
        {{"run", "--keys-file", "/nonexistent/keys", "X"}, "cannot read the key script"},
        {{"run", "--keys-file", "/dev/zero", "X"}, "is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SpawnResult r = m.pcsim(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace pcsim::tool
