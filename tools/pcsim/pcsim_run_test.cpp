// pcsim run on a scratch machine: exit codes, key scripts, screen files.

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::tool {
namespace {

using testing::read_host_file;
using testing::ScratchMachine;
using testing::SpawnResult;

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
    const Case cases[] = {
        {{"B:\\SAYEXIT.EXE", "7", "named", "by", "path"}, 7, "named by path"},
        {{"SAYEXIT", "0", "found", "along", "PATH"}, 0, "found along PATH"},
        {{"b:sayexit.exe", "255"}, 255, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "--screen-text", screen_file()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SpawnResult r = m.pcsim(args);
        EXPECT_EQ(r.exit_code, c.code) << r.err;
        EXPECT_NE(read_host_file(screen_file()).find(c.shown), std::string::npos) << c.args[0];
    }
}

TEST_F(PcsimRun, AKeyScriptTypesAtTheCommandPrompt) {
    SpawnResult r = m.pcsim({"run", "--keys", "\"ECHO typed\" Enter \"exit\" Enter", "--screen-text",
                             screen_file(), "--screen-png", m.file("screen.png"), "A:\\COMMAND.COM"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string screen = read_host_file(screen_file());
    EXPECT_NE(screen.find("A:\\>ECHO typed\ntyped\n\nA:\\>exit\n"), std::string::npos) << screen;
    EXPECT_EQ(read_host_file(m.file("screen.png")).substr(1, 3), "PNG");
}

TEST_F(PcsimRun, ADryKeyScriptEndsTheRunWith125AndKeepsTheScreen) {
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
    for (const char* program : {"A:\\NONE.EXE", "NOWHERE", "Q:\\X.EXE"}) {
        SpawnResult r = m.pcsim({"run", program});
        EXPECT_EQ(r.exit_code, 126) << program;
        EXPECT_NE(r.err.find(std::string("cannot start ") + program), std::string::npos) << r.err;
    }
}

TEST_F(PcsimRun, MistakesInTheRunItselfAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"run"}, "missing program"},
        {{"run", "--keys", "Entr", "X"}, "--keys:1:1: unknown key name"},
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
