// batchaid's parts without a run: checkpoint lines and names, log records, the program table.
#include <gtest/gtest.h>

#include "utilities/batchaid/checkpoint.hpp"
#include "utilities/batchaid/log_reader.hpp"
#include "utilities/batchaid/prog_table.hpp"

namespace {

// Count and command are compared for steps alone, so the 0 and "" in the other rows are fillers. A
// command keeps its newline, and digits and blanks between count and command are skipped: "3 5 A"
// gives 3 and "A". Counts run from -2147483647 to 2147483647; -2147483648 is refused although an
// int32_t could hold it.
TEST(CheckpointLine, ParsesAsTheReaderTakesIt) {
    // One character more than a step line may have: the row with 97 X comes to 100 and still
    // parses. Blank lines are not held to this limit, as the row with 150 blanks shows.
    const std::string long_step = "1 " + std::string(98, 'X') + "\n";  // 101 characters
    struct Case {
        std::string line;
        ChkLine kind;
        int32_t count;
        std::string command;
    } cases[] = {
        {"2 TEST1\n", ChkLine::step, 2, "TEST1\n"},
        {"-2 TEST1\n", ChkLine::step, -2, "TEST1\n"},
        {"0 B:\\FIX_TST /N\n", ChkLine::step, 0, "B:\\FIX_TST /N\n"},
        {"  \t7\tRUN IT\n", ChkLine::step, 7, "RUN IT\n"},
        {"3 5 A\n", ChkLine::step, 3, "A\n"},  // a command cannot begin with a digit
        {"3\n", ChkLine::invalid, 0, ""},
        {"3 \t\n", ChkLine::invalid, 0, ""},
        {"-\n", ChkLine::invalid, 0, ""},
        {"TEST1\n", ChkLine::invalid, 0, ""},
        {"2147483647 A\n", ChkLine::step, 2147483647, "A\n"},
        {"-2147483647 A\n", ChkLine::step, -2147483647, "A\n"},
        {"2147483648 A\n", ChkLine::invalid, 0, ""},
        {"-2147483648 A\n", ChkLine::invalid, 0, ""},
        {"99999999999999999999 A\n", ChkLine::invalid, 0, ""},
        {"\n", ChkLine::blank, 0, ""},
        {" \t \n", ChkLine::blank, 0, ""},
        {"<END>\n", ChkLine::end, 0, ""},
        {"  <end>xyz\n", ChkLine::end, 0, ""},
        {"<END", ChkLine::invalid, 0, ""},
        {"1 " + std::string(97, 'X') + "\n", ChkLine::step, 1, std::string(97, 'X') + "\n"},
        {long_step, ChkLine::invalid, 0, ""},
        {std::string(150, ' ') + "\n", ChkLine::blank, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Zeroed for each row, so that nothing parsed from the row before can pass for this row's
        // result.
        chk_rec rec{};
        ASSERT_EQ(checkpoint_parse_line(c.line, rec), c.kind);
        if (c.kind != ChkLine::step) continue;
        EXPECT_EQ(rec.count, c.count);
        EXPECT_EQ(std::string(rec.command), c.command);
    }
}

TEST(CheckpointNames, TheCopyTakesCpyInPlaceOfTheExtension) {
    struct Case {
        const char* primary;
        const char* copy;  // null: the primary may not be named so
    } cases[] = {
        {"TESTS.DAT", "TESTS.CPY"},
        {"TESTS", "TESTS.CPY"},
        {"TESTS.CPY", nullptr},
        {"tests.cpy", nullptr},
        {"DIR.X\\TESTS", "DIR.X\\TESTS.CPY"},
        {"A/B.C", "A/B.CPY"},
        {"CHKDAT", "CHKDAT.CPY"},
        {"A.B", "A.CPY"},
        {"LONGNAME.TX", "LONGNAME.CPY"},
        {"X.CPYZ", "X.CPYZ.CPY"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> copy = checkpoint_copy_name(c.primary);
        if (c.copy) {
            // With value_or a missing name becomes a failed comparison; reading an empty optional
            // would be undefined.
            EXPECT_EQ(copy.value_or("<none>"), c.copy) << c.primary;
        } else {
            EXPECT_FALSE(copy) << c.primary;
        }
    }
}

// The form with bars carries the module's name, and its number must be the one in the program
// table. The other form has digits only, the third and fourth being the program: 01080305 gives 8,
// hence FDU_TST, while 19 has no name. The last row passes its length, 6, so that the NUL stays in
// the line instead of ending it.
TEST(LogRecord, FirstLinesOfEachFormAndWhatIsNotOne) {
    struct Case {
        std::string line;
        bool ok;
        std::string station, program;
        int number;
    } cases[] = {
        {"^SBENCH1 10:00:00 01080305\r\n", true, "BENCH1", "FDU_TST", 8},
        {"^Sfield 09:05:07 00630000\n", true, "field", "CFGCMP", 63},
        {"^SS1 09:05:07 00190000\n", true, "S1", "", 19},
        {"^S|field|09:05:07|01|hdu_tst|Read Test|05\r\n", true, "field", "hdu_tst", 9},
        {"^S|field|09:05:07|01|hdu_tst||05\r\n", true, "field", "hdu_tst", 9},
        {"^S|LINE 4|09:05:07|00|CHKPOD||00\n", true, "LINE 4", "CHKPOD", 60},
        {"^S|field|09:05:07|00|||00\n", false, "", "", 0},  // /LOG's record: no module name
        {"^S|" + std::string(30, 'S') + "|09:05:07|01|hdu_tst||05\n", false, "", "", 0},
        {"^S|f|09:05:07|01|hdu_tst|" + std::string(150, 's') + "|05\n", false, "", "", 0},
        {"^Sgarbage\n", false, "", "", 0},
        {"", false, "", "", 0},
        {std::string("^S|f\0|", 6), false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogRecord r;
        ASSERT_EQ(parse_log_record(c.line, r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.station, c.station);
        EXPECT_EQ(r.program, c.program);
        EXPECT_EQ(r.number, c.number);
    }
}

// Names match in either case, and an unknown one gives 0. In the other direction 0 and a number
// without a program, such as 19, give an empty name.
TEST(ProgTable, NumbersByNameAndNamesByNumber) {
    EXPECT_EQ(prog_number("hdu_tst"), 9);
    EXPECT_EQ(prog_number("FMTDISK"), 62);
    EXPECT_EQ(prog_number("CHKPT"), 0);
    EXPECT_EQ(prog_number("I86_TST"), 18);
    EXPECT_EQ(prog_number("headpark"), 57);
    EXPECT_EQ(prog_name(63), "CFGCMP");
    EXPECT_EQ(prog_name(8), "FDU_TST");
    EXPECT_EQ(prog_name(19), "");
    EXPECT_EQ(prog_name(0), "");
}

}  // namespace
