/*
 * Checks the conversions and the matching mostly through tables of literal cases. Expected values
 * are written as the full 11 bytes, blanks included, so a wrong pad or a character in the wrong
 * field shows up as a difference. Parsing and matching run as parameterized suites, one test per
 * row; formatting and labels loop over local arrays inside a single test.
 */
#include "platform/storage/name83.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace pcsim::storage {
namespace {

// The parameter is an array of exactly 12 chars, 11 bytes and the NUL, so a literal of another
// length does not compile.
Name83 n(const char (&text)[12]) {
    Name83 out;
    std::copy(text, text + 11, out.begin());
    return out;
}

// The text reaches the parser as a string_view built from a C string, so it ends at the first NUL
// and no row can hold a NUL inside a name.
struct ParseCase {
    const char* text;
    NameSyntax syntax;
    std::optional<std::string> expected;  // the 11 bytes, or nothing for an invalid name
};

// GoogleTest finds this overload by argument type and prints a failing row with it instead of
// dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" syntax " << int(c.syntax);
}

class ParseName83 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseName83, GivesDirectoryForm) {
    const ParseCase& c = GetParam();
    const std::optional<Name83> got = parse_name83(c.text, c.syntax);
    if (!c.expected) {
        // The message is built only when the expectation fails, which is just when `got` holds a
        // value, so reading it here is valid.
        EXPECT_FALSE(got) << "'" << c.text << "' parsed as '" << std::string(got->data(), 11) << "'";
        return;
    }
    // ASSERT leaves the test on an empty result; the next line dereferences `got`.
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(std::string(got->data(), 11), *c.expected) << c.text;
}

constexpr auto D = NameSyntax::dos;
constexpr auto P = NameSyntax::dos_pattern;
constexpr auto H = NameSyntax::host;

INSTANTIATE_TEST_SUITE_P(
    Table, ParseName83,
    ::testing::Values(
        // Plain names, folding, padding.
        ParseCase{"FILE.TXT", D, "FILE    TXT"}, ParseCase{"file.txt", D, "FILE    TXT"},
        ParseCase{"A", D, "A          "}, ParseCase{"README.", D, "README     "},
        ParseCase{"TESTHUB.EXE", D, "TESTHUB EXE"}, ParseCase{"HDU_TST.EXE", D, "HDU_TST EXE"},
        ParseCase{"!!CFG.NDX", D, "!!CFG   NDX"}, ParseCase{"#ABC1234.CFG", D, "#ABC1234CFG"},
        ParseCase{"A$~{}-@.'`&", D, "A$~{}-@ '`&"}, ParseCase{"\x82T\xE5.X", D, "\x82T\xE5     X  "},
        // DOS cuts long parts; host names must be exact.
        ParseCase{"LONGFILENAME.TXT", D, "LONGFILETXT"}, ParseCase{"FILE.TEXT", D, "FILE    TEX"},
        ParseCase{"LONGFILENAME.TXT", H, std::nullopt}, ParseCase{"FILE.TEXT", H, std::nullopt},
        ParseCase{"readme.txt", H, "README  TXT"}, ParseCase{"\xC3\xA9.TXT", H, std::nullopt},
        ParseCase{"LONGFILE+.TXT", D, std::nullopt},
        // Invalid names.
        ParseCase{"", D, std::nullopt}, ParseCase{".TXT", D, std::nullopt}, ParseCase{".", D, std::nullopt},
        ParseCase{"..", D, std::nullopt}, ParseCase{"A.B.C", D, std::nullopt},
        ParseCase{"A B", D, std::nullopt}, ParseCase{"A\"B", D, std::nullopt},
        ParseCase{"A+B", D, std::nullopt}, ParseCase{"A,B", D, std::nullopt},
        ParseCase{"A/B", D, std::nullopt}, ParseCase{"A:B", D, std::nullopt},
        ParseCase{"A;B", D, std::nullopt}, ParseCase{"A<B", D, std::nullopt},
        ParseCase{"A=B", D, std::nullopt}, ParseCase{"A>B", D, std::nullopt},
        ParseCase{"A[B", D, std::nullopt}, ParseCase{"A\\B", D, std::nullopt},
        ParseCase{"A]B", D, std::nullopt}, ParseCase{"A|B", D, std::nullopt},
        ParseCase{"A\tB", D, std::nullopt}, ParseCase{"A\x01", D, std::nullopt},
        ParseCase{"A.T|T", D, std::nullopt}, ParseCase{".dosattr", H, std::nullopt},
        // Wildcards only in patterns; '*' fills its part FCB-style and the rest of the part is ignored.
        ParseCase{"*.TXT", D, std::nullopt}, ParseCase{"A?.TXT", D, std::nullopt},
        ParseCase{"*.TXT", H, std::nullopt}, ParseCase{"*.*", P, "???????????"},
        ParseCase{"*", P, "????????   "}, ParseCase{"*.cfg", P, "????????CFG"},
        ParseCase{"A*B.T*X", P, "A???????T??"}, ParseCase{"?X.?", P, "?X      ?  "},
        ParseCase{"SETUPDIS.K", P, "SETUPDISK  "}, ParseCase{"ABCDEFGHIJ*.TXT", P, "ABCDEFGHTXT"},
        ParseCase{"*.", P, "????????   "}, ParseCase{"A+*.TXT", P, std::nullopt}));

// Both strings are in the 11-byte form already; nothing is parsed or folded on the way to the
// matcher.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << '"' << c.pattern << "\" vs \"" << c.name << '"';
}

class Match83 : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Match83, QuestionMarkMatchesAnyByteIncludingBlank) {
    const MatchCase& c = GetParam();
    Name83 pattern;
    Name83 name;
    // Copies 11 bytes without looking at the length, so each row's strings must have at least 11
    // characters.
    std::copy(c.pattern, c.pattern + 11, pattern.begin());
    std::copy(c.name, c.name + 11, name.begin());
    EXPECT_EQ(match83(pattern, name), c.matches) << c.pattern << " vs " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Match83,
    ::testing::Values(
        MatchCase{"???????????", "FILE    TXT", true}, MatchCase{"???????????", ".          ", true},
        MatchCase{"????????CFG", "!ABC1234CFG", true}, MatchCase{"????????CFG", "!ABC1234CF ", false},
        MatchCase{"????????   ", "FILE    TXT", false}, MatchCase{"????????   ", "README     ", true},
        MatchCase{"FILE    TXT", "FILE    TXT", true}, MatchCase{"FILE    TXT", "FILE1   TXT", false},
        MatchCase{"F???    TXT", "FILE    TXT", true}, MatchCase{"F???    TXT", "FI      TXT", true},
        MatchCase{"F???    TXT", "FILES   TXT", false}, MatchCase{"SETUPDISK  ", "SETUPDISK  ", true},
        MatchCase{"SETUPDISK  ", "SETUPDISKS ", false}));

// "SETUPDISK  " is a label's form: its K lies at byte 8, the first extension byte, so formatting
// it as a file name yields "SETUPDIS.K".
TEST(Format83, DropsPaddingAndDotOfEmptyExtension) {
    const struct {
        Name83 name;
        const char* text;
    } cases[] = {
        {n("FILE    TXT"), "FILE.TXT"},   {n("README     "), "README"}, {n("TESTHUB EXE"), "TESTHUB.EXE"},
        {n("A       B  "), "A.B"},        {n(".          "), "."},      {n("..         "), ".."},
        {n("SETUPDISK  "), "SETUPDIS.K"},
    };
    for (const auto& c : cases) EXPECT_EQ(format83(c.name), c.text);
}

// Holds only for texts already in final form: upper case, within 8 and 3 characters, no trailing
// dot. "file.txt" would come back as "FILE.TXT".
TEST(Format83, RoundTripsThroughParse) {
    for (const char* text : {"FILE.TXT", "A", "12345678.123", "!!CFG.NDX", "X.Y"}) {
        const std::optional<Name83> parsed = parse_name83(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(format83(*parsed), text);
    }
}

// Twelve characters are refused, not cut as a long file name is, and a dot is an invalid character
// here, not a separator.
TEST(ParseLabel, AllowsInnerBlanksAndElevenCharacters) {
    const struct {
        const char* text;
        std::optional<std::string> expected;
    } cases[] = {
        {"SETUPDISK", "SETUPDISK  "},
        {"exam", "EXAM       "},
        {"MY DISK", "MY DISK    "},
        {"SYSCONFIG  ", "SYSCONFIG  "},
        {"ABCDEFGHIJK", "ABCDEFGHIJK"},
        {"ABCDEFGHIJKL", std::nullopt},
        {"", std::nullopt},
        {" LEAD", std::nullopt},
        {"A.B", std::nullopt},
        {"A*B", std::nullopt},
        {"A?", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Name83> got = parse_label(c.text);
        // Comparing presence first means that a value in `got` implies one in `expected`, so both
        // can be read below.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(std::string(got->data(), 11), *c.expected) << c.text;
            // The expected text is the 11 bytes cut after the last non-blank: for "EXAM       "
            // that is index 3, so erasing from 4 leaves "EXAM".
            EXPECT_EQ(format_label(*got),
                      std::string(*c.expected).erase(c.expected->find_last_not_of(' ') + 1));
        }
    }
}

}  // namespace
}  // namespace pcsim::storage
