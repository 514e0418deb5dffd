/*
 * Checks the command line parser, its word and drive helpers, and the expansion of batch lines.
 * The longer tests are tables: each row holds a line and the expected result, and the line is
 * streamed into the expectations so that a failure names its row. No DOS is needed, since the
 * functions work on strings and the environment is passed in as a function.
 */
#include "tools/command/command_line.hpp"

#include <gtest/gtest.h>

#include "tools/command/batch_expand.hpp"

namespace pcsim::command {
namespace {

TEST(CommandLine, RedirectionsAreCutOutWhereverTheyStand) {
    struct Case {
        const char* line;
        bool at;
        const char* command;
        const char* tail;
        const char* in;
        const char* out;
        bool append;
    };
    // Blanks around a redirection stay in the tail. In the SORT row the one before <, the one
    // before > and the one before /R remain, which makes the three blanks of "   /R".
    const Case cases[] = {
        {"ECHO hello", false, "ECHO", " hello", nullptr, nullptr, false},
        {"@echo off", true, "echo", " off", nullptr, nullptr, false},
        {"  @ ECHO x", true, "ECHO", " x", nullptr, nullptr, false},
        {"ECHO hello>OUT.TXT", false, "ECHO", " hello", nullptr, "OUT.TXT", false},
        {"ECHO hello >> LOG.TXT", false, "ECHO", " hello ", nullptr, "LOG.TXT", true},
        {"SORT <IN.TXT >OUT.TXT /R", false, "SORT", "   /R", "IN.TXT", "OUT.TXT", false},
        {">X.TXT DIR", false, "DIR", "", nullptr, "X.TXT", false},
        {"DIR/W", false, "DIR", "/W", nullptr, nullptr, false},
        {"A:", false, "A:", "", nullptr, nullptr, false},
        {"A:\\TESTHUB.EXE /M", false, "A:\\TESTHUB.EXE", " /M", nullptr, nullptr, false},
        {"ECHO.", false, "ECHO.", "", nullptr, nullptr, false},
        {"SET A=1", false, "SET", " A=1", nullptr, nullptr, false},
        {"PATH=A:\\", false, "PATH", "=A:\\", nullptr, nullptr, false},
        {"", false, "", "", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        CommandLine cl = parse_command_line(c.line);
        EXPECT_FALSE(cl.syntax_error) << c.line;
        EXPECT_EQ(cl.at, c.at) << c.line;
        EXPECT_EQ(cl.command, c.command) << c.line;
        EXPECT_EQ(cl.tail, c.tail) << c.line;
        // "-" stands for an absent redirection on both sides, so a null in the table matches an
        // empty optional.
        EXPECT_EQ(cl.redirect.input.value_or("-"), c.in ? c.in : "-") << c.line;
        EXPECT_EQ(cl.redirect.output.value_or("-"), c.out ? c.out : "-") << c.line;
        EXPECT_EQ(cl.redirect.append, c.append) << c.line;
    }
    // A missing name is an error both at the very end of the line and after trailing blanks.
    EXPECT_TRUE(parse_command_line("ECHO x >").syntax_error);
    EXPECT_TRUE(parse_command_line("SORT < ").syntax_error);
}

TEST(CommandLine, WordsAndDriveChanges) {
    // Two separators in a row yield no empty word between them, and neither does the tab at the
    // end.
    EXPECT_EQ(split_words(" a,b;c=d  e\t"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(drive_change("b:"), 1);
    EXPECT_EQ(drive_change("Z:"), 25);
    EXPECT_FALSE(drive_change("AB:"));
    EXPECT_FALSE(drive_change("1:"));
}

TEST(BatchExpand, ParametersVariablesAndPercents) {
    std::vector<std::string> params = {"RUN", "first", "second"};
    // The lookup itself accepts two spellings of the name, so the test does not depend on whether
    // the expansion changes its case.
    EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "PATH" || name == "path") return std::string("A:\\");
        return std::nullopt;
    };
    struct Case {
        const char* line;
        const char* want;
    };
    // A parameter beyond the list and an unset variable both become nothing, %% becomes one
    // percent sign, and a percent sign without a partner is dropped.
    const Case cases[] = {
        {"ECHO %0 %1 %2 %3.", "ECHO RUN first second ."},
        {"ECHO %PATH%;B:\\", "ECHO A:\\;B:\\"},
        {"ECHO [%UNSET%]", "ECHO []"},
        {"ECHO 100%%", "ECHO 100%"},
        {"ECHO 50% off", "ECHO 50 off"},
        {"ECHO %", "ECHO "},
        {"IF \"%1\"==\"first\" GOTO x", "IF \"first\"==\"first\" GOTO x"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_batch_line(c.line, params, env), c.want) << c.line;
}

}  // namespace
}  // namespace pcsim::command
