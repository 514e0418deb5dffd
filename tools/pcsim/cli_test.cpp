/*
 * Checks number parsing, argument parsing and the text form of trace entries by comparing small
 * inputs with exact results, without making a machine.
 */
#include "tools/pcsim/cli.hpp"

#include <gtest/gtest.h>

#include "tools/pcsim/number.hpp"
#include "tools/pcsim/trace_format.hpp"

namespace pcsim::tool {
namespace {

TEST(ParseNumber, AcceptsHexInBothFormsAndDecimal) {
    struct Case {
        const char* text;
        uint32_t max;
        std::optional<uint32_t> want;
    };
    // The maximum is itself allowed: with 127, "7FH" passes and "0x80" does not. "1a" fails
    // because nothing marks it as hexadecimal. The last number is 2 to the 32nd, one more than
    // uint32_t holds, so a parser that wrapped it to 0 would be caught here.
    const Case cases[] = {
        {"0x22", 127, 0x22}, {"0X7f", 127, 0x7F}, {"22h", 127, 0x22}, {"7FH", 127, 0x7F},
        {"34", 127, 34},     {"0", 127, 0},       {"0x80", 127, {}},  {"128", 127, {}},
        {"h", 127, {}},      {"0x", 127, {}},     {"", 127, {}},      {"12g", 127, {}},
        {"-1", 127, {}},     {"1a", 255, {}},     {"ffh", 255, 0xFF}, {"4294967296", 0xFFFFFFFF, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_number(c.text, c.max), c.want) << c.text;
}

// One option that takes a value and one that does not, so both branches of the parser are reached.
constexpr OptionSpec kSpecs[] = {{"keys", true}, {"cells", false}};

TEST(ParseArgs, OptionsValuesAndOperands) {
    std::vector<std::string> args = {"--keys", "Enter", "A:\\X.EXE", "--cells", "--keys=Esc"};
    ParsedArgs a = parse_args(args, kSpecs);
    EXPECT_EQ(a.value("keys"), "Esc");  // the last one counts
    EXPECT_TRUE(a.has("cells"));
    EXPECT_EQ(a.operands, std::vector<std::string>{"A:\\X.EXE"});

    // A program's own arguments are left alone once the program is named.
    ParsedArgs b = parse_args(args, kSpecs, true);
    // The same arguments as above: "--keys Enter" stands before the operand and is still an
    // option, but what follows A:\X.EXE is not.
    EXPECT_FALSE(b.has("cells"));
    EXPECT_EQ(b.operands, (std::vector<std::string>{"A:\\X.EXE", "--cells", "--keys=Esc"}));

    // After "--" even -h is an ordinary operand and must not set the help flag.
    std::vector<std::string> dashdash = {"--", "--cells", "-h"};
    ParsedArgs c = parse_args(dashdash, kSpecs);
    EXPECT_FALSE(c.help);
    EXPECT_EQ(c.operands, (std::vector<std::string>{"--cells", "-h"}));
}

TEST(ParseArgs, MistakesAreUsageErrors) {
    // In order: a long option missing from the table, a short option, a value that never comes,
    // and a value given to an option that takes none.
    const std::vector<std::vector<std::string>> bad = {
        {"--nope"},
        {"-x"},
        {"--keys"},
        {"--cells=1"},
    };
    for (const auto& args : bad) EXPECT_THROW(parse_args(args, kSpecs), UsageError) << args[0];
}

TEST(TraceFormat, OneLinePerKind) {
    struct Case {
        TraceEntry e;
        const char* want;
    };
    // Times are in nanoseconds, so 2'500'000'000 shows as 2.500000000. For ports the third field
    // is the width in bytes and sets the digits of the value: 1, 2 and 4 bytes give 2, 4 and 8. A
    // tone's value is decimal.
    const Case cases[] = {
        {{1'000'000'123, uint8_t(TraceKind::port_out), 1, 0x70, 0x8F}, "1.000000123 out 0070 8F"},
        {{5, uint8_t(TraceKind::port_in), 2, 0x1F0, 0xBEEF}, "0.000000005 in 01F0 BEEF"},
        {{5, uint8_t(TraceKind::port_in), 4, 0xC80, 0x12345678}, "0.000000005 in 0C80 12345678"},
        {{2'500'000'000, uint8_t(TraceKind::interrupt), 0, 0x10, 0x0E41}, "2.500000000 int 0010 0E41"},
        {{0, uint8_t(TraceKind::tone), 0, 0, 880}, "0.000000000 tone 0000 880"},
        {{0, uint8_t(TraceKind::irq), 1, 8, 1}, "0.000000000 irq 0008 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_trace_entry(c.e), c.want);
}

}  // namespace
}  // namespace pcsim::tool
