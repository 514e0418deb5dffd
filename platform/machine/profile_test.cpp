/*
 * Feeds TOML snippets to Profile::parse and checks which are accepted and what the refusals say.
 * Refusals run through tables of text and expected fragment, each pair handed to expect_refused,
 * which wants a MachineError whose message holds the fragment. The remaining tests parse valid
 * text and look at a value, or only that nothing is thrown. All of it works on strings in memory,
 * and "p.toml" is just the name the messages carry.
 */
#include "platform/machine/profile.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/error.hpp"

namespace pcsim {
namespace {

// The profile text is refused with a message that holds `expect`.
void expect_refused(const char* text, const char* expect) {
    // Another exception type is not caught here and fails the running test, so a refusal counts
    // only as a MachineError.
    try {
        Profile::parse(text, "p.toml");
        // Reached only when parse returned. The failure is non-fatal, so the later cases of the
        // table still run.
        ADD_FAILURE() << "accepted: " << text;
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
    }
}

// The position in a message is that of the value, not of the key: in `makr = "X"` the opening
// quote stands in column 8, hence 3:8.
TEST(ProfileSections, MisspelledKeysAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"[machine]\neisa = true\nmakr = \"X\"\n", "p.toml:3:8: unknown key \"makr\""},
        {"[memory]\nbase_kbb = 512\n", "p.toml:2:12: unknown key \"base_kbb\""},
        {"[clock]\nmode = \"virtual\"\nport_cost = 5\n", "p.toml:3:13: unknown key \"port_cost\""},
        {"[video]\nadaptor = \"ega\"\n", "p.toml:2:11: unknown key \"adaptor\""},
        {"[keyboard]\nlayuot = \"us\"\n", "unknown key \"layuot\""},
        {"[post]\ndiskette_c = 4\n", "unknown key \"diskette_c\""},
        {"memory = 512\n", "p.toml:1:10: memory: expected a table"},
    };
    for (const Case& c : cases) expect_refused(c.text, c.expect);
}

// The large numbers would pass if cut to 32 bits before the range check: 4294967936 is 2^32 + 640,
// which would become a valid 640, and 4294967296 would become 0.
TEST(ProfileSections, MalformedTextAndOutOfRangeNumbersAreRefusedWithTheFileAndKey) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        // Table headers that open on no key: the parser's assertion used to stop the program here.
        {"[\n", "p.toml:1:"},
        {"[=", "p.toml:1:"},
        {"[[}", "p.toml:1:"},
        // A non-ASCII character where a blank may stand: once undefined behaviour in the parser.
        {"[machine]\nmaker = \"X\" \xC3\xA9\n", "p.toml:2:"},
        {"[memory]\nbase_kb = 4294967936\n", "memory.base_kb: must be between 64 and 640"},
        {"[memory]\nextended_kb = 4294967296\n", "memory.extended_kb: must be between 0 and 261120"},
        {"[memory]\nextended_kb = -1\n", "memory.extended_kb: must be between 0 and 261120"},
        {"[clock]\nport_cost_ns = -1\n", "clock.port_cost_ns: must be between 0 and 4294967295"},
        {"[clock]\ncall_cost_ns = 4294967296\n", "clock.call_cost_ns: must be between 0 and 4294967295"},
    };
    for (const Case& c : cases) expect_refused(c.text, c.expect);
}

// In a multi-line string a backslash at the line's end drops the line break and the blanks after
// it, so the value begins with the two UTF-8 bytes C3 A9.
TEST(ProfileSections, NonAsciiTextAfterALineEndingBackslashIsKept) {
    Profile p = Profile::parse("[machine]\nmaker = \"\"\"\\\n   \xC3\xA9X\"\"\"\n", "p.toml");
    EXPECT_EQ(p.root().get_string("machine.maker", ""), "\xC3\xA9X");
}

// A key newly refused by a section's key check shows up here. Zero, empty strings and empty arrays
// count as valid values too.
TEST(ProfileSections, TheDefaultProfileAndEveryKnownKeyAreAccepted) {
    EXPECT_NO_THROW(Profile::parse(Profile::default_text(), "default"));
    EXPECT_NO_THROW(
        Profile::parse("[machine]\neisa = false\nmaker = \"\"\nmodel = \"f\"\nboard_id = 1\n"
                       "eisa_id = \"KES0109\"\neisa_id_bytes = 1\nbios_version = \"2.05\"\n"
                       "[memory]\nbase_kb = 512\nextended_kb = 0\n"
                       "[clock]\nmode = \"virtual\"\nport_cost_ns = 1\ncall_cost_ns = 1\n"
                       "[video]\nadapter = \"mda\"\nmonitor = \"mono\"\n[keyboard]\nlayout = \"us\"\n"
                       "[post]\ndiskette_a = 0\ndiskette_b = 0\ncmos = []\nxcmos = []\n",
                       "p.toml"));
}

}  // namespace
}  // namespace pcsim
