/*
 * Checks tm_parse_command_line against a table of argument lists, each with a unit limit and the
 * action, mode and unit expected. A helper builds the argv, and the one test loops over the table
 * and names the arguments in its failure messages. Order matters as much as spelling: "/V /i" asks
 * for the version, while "/i /v" is an error.
 */
#include "testfw/tmcmdln.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using A = tm_cmd_action;

tm_cmdline parse(std::vector<std::string> args, uint16_t max_unit) {
    // Entry 0 is the program name, which the parser skips. The pointers aim into prog and the
    // by-value args, so both must live until the parser returns; its result holds no pointers.
    std::vector<char*> argv;
    std::string prog = "x_tst";
    argv.push_back(prog.data());
    for (std::string& a : args) argv.push_back(a.data());
    return tm_parse_command_line(int(argv.size()), argv.data(), max_unit);
}

TEST(TmCommandLine, SwitchesModesAndUnits) {
    struct Case {
        std::vector<std::string> args;
        uint16_t max_unit;
        A action;
        int16_t mode;
        uint16_t unit;
    } cases[] = {
        {{}, 4, A::run, 1, 1},
        {{"/I", "/3"}, 4, A::run, 1, 3},
        {{"/3", "/i"}, 4, A::run, 1, 3},
        {{"/n"}, 4, A::run, 0, 1},
        {{"/C"}, 4, A::run, 2, 1},
        {{"/m"}, 4, A::run, 3, 1},
        {{"/2x"}, 4, A::run, 1, 2},         // the number as far as the digits go
        {{"/65535"}, 0, A::run, 1, 65535},  // no limit
        {{"/0004"}, 4, A::run, 1, 4},
        {{"/h"}, 4, A::help, 1, 1},
        {{"/V", "/i"}, 4, A::version, 1, 1},  // acts when it comes first
        {{"/3", "/e"}, 4, A::env, 1, 3},      // a unit does not stop /e
        {{"/e", "/bad"}, 4, A::env, 1, 1},    // nothing after it is read
        {{"/i", "/v"}, 4, A::error, 1, 1},
        {{"/n", "/h"}, 4, A::error, 0, 1},
        {{"/m", "/e"}, 4, A::error, 3, 1},
        {{"/i", "/n"}, 4, A::error, 1, 1},
        {{"/c", "/c"}, 4, A::error, 2, 1},
        {{"/3", "/4"}, 4, A::error, 1, 3},
        {{"/0"}, 0, A::error, 1, 1},
        {{"/5"}, 4, A::error, 1, 1},
        {{"/65536"}, 0, A::error, 1, 1},
        {{"/99999999999"}, 0, A::error, 1, 1},
        {{"/+3"}, 4, A::error, 1, 1},
        {{"/x"}, 4, A::error, 1, 1},
        {{"/hx"}, 4, A::error, 1, 1},
        {{"i"}, 4, A::error, 1, 1},
        {{"/"}, 4, A::error, 1, 1},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        tm_cmdline got = parse(c.args, c.max_unit);
        EXPECT_EQ(got.action, c.action) << name;
        // Error rows are compared by action alone; their mode and unit columns show what had been
        // read before the refusal, as unit 3 for "/3 /4".
        if (c.action == A::error) continue;
        EXPECT_EQ(got.mode, c.mode) << name;
        EXPECT_EQ(got.unit, c.unit) << name;
    }
}

}  // namespace
