// batchaid's switches run as a DOS program: their output, exit codes, log records and reports.
#include <gtest/gtest.h>

#include "platform/bios/power_on_check.hpp"
#include "utilities/batchaid/batchaid_run.hpp"

namespace {

using batest::BatchaidMachine;
using batest::Outcome;

// The complete English help, compared byte for byte with standard output, so the order of the
// switches, the double blanks and the CR LF line ends all count. The same text is expected with
// code 0 for /h, and with code 1 for no argument, an unknown switch or a switch without its slash.
const char* const kHelp =
    "BATCHAID /H  DISPLAY HELP INFORMATION.\r\n"
    "BATCHAID /V  DISPLAY VERSION INFORMATION.\r\n"
    "BATCHAID /BOOT  INITIATE A HARD RESET.\r\n"
    "BATCHAID /CFGCMP FILE_NAME_1 FILE_NAME_2  COMPARE CONFIGURATION FILES.\r\n"
    "BATCHAID /CHKPOD  CHECK FOR POWER ON DIAGNOSTIC ERRORS.\r\n"
    "BATCHAID /CHKPOS [CHECK_POINT_FILE_NAME]  MAKE COUNT POSITIVE.\r\n"
    "BATCHAID /CHKPT /P [CHECK_POINT_FILE_NAME]  RECORD PASS CHECKPOINT.\r\n"
    "BATCHAID /CHKPT /F [CHECK_POINT_FILE_NAME]  RECORD FAIL CHECKPOINT.\r\n"
    "BATCHAID /CHKRUN [CHECK_POINT_FILE_NAME]  RUN NEXT COMMAND.\r\n"
    "BATCHAID /ERRLEVEL [0-255]  SET ERROR LEVEL.\r\n"
    "BATCHAID /LOG MESSAGE  WRITE MESSAGE TO LOG DEVICE.\r\n"
    "BATCHAID /STATION [0-255]  CHECK STATION ID.\r\n"
    "BATCHAID /STATUS [PROGRAM] [RUN|PASS|FAIL]  DISPLAY PROGRAM STATUS.\r\n";

// Used for trace messages only; the blank after the last argument sets it off from the format name
// that follows.
std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += a + " ";
    return out;
}

// The field and manu forms of a record written at 09:05:07 with unit, subtest and message 0.
std::string field_record(const std::string& module, const std::string& text,
                         const std::string& station = "field") {
    // The time is the one BatchaidMachine sets on the clock before any run. The text gets one CR
    // LF to end its line and a second one for the empty line that closes the record, so callers
    // pass it without a line end.
    return "^S|" + station + "|09:05:07|00|" + module + "||00\r\n" + text + "\r\n\r\n";
}
// This form has no module name, only two digits for the program: 63 gives 00630000. Switches
// without a program number all give 00000000 and can be told apart only by their text.
std::string manu_record(int program, const std::string& text) {
    char head[64];
    // The longest head needs 28 bytes with its NUL, as program stays at two digits here.
    std::snprintf(head, sizeof head, "^Sfield 09:05:07 00%02d0000\r\n", program);
    return head + text + "\r\n\r\n";
}

// A wrong call of a known switch must leave the same usage text on standard output and in the log,
// and send FAIL to standard error and the BIOS service, with no RUN before it. The exit code is 1,
// except that /errlevel gives 255 and /chkpt gives 0. Rows without a program write to standard
// output and nowhere else.
TEST(Batchaid, ArgumentTableGivesOutputExitCodeLogRecordAndReports) {
    struct Case {
        std::vector<std::string> args;
        int code;
        // Usage lines stand here without CR LF because the same string also goes into the record
        // helpers, which add their own; the help and version rows include it.
        std::string out;      // without a usage line: the usage line that goes through the fatal path
        std::string program;  // the run's name in the record and the report; "" for none
        // Expected both in the digits of the manu record and in the black-box byte; 0 for switches
        // that are not in the program table.
        int number;
    } cases[] = {
        {{}, 1, kHelp, "", 0},
        {{"/h"}, 0, kHelp, "", 0},
        {{"/V"}, 0, "BATCHAID 1.03 02/12/91\r\n", "", 0},
        {{"/x"}, 1, kHelp, "", 0},
        {{"chkrun"}, 1, kHelp, "", 0},
        {{"/boot", "now"}, 1, "Usage:  batchaid /boot", "BOOT", 0},
        {{"/cfgcmp", "A"}, 1, "Usage:  batchaid /cfgcmp file_name_1 file_name_2", "CFGCMP", 63},
        {{"/cfgcmp", "A", "B", "C"}, 1, "Usage:  batchaid /cfgcmp file_name_1 file_name_2", "CFGCMP", 63},
        {{"/cfgcmp", "/A", "B"}, 1, "Usage:  batchaid /cfgcmp file_name_1 file_name_2", "CFGCMP", 63},
        {{"/chkpod", "x"}, 1, "Usage:  batchaid /chkpod", "CHKPOD", 60},
        {{"/chkpos", "A", "B"}, 1, "Usage:  batchaid /chkpos [check_point_file_name]", "CHKPOS", 0},
        {{"/chkpos", "/A"}, 1, "Usage:  batchaid /chkpos [check_point_file_name]", "CHKPOS", 0},
        {{"/chkpt"}, 0, "Usage:  batchaid /chkpt /p|/f [check_point_file_name]", "CHKPT", 0},
        {{"/chkpt", "/x"}, 0, "Usage:  batchaid /chkpt /p|/f [check_point_file_name]", "CHKPT", 0},
        {{"/chkpt", "/p", "A", "B"}, 0, "Usage:  batchaid /chkpt /p|/f [check_point_file_name]", "CHKPT", 0},
        {{"/chkrun", "A", "B"}, 1, "Usage:  batchaid /chkrun [check_point_file_name]", "CHKRUN", 0},
        {{"/errlevel"}, 255, "Usage:  batchaid /errlevel [0-255]", "ERRLEVEL", 0},
        {{"/errlevel", "1", "2"}, 255, "Usage:  batchaid /errlevel [0-255]", "ERRLEVEL", 0},
        {{"/log"}, 1, "Usage:  batchaid /log [message]", "LOG", 0},
        {{"/log", "/x"}, 1, "Usage:  batchaid /log [message]", "LOG", 0},
        {{"/station"}, 1, "Usage:  batchaid /station [station number (0-255)]", "STATION", 61},
        {{"/status", "HDU_TST"}, 1, "Usage:  batchaid /status [program] [run|pass|fail]", "STATUS", 0},
    };
    // Each log format gets a machine of its own, so the second pass starts without settings from
    // the first. Within a pass the rows can share one machine, because run() deletes the log and
    // the output files after each call.
    for (bool manu : {false, true}) {
        BatchaidMachine bm;
        // Lower case here and upper case in the /status test: both must turn on the bytes to the
        // printer port.
        bm.env("OPT_BLACK_BOX", "y");
        if (manu) bm.env("OPT_LOG_FORMAT", "manu");
        for (const Case& c : cases) {
            SCOPED_TRACE(joined(c.args) + (manu ? "manu" : "field"));
            Outcome r = bm.run(c.args);
            EXPECT_EQ(r.exit_code, c.code);
            // Help, version and unknown switches end without a record or a report, although
            // logging and the black box are on.
            if (c.program.empty()) {
                EXPECT_EQ(r.out, c.out);
                EXPECT_EQ(r.log, "<missing>");
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.bios, "");
                EXPECT_TRUE(r.black_box.empty());
                continue;
            }
            EXPECT_EQ(r.out, c.out + "\r\n");
            EXPECT_EQ(r.log, manu ? manu_record(c.number, c.out) : field_record(c.program, c.out));
            EXPECT_EQ(r.err, "field " + c.program + " FAIL\r\n");
            EXPECT_EQ(r.bios, "field " + c.program + " FAIL");
            // Exactly one byte is allowed. FAIL leaves the two top bits clear, so the byte is the
            // bare program number: 3Fh for CFGCMP with 63, and 0 for BOOT.
            EXPECT_EQ(r.black_box, std::vector<uint8_t>{uint8_t(c.number)});
        }
    }
}

// OPT_LANG is taken in either case, as "ita" shows. The expected text holds code page 437 bytes,
// 9Ah for the upper-case U umlaut and 8Eh for the A umlaut. The literal is cut after each one
// because a hex escape takes in all hex digits that follow, and F or C would become part of it.
TEST(Batchaid, UsageAndHelpComeInTheLanguageOfOptLang) {
    BatchaidMachine bm;
    bm.env("OPT_LANG", "DEU");
    EXPECT_NE(bm.run({"/h"}).out.find("BATCHAID /CHKRUN [PR\x9A"
                                      "FPUNKTDATEI]  N\x8E"
                                      "CHSTEN BEFEHL AUSF\x9A"
                                      "HREN.\r\n"),
              std::string::npos);
    // The extra argument matters: it makes /boot print its usage line instead of resetting the
    // machine.
    EXPECT_EQ(bm.run({"/boot", "x"}).out, "Aufruf:  batchaid /boot\r\n");
    bm.env("OPT_LANG", "ita");
    EXPECT_EQ(bm.run({"/errlevel", "x"}).out, "Uso:  batchaid /errlevel [0-255]\r\n");
    bm.env("OPT_LANG", "FRA");
    EXPECT_EQ(bm.run({"/v"}).out, "BATCHAID 1.03 02/12/91\r\n") << "the version line stays English";
}

// 255 is both a valid level and the code of a wrong call, so the code alone cannot tell them
// apart; the usage line, the report and the log record do. Numbers out of range are refused, not
// cut down to a byte: 300 gives 255, not 44. Signs, letters and quotes are refused too, while
// leading zeros are allowed.
TEST(Batchaid, ErrlevelTakesDecimalDigitsFrom0To255) {
    struct Case {
        const char* arg;
        int code;
        bool usage;
    } cases[] = {{"0", 0, false},    {"7", 7, false},     {"255", 255, false},       {"007", 7, false},
                 {"256", 255, true}, {"300", 255, true},  {"-1", 255, true},         {"7x", 255, true},
                 {"+7", 255, true},  {"\"\"", 255, true}, {"99999999999", 255, true}};
    BatchaidMachine bm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        Outcome r = bm.run({"/errlevel", c.arg});
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, c.usage ? "Usage:  batchaid /errlevel [0-255]\r\n" : "");
        EXPECT_EQ(r.err, c.usage ? "field ERRLEVEL FAIL\r\n" : "");
        EXPECT_EQ(r.log != "<missing>", c.usage);
    }
}

// Lines are matched without blanks and case, but the message shows them as they stand in the
// files, first file on the left. When one file runs out of non-blank lines, its side of the bar
// stays empty, as in "X Y | ".
TEST(Batchaid, CfgcmpComparesNonBlankLinesWithoutBlanksAndCase) {
    // Without blanks both strings are 146 characters that differ only in case. The C added to the
    // second one in the last row is therefore character 147, which a comparison of only the start
    // of a line would miss, and the message has to carry both lines whole.
    const std::string long_a = std::string(140, 'A') + " X " + std::string(5, 'B');
    const std::string long_b = std::string(140, 'a') + "X" + std::string(5, 'b');
    struct Case {
        const char* name;
        std::string first, second;
        int code;
        std::string message;  // after "Configuration error:  "
    } cases[] = {
        {"identical", "IRQ=5\r\nDMA=1\r\n", "IRQ=5\r\nDMA=1\r\n", 0, ""},
        {"blank lines", "\r\nIRQ=5\r\n \t\r\n\r\nDMA=1\r\n", "IRQ=5\r\nDMA=1\r\n\r\n", 0, ""},
        {"spacing and case", "irq = 5\r\n\tDma=1", "IRQ=5\r\nD M A = 1\r\n", 0, ""},
        {"LF lines", "IRQ=5\nDMA=1\n", "IRQ=5\r\nDMA=1\r\n", 0, ""},
        {"a value differs", "IRQ=5\r\nDMA=1\r\n", "IRQ=5\r\nDMA=3\r\n", 1, "DMA=1 | DMA=3"},
        {"first has one more", "IRQ=5\r\nX Y\r\n", "IRQ=5\r\n", 1, "X Y | "},
        {"second has one more", "IRQ=5\r\n", "IRQ=5\r\n\r\nPORT 3\r\n", 1, " | PORT 3"},
        {"both empty", "", " \r\n", 0, ""},
        {"150 characters equal but for blanks", long_a + "\r\n", long_b + "\r\n", 0, ""},
        {"150 characters differing at the end", long_a + "\r\n", long_b + "C\r\n", 1,
         long_a + " | " + long_b + "C"},
    };
    BatchaidMachine bm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bm.write("B:\\ONE.CFG", c.first);
        bm.write("B:\\TWO.CFG", c.second);
        Outcome r = bm.run({"/cfgcmp", "one.cfg", "two.cfg"});
        EXPECT_EQ(r.exit_code, c.code);
        std::string fail = c.code ? "field CFGCMP FAIL\r\n" : "";
        // RUN is reported before the comparison in every row, and FAIL follows only when the files
        // differ; an equal pair sends no further report.
        EXPECT_EQ(r.err, "field CFGCMP RUN\r\n" + fail);
        EXPECT_EQ(r.out, c.code ? "Configuration error:  " + c.message + "\r\n" : "");
        if (c.code) {
            EXPECT_EQ(r.log, field_record("CFGCMP", "Configuration error:  " + c.message));
        }
    }
    // ONE.CFG is still there from the last row, so only the second file can fail to open. The
    // message gives its name in upper case although it was typed in lower case.
    Outcome missing = bm.run({"/cfgcmp", "one.cfg", "none.cfg"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "Cannot open file NONE.CFG.\r\n");
}

// The words are joined by single blanks, and the record has an empty module name, or program 00 in
// the manu form. A word such as ^S, which also begins a record, is kept as text. Only the first
// run relies on the defaults; each env() call stays in force for the runs after it.
TEST(Batchaid, LogWritesTheWordsUpperCasedAndOnlyWhenLoggingIsOn) {
    BatchaidMachine bm;
    Outcome r = bm.run({"/log", "disk", "A", "ok"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.log, "^S|field|09:05:07|00|||00\r\nDISK A OK\r\n\r\n");
    EXPECT_EQ(r.err, "") << "no status report";
    bm.env("OPT_LOG_FORMAT", "manu");
    bm.env("OPT_STATION_NAME", "BENCH7");
    EXPECT_EQ(bm.run({"/log", "^S", "x"}).log, "^SBENCH7 09:05:07 00000000\r\n^S X\r\n\r\n");
    // The constructor set this to Y, which turns logging on; the word "yes" does not, so no log
    // file may appear.
    bm.env("OPT_LOGGING", "yes");
    EXPECT_EQ(bm.run({"/log", "quiet"}).log, "<missing>");
}

// The byte is the program number in the low six bits with the status in the top two: 40h for RUN,
// 80h for PASS, 0 for FAIL and C0h for any other word. Thus hdu_tst with run is 40h + 9 = 49h, and
// FDU_TST with PASS is 80h + 8 = 88h. The unknown program "mine" counts as 0, and "done" is still
// sent, with exit code 0.
TEST(Batchaid, StatusSendsTheReportWithTheProgramsNumber) {
    struct Case {
        const char* program;
        const char* word;
        uint8_t byte;
    } cases[] = {{"hdu_tst", "run", 0x49},
                 {"FDU_TST", "PASS", 0x88},
                 {"FMTDISK", "fail", 0x3E},
                 {"mine", "done", 0xC0}};
    BatchaidMachine bm;
    bm.env("OPT_BLACK_BOX", "Y");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Outcome r = bm.run({"/status", c.program, c.word});
        EXPECT_EQ(r.exit_code, 0);
        std::string program = c.program, word = c.word;
        // The cast is needed because toupper is undefined for a negative char.
        for (char& ch : program) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        for (char& ch : word) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(r.err, "field " + program + " " + word + "\r\n");
        std::string bios = "field " + program + " " + word;
        // The BIOS service's text has a hyphen where standard error has an underscore: HDU-TST
        // against HDU_TST.
        for (char& ch : bios) ch = ch == '_' ? '-' : ch;
        EXPECT_EQ(r.bios, bios);
        EXPECT_EQ(r.black_box, std::vector<uint8_t>{c.byte});
    }
    // A station name of any length goes out whole.
    bm.env("OPT_STATION_NAME", std::string(60, 'S'));
    EXPECT_EQ(bm.run({"/status", "ALL", "PASS"}).err, std::string(60, 'S') + " ALL PASS\r\n");
}

TEST(Batchaid, ChkpodReportsThePowerOnLogOfTheLastPowerOn) {
    const std::string one = "\n[[faults.post_error]]\ncode = \"2-01\"\n";
    std::string nine;
    // The loop ends at 9 so that each code keeps two digits after the dash. All nine are planted,
    // and the last, 3-09, must be missing from the output.
    for (int i = 1; i <= 9; ++i) nine += "\n[[faults.post_error]]\ncode = \"3-0" + std::to_string(i) + "\"\n";
    const std::string plain = pcsim::testing::virtual_profile();
    // Here an error is planted but the machine has no power-on log to report it, so /chkpod must
    // end like a clean start: code 0, no output and RUN alone.
    const std::string no_service =
        pcsim::testing::virtual_profile("cpu_mhz = 25", "cpu_mhz = 25\npower_on_log = false");
    struct Case {
        const char* name;
        std::string profile;
        bool bad_checksum;
        int code;
        std::string out;
    } cases[] = {
        {"no code", plain, false, 0, ""},
        {"one planted", plain + one, false, 1, "POD error:  2-01\r\n"},
        {"a bad checksum", plain, true, 1, "POD error:  1-63\r\n"},
        {"nine planted: the log keeps eight", plain + nine, false, 1,
         "POD error:  3-01, 3-02, 3-03, 3-04, 3-05, 3-06, 3-07, 3-08\r\n"},
        {"without the service", no_service + one, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& profile = c.profile;
        BatchaidMachine bm(profile);
        // Port 70h selects the CMOS register and 71h reads and writes it, so the selection has to
        // come first. 2Fh is the low byte of the CMOS checksum, and inverting it makes it differ
        // from the right sum whatever it was.
        if (c.bad_checksum) bm.m().out8(0x70, 0x2F), bm.m().out8(0x71, uint8_t(bm.m().in8(0x71) ^ 0xFF));
        // This has to stand between the damage above and the run below, since /chkpod reads what
        // the check has recorded.
        pcsim::report_power_on_errors(bm.m(), pcsim::power_on_check(bm.m()));
        Outcome r = bm.run({"/chkpod"});
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, c.out);
        std::string fail = c.code ? "field CHKPOD FAIL\r\n" : "";
        EXPECT_EQ(r.err, "field CHKPOD RUN\r\n" + fail);
        if (c.code) {
            // Cuts off the CR LF, which field_record adds again.
            EXPECT_EQ(r.log, field_record("CHKPOD", c.out.substr(0, c.out.size() - 2)));
        }
    }
}

// The number is decimal in the argument and in the message, while a profile may give the port's
// value in hex: 0x87 is read as 135. A mismatch and a missing port both give code 1 after RUN,
// followed by FAIL.
TEST(Batchaid, StationComparesTheFirstPrinterPortsStatusWithTheNumber) {
    struct Case {
        const char* name;
        const char* parallel;  // the [[parallel]] section
        const char* arg;
        int code;
        std::string out;
    } cases[] = {
        {"a match", "[[parallel]]\nbase = 0x378\nstation = 87\n", "87", 0, ""},
        {"leading zeros", "[[parallel]]\nbase = 0x378\nstation = 7\n", "007", 0, ""},
        {"5 against 87h", "[[parallel]]\nbase = 0x378\nstation = 0x87\n", "5", 1,
         "Wrong station id.  Expected 5, read 135.\r\n"},
        {"a loop-back plug", "[[parallel]]\nbase = 0x378\nattached = \"plug\"\n", "0", 1,
         "Wrong station id.  Expected 0, read 247.\r\n"},
        {"no LPT1", "", "1", 1, "Parallel port not configured.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string profile = pcsim::testing::virtual_profile(
            "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"plug\"\n", c.parallel);
        // The empty list goes in front because in TOML a key that follows a table header belongs
        // to that table.
        if (!*c.parallel) profile = "parallel = []\n" + profile;
        BatchaidMachine bm(profile);
        Outcome r = bm.run({"/station", c.arg});
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, std::string("field STATION RUN\r\n") + (c.code ? "field STATION FAIL\r\n" : ""));
    }
    BatchaidMachine bm;
    for (const char* bad : {"256", "-1", "x", "1 2"})
        EXPECT_EQ(bm.run({"/station", bad}).out, "Usage:  batchaid /station [station number (0-255)]\r\n")
            << bad;
}

// /log ends with code 0 even when its record cannot be written, so the code does not show the
// loss. Esc is queued before each run to close the box; without a key the run would go on waiting.
TEST(Batchaid, ALogThatCannotBeWrittenGivesTheBoxThatWaitsForEsc) {
    BatchaidMachine bm;
    for (const char* device : {"B:\\", "..\\..\\X.LOG", "Z:\\ERROR.LOG"}) {
        SCOPED_TRACE(device);
        bm.env("OPT_LOG_DEVICE", device);
        EXPECT_EQ(bm.run({"/log", "x"}, "Esc").exit_code, 0);
    }
    // NUL accepts the record, so no box may appear; this run gets no key that could close one.
    bm.env("OPT_LOG_DEVICE", "NUL");
    EXPECT_EQ(bm.run({"/log", "x"}).exit_code, 0);
}

}  // namespace
