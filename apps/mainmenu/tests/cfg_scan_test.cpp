// The CFG keyword scanner over texts of any bytes, and the plain-name rule for INCLUDE names.

#include "apps/mainmenu/cfg_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/mainmenu/cfg_select.hpp"

namespace mainmenu {
namespace {

using Found = std::vector<std::pair<int, std::string>>;

// Calls cfg_next_keyword until it reports kCfgEnd and gathers each keyword with its text. `size`
// is the whole buffer, terminator included, so 5 leaves room for four characters.
Found scan(const std::string& text, int size = 120, bool limited = false) {
    CfgReader r;
    r.open_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), limited);
    Found out;
    std::vector<char> buf(size_t(size), '\0');
    // The bound keeps a scanner that never reaches kCfgEnd from hanging the test: after 100 finds
    // the result is compared as it is and fails.
    for (int guard = 0; guard < 100; ++guard) {
        const int16_t k = cfg_next_keyword(r, buf.data(), size);
        if (k == kCfgEnd) break;
        // The pair copies the text up to its NUL, so the next call may overwrite the buffer.
        out.push_back({k, buf.data()});
    }
    return out;
}

TEST(CfgScanner, FindsTheStatementsAndTheirTexts) {
    struct Case {
        const char* what;
        std::string text;
        Found expect;
    } cases[] = {
        {"the four keywords",
         "ID=\"KES1\" NAME = \"N\"\nCATEGORY=\"NET\" INCLUDE = \"A.OVL\"",
         {{kCfgId, "KES1"}, {kCfgName, "N"}, {kCfgCategory, "NET"}, {kCfgInclude, "A.OVL"}}},
        {"any case, and = after newlines", "name\n\t=\r\n \"x\"", {{kCfgName, "x"}}},
        {"a comment line", "; NAME = \"no\"\nNAME = \"yes\"", {{kCfgName, "yes"}}},
        {"escaped quotes and backslashes",
         "NAME = \"A \\\"B\\\" C\\\\D\\qE\"",
         {{kCfgName, "A \"B\" C\\DE"}}},
        {"a line feed is one blank", "NAME = \"Two\n    lines\"", {{kCfgName, "Two lines"}}},
        {"a carriage return adds a blank", "NAME = \"Two\r\n    lines\"", {{kCfgName, "Two  lines"}}},
        {"tabs and control characters are blanks",
         "NAME = \"a\tb\x01"
         "c\"",
         {{kCfgName, "a b c"}}},
        {"high bytes are characters", "NAME = \"\x82t\xE9\"", {{kCfgName, "\x82t\xE9"}}},
        {"no word boundary is needed", "XNAME=\"in\"", {{kCfgName, "in"}}},
        {"a broken keyword goes on", "NAXME = \"no\" NAME=\"yes\"", {{kCfgName, "yes"}}},
        {"no quote abandons the keyword", "ID = KES1 NAME = \"n\"", {{kCfgName, "n"}}},
        {"an unterminated quote ends", "NAME = \"open", {}},
        {"a byte FFh ends", "NAME = \"a\"\xFFNAME = \"b\"", {{kCfgName, "a"}}},
        {"a NUL is a blank", std::string("NAME = \"a\0b\"", 12), {{kCfgName, "a b"}}},
        {"an empty text", "NAME = \"\"", {{kCfgName, ""}}},
    };
    // The NUL case gives its length, 12, because a string built from the bare literal would stop
    // at the NUL.
    for (const Case& c : cases) EXPECT_EQ(scan(c.text), c.expect) << c.what;
}

// The first text loses "efgh", yet the scan goes on behind its closing quote and finds ID.
TEST(CfgScanner, TextsAreCutToTheBufferAndLimitedReadsStopAt4000) {
    EXPECT_EQ(scan("NAME = \"abcdefgh\" ID = \"x\"", 5), (Found{{kCfgName, "abcd"}, {kCfgId, "x"}}));
    // The statement fills bytes 3990 to 4002, so a stop after 4000 bytes falls behind "la and the
    // closing quote is not reached.
    const std::string late = std::string(3990, ' ') + "NAME = \"late\"";
    EXPECT_EQ(scan(late, 120, true), Found{});
    EXPECT_EQ(scan(late, 120, false), (Found{{kCfgName, "late"}}));
}

TEST(IncludeNames, OnlyPlainFileNamesAreTaken) {
    for (const char* ok : {"A.OVL", "KES3001B.OVL", "NOEXT"}) EXPECT_TRUE(plain_file_name(ok)) << ok;
    // Refused are the empty name, the two dot entries, wildcards and whatever could lead to
    // another directory or drive.
    for (const char* bad : {"", ".", "..", "..\\UP.OVL", "C:X.OVL", "\\ROOT.OVL", "*.OVL", "A?.OVL", "D/E"})
        EXPECT_FALSE(plain_file_name(bad)) << bad;
}

}  // namespace
}  // namespace mainmenu
