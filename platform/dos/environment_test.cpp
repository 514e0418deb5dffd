/*
 * Checks the environment block's byte layout, lookup and change by name on a fresh simulated
 * machine, the refusal of changes that do not fit, and the splitting and joining of command tails.
 * The block tests share state within a test only, so the order of calls inside each one matters:
 * later expectations build on earlier changes.
 */
#include "platform/dos/environment.hpp"

#include <gtest/gtest.h>

#include "platform/dos/command_line.hpp"
#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

TEST(Environment, BlockLayoutWithTheProgramsPath) {
    // 4 bytes for A=1, 9 for PATH, the closing NUL, the word and 9 for the path make 25; the
    // length is given because the text holds NULs.
    EXPECT_EQ(encode_environment({"A=1", "PATH=C:\\"}, "C:\\X.EXE"),
              std::string("A=1\0PATH=C:\\\0\0\x01\0C:\\X.EXE\0", 25));
    EXPECT_EQ(encode_environment({}, ""), std::string("\0\x01\0\0", 4));
}

TEST(Environment, NamesMatchWithoutCaseAndValuesChangeInPlace) {
    DosMachine dm;
    Machine& m = dm.m();
    EXPECT_EQ(get_env(m, "comspec").value_or(""), "C:\\COMMAND.COM");
    EXPECT_EQ(program_path(m), "TEST");
    EXPECT_EQ(set_env(m, "opt_lang", "ENG"), EnvError::none);
    EXPECT_EQ(put_env(m, "Path=C:\\BIN"), EnvError::none);
    // PATH keeps its place before opt_lang but takes the new spelling.
    EXPECT_EQ(environment(m),
              (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "Path=C:\\BIN", "opt_lang=ENG"}));
    EXPECT_EQ(get_env(m, "OPT_LANG").value_or(""), "ENG");
    EXPECT_EQ(set_env(m, "PATH", ""), EnvError::none) << "an empty value removes";
    EXPECT_FALSE(get_env(m, "PATH"));
    EXPECT_EQ(program_path(m), "TEST") << "the trailer moves along";
    EXPECT_EQ(set_env(m, "A=B", "1"), EnvError::bad_name);
    EXPECT_EQ(set_env(m, "", "1"), EnvError::bad_name);
    EXPECT_EQ(put_env(m, "NOEQUALS"), EnvError::bad_name);
}

TEST(Environment, AFullBlockRefusesAndKeepsWhatItHad) {
    DosMachine dm;
    Machine& m = dm.m();
    size_t cap = environment_capacity(m);
    EXPECT_EQ(cap, kDefaultEnvironmentSize);
    std::vector<std::string> before = environment(m);
    std::string big(cap, 'x');
    EXPECT_EQ(set_env(m, "BIG", big), EnvError::full);
    EXPECT_EQ(environment(m), before);
    int n = 0;
    while (set_env(m, "V" + std::to_string(n), std::string(40, 'y')) == EnvError::none) ++n;
    EXPECT_GT(n, 10);
    // Each variable takes at least 44 bytes (V0=, 40 letters, NUL), so fewer than 1024 / 40 = 25
    // fit.
    EXPECT_LT(n, int(cap / 40));
    EXPECT_EQ(program_path(m), "TEST");
    EXPECT_EQ(set_env(m, "V0", ""), EnvError::none) << "removing always fits";
    EXPECT_EQ(set_env(m, "W", "1"), EnvError::none);
}

TEST(CommandTail, SplitAsTheCRuntimeSplitsIt) {
    struct Case {
        std::string tail;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {" /I /3", {"/I", "/3"}},
        {" a\tb  c\r ignored", {"a", "b", "c"}},
        {" \"two words\" x", {"two words", "x"}},
        {" a\"b c\"d", {"ab cd"}},
        {" \\\"q\\\"", {"\"q\""}},
        {" C:\\DIR\\ X", {"C:\\DIR\\", "X"}},
        {" \"a\\\\\" b", {"a\\", "b"}},
        {" \"\"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_tail(c.tail), c.args) << c.tail;
    std::vector<std::string> args{"/I", "/3"};
    EXPECT_EQ(join_command_tail(args), " /I /3");
}

}  // namespace
}  // namespace pcsim::dos
