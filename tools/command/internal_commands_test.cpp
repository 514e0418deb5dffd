// The internal commands' output and their effect on DOS in memory.

#include <gtest/gtest.h>

#include "tools/command/dir_format.hpp"
#include "tools/command/fake_dos.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {
namespace {

using testing::FakeDos;

// Gives each test a fresh in-memory DOS and a shell working on it. Commands within one test share
// that state, so their order matters: later expectations rely on files, directories and variables
// left by earlier lines.
class Commands : public ::testing::Test {
  protected:
    // Clears the screen first, so the result holds only what this one line printed; the files and
    // the environment are kept.
    std::string run(const std::string& line) {
        dos.screen.clear();
        shell.run_line(line);
        return dos.screen;
    }
    // Must stay declared before `shell`, which is constructed from a reference to it.
    FakeDos dos;
    Shell shell{dos};
};

TEST(DirFormat, EntryAndTotalLines) {
    struct Case {
        DirEntry e;
        const char* want;
    };
    // Dates and times are DOS packed words: year since 1980 in bits 9 and up, month from bit 5,
    // then the day; hour from bit 11 and minute from bit 5. So (7 << 9) | (3 << 5) | 17 is
    // 03-17-87, and year 20 prints as 00.
    const Case cases[] = {
        {{"COMMAND.COM", attr::archive, 25307, (12 << 11) | (0 << 5), (7 << 9) | (3 << 5) | 17},
         "COMMAND  COM     25307 03-17-87  12:00p"},
        {{"UTIL", attr::directory, 0, (9 << 11) | (5 << 5), (11 << 9) | (1 << 5) | 1},
         "UTIL         <DIR>     01-01-91   9:05a"},
        {{"A.B", 0, 0, (0 << 11) | (7 << 5), (20 << 9) | (12 << 5) | 31},
         "A        B           0 12-31-00  12:07a"},
        {{"..", attr::directory, 0, (23 << 11) | (59 << 5), (10 << 9) | (10 << 5) | 10},
         "..           <DIR>     10-10-90  11:59p"},
        {{"BIG.DAT", 0, 1048576, 0, (46 << 9) | (12 << 5) | 27}, "BIG      DAT   1048576 12-27-26  12:00a"},
    };
    for (const Case& c : cases) EXPECT_EQ(dir_entry_line(c.e), c.want);
    EXPECT_EQ(dir_count_line(2, 47845), "        2 file(s)      47845 bytes");
    EXPECT_EQ(dir_free_line(19234816), "                    19234816 bytes free");
    // A wide cell is 15 characters including the brackets of a directory: "[UTIL]" is 6 and gets 9
    // blanks, "AUTOEXEC.BAT" is 12 and gets 3.
    EXPECT_EQ(dir_wide_cell({"UTIL", attr::directory, 0, 0, 0}), "[UTIL]         ");
    EXPECT_EQ(dir_wide_cell({"AUTOEXEC.BAT", 0, 0, 0, 0}), "AUTOEXEC.BAT   ");
}

TEST_F(Commands, DirShowsVolumeDirectoryEntriesAndTotal) {
    dos.labels[2] = "HARDDISK";
    dos.add_file("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\n");
    dos.add_file("C:\\UTIL\\X.EXE", "MZ");
    // The directory UTIL counts as one of the 2 files but adds no bytes; the 11 bytes are "@ECHO
    // OFF" and its CR LF. UTIL was made by add_file as the parent of X.EXE.
    EXPECT_EQ(run("DIR"),
              "\r\n Volume in drive C is HARDDISK\r\n Directory of C:\\\r\n\r\n"
              "UTIL         <DIR>     01-01-80  12:00a\r\n"
              "AUTOEXEC BAT        11 01-01-91  12:00p\r\n"
              "        2 file(s)         11 bytes\r\n"
              "                     1234567 bytes free\r\n");
    // In a subdirectory the "." and ".." entries are listed and counted too, which makes 3 with
    // X.EXE.
    EXPECT_EQ(run("DIR util"),
              "\r\n Volume in drive C is HARDDISK\r\n Directory of C:\\UTIL\r\n\r\n"
              ".            <DIR>     01-01-80  12:00a\r\n"
              "..           <DIR>     01-01-80  12:00a\r\n"
              "X        EXE         2 01-01-91  12:00p\r\n"
              "        3 file(s)          2 bytes\r\n"
              "                     1234567 bytes free\r\n");
    // A name without an extension stands for all its extensions.
    EXPECT_NE(run("DIR AUTOEXEC").find("AUTOEXEC BAT"), std::string::npos);
    // An existing but empty drive still gets its header before the error, while a drive that does
    // not exist gives the error alone.
    EXPECT_EQ(run("DIR A:"),
              "\r\n Volume in drive A has no label\r\n Directory of A:\\\r\n\r\nFile not found\r\n");
    EXPECT_EQ(run("DIR Q:"), std::string(msg::kInvalidDrive) + "\r\n");
}

// Adds a set of files chosen so that name, size, date, extension and attribute orders differ.
// MID.TXT and RO.TXT tie at 1 byte, which shows how ties are settled, and ZETA.TXT alone has an
// older date than the other files.
class DirSwitches : public Commands {
  protected:
    DirSwitches() {
        dos.add_file("C:\\ZETA.TXT", "zz");
        dos.add_file("C:\\ALPHA.BAT", "aaaaa");
        dos.add_file("C:\\MID.TXT", "m");
        dos.file_dates["C:\\ZETA.TXT"] = (10 << 9) | (1 << 5) | 1;  // 01-01-90
        dos.add_file("C:\\HIDDEN.SYS", "hhh");
        // Setting an attribute entry replaces the default archive bit, so HIDDEN.SYS and RO.TXT
        // are not archive files; the /A-A case relies on this.
        dos.file_attrs["C:\\HIDDEN.SYS"] = attr::hidden | attr::system;
        dos.add_file("C:\\RO.TXT", "r");
        dos.file_attrs["C:\\RO.TXT"] = attr::read_only;
        dos.add_file("C:\\UTIL\\X.EXE", "MZ");
        dos.add_file("C:\\UTIL\\SUB\\Y.TXT", "yy");
    }
};

TEST_F(DirSwitches, BareOrderAttributesSubdirectoriesAndLowerCase) {
    struct Case {
        const char* line;
        const char* want;
    };
    const Case cases[] = {
        // Found order; no ".", "..", header or totals; hidden and system entries left out.
        {"DIR /B", "UTIL\r\nALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n"},
        {"DIR /B /ON", "ALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nUTIL\r\nZETA.TXT\r\n"},
        {"DIR /B /O", "UTIL\r\nALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n"},
        {"DIR /B /O-N", "ZETA.TXT\r\nUTIL\r\nRO.TXT\r\nMID.TXT\r\nALPHA.BAT\r\n"},
        {"DIR /B /O:S", "UTIL\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\nALPHA.BAT\r\n"},
        {"DIR /B /O-SN", "ALPHA.BAT\r\nZETA.TXT\r\nMID.TXT\r\nRO.TXT\r\nUTIL\r\n"},
        {"DIR /B /OEN", "UTIL\r\nALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n"},
        {"DIR /B /OD", "UTIL\r\nZETA.TXT\r\nALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\n"},
        {"DIR /B /O-G", "ALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\nUTIL\r\n"},
        {"DIR /B /A", "UTIL\r\nALPHA.BAT\r\nHIDDEN.SYS\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n"},
        {"DIR /B /AH", "HIDDEN.SYS\r\n"},
        {"DIR /B /A:D", "UTIL\r\n"},
        {"DIR /B /A-D-H", "ALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n"},
        {"DIR /B /AR", "RO.TXT\r\n"},
        {"DIR /B /A-A", "UTIL\r\nHIDDEN.SYS\r\nRO.TXT\r\n"},
        {"DIR *.TXT/B/L", "mid.txt\r\nro.txt\r\nzeta.txt\r\n"},
        {"DIR /B /S *.TXT", "C:\\MID.TXT\r\nC:\\RO.TXT\r\nC:\\ZETA.TXT\r\nC:\\UTIL\\SUB\\Y.TXT\r\n"},
        {"DIR /B /S UTIL", "C:\\UTIL\\SUB\r\nC:\\UTIL\\X.EXE\r\nC:\\UTIL\\SUB\\Y.TXT\r\n"},
        {"DIR /B NONE.*", "File not found\r\n"},
        {"DIR /B /AH UTIL", "File not found\r\n"},
        // A later switch overrides an earlier one.
        {"DIR /B /-B /B /ON /-O", "UTIL\r\nALPHA.BAT\r\nMID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.want) << c.line;
}

TEST_F(DirSwitches, WideAndSubdirectoryForms) {
    // The five names fill one row and the last cell's padding is not printed. The total of 9 bytes
    // is 5 + 1 + 1 + 2; hidden HIDDEN.SYS is neither listed nor counted.
    EXPECT_EQ(run("DIR /W /ON"),
              "\r\n Volume in drive C has no label\r\n Directory of C:\\\r\n\r\n"
              "ALPHA.BAT      MID.TXT        RO.TXT         [UTIL]         ZETA.TXT\r\n"
              "        5 file(s)          9 bytes\r\n"
              "                     1234567 bytes free\r\n");
    // The volume line appears once and the free space only at the end. The grand total adds up the
    // directories, dot entries included: 4 + 3 files and 2 + 2 bytes.
    EXPECT_EQ(run("DIR /S UTIL"),
              "\r\n Volume in drive C has no label\r\n"
              " Directory of C:\\UTIL\r\n\r\n"
              ".            <DIR>     01-01-80  12:00a\r\n"
              "..           <DIR>     01-01-80  12:00a\r\n"
              "SUB          <DIR>     01-01-80  12:00a\r\n"
              "X        EXE         2 01-01-91  12:00p\r\n"
              "        4 file(s)          2 bytes\r\n\r\n"
              " Directory of C:\\UTIL\\SUB\r\n\r\n"
              ".            <DIR>     01-01-80  12:00a\r\n"
              "..           <DIR>     01-01-80  12:00a\r\n"
              "Y        TXT         2 01-01-91  12:00p\r\n"
              "        3 file(s)          2 bytes\r\n\r\n"
              "Total files listed:\r\n"
              "        7 file(s)          4 bytes\r\n"
              "                     1234567 bytes free\r\n");
}

TEST_F(DirSwitches, PauseWaitsForAKeyAfterEachScreenful) {
    // Numbering from 100 gives names of equal length, F100 to F129, whose order is the same by
    // name and by number.
    for (int i = 0; i < 30; ++i) dos.add_file("A:\\F" + std::to_string(100 + i) + ".DAT", "");
    // A single key is supplied because a single pause is expected: the 11 entries left after the
    // first page and the totals fit on the second.
    dos.typed_keys = {' '};
    std::string out = run("DIR A: /P");
    size_t prompt = out.find(std::string(msg::kPause) + "\r\n(continuing A:\\)\r\n");
    ASSERT_NE(prompt, std::string::npos) << out;
    // The header's four lines and nineteen entries fill the page.
    EXPECT_NE(out.rfind("F118     DAT", prompt), std::string::npos) << out;
    // Searching backwards from the prompt looks only at what was printed before it, so this shows
    // that the twentieth entry, F119, came after the pause.
    EXPECT_EQ(out.rfind("F119     DAT", prompt), std::string::npos) << out;
    EXPECT_EQ(out.find(msg::kPause, prompt + 1), std::string::npos) << out;
    EXPECT_NE(out.find("       30 file(s)"), std::string::npos) << out;
}

TEST_F(DirSwitches, DircmdPresetsTheSwitchesAndBadSwitchesListNothing) {
    dos.env_set("DIRCMD", "/B /ON");
    EXPECT_EQ(run("DIR *.TXT"), "MID.TXT\r\nRO.TXT\r\nZETA.TXT\r\n");
    // The command line is applied after DIRCMD: /O-N replaces its order, while its /B still holds.
    EXPECT_EQ(run("DIR *.TXT /O-N"), "ZETA.TXT\r\nRO.TXT\r\nMID.TXT\r\n");
    // /-B cancels the preset /B, so the header returns.
    EXPECT_NE(run("DIR ZETA.TXT /-B").find(" Directory of C:\\\r\n\r\nZETA     TXT"), std::string::npos);
    dos.env_set("DIRCMD", "/Q");
    // An error in DIRCMD gets a second line naming the environment as its source, even when the
    // command line itself has no switches.
    EXPECT_EQ(run("DIR"), "Invalid switch - /Q\r\n(Error occurred in environment variable)\r\n");
    // Emptied so that the cases below show errors of the command line alone.
    dos.env_set("DIRCMD", "");
    struct Case {
        const char* line;
        const char* want;
    };
    // Messages show the whole faulty switch in upper case, so /w/x reports /X. An unknown letter
    // is an invalid switch, but a known one with bad letters after it, such as /OZ, is a format
    // error.
    const Case cases[] = {
        {"DIR /Q", "Invalid switch - /Q\r\n"},
        {"DIR /w/x", "Invalid switch - /X\r\n"},
        {"DIR /WP", "Invalid switch - /WP\r\n"},
        {"DIR /", "Invalid switch - /\r\n"},
        {"DIR /AX", "Parameter format not correct - /AX\r\n"},
        {"DIR /A:D-D", "Parameter format not correct - /A:D-D\r\n"},
        {"DIR /A--H", "Parameter format not correct - /A--H\r\n"},
        {"DIR /OZ", "Parameter format not correct - /OZ\r\n"},
        {"DIR /ON-", "Parameter format not correct - /ON-\r\n"},
        {"DIR /-AH", "Invalid switch - /-AH\r\n"},
        {"DIR A.TXT B.TXT", "Too many parameters - B.TXT\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.want) << c.line;
}

TEST_F(Commands, VolTypeAndVer) {
    dos.labels[0] = "SETUP";
    // The 0x1A byte marks the end of a text file: TYPE must stop there, so " garbage" is not
    // expected below.
    dos.add_file("C:\\README.TXT", "line one\r\nline two\r\n\x1A garbage");
    EXPECT_EQ(run("VOL"), "\r\n Volume in drive C has no label\r\n");
    EXPECT_EQ(run("VOL A:"), "\r\n Volume in drive A is SETUP\r\n");
    EXPECT_EQ(run("VOL Q:"), std::string(msg::kInvalidDrive) + "\r\n");
    EXPECT_EQ(run("TYPE README.TXT"), "line one\r\nline two\r\n");
    EXPECT_EQ(run("TYPE NONE.TXT"), "File not found\r\n");
    // TYPE does not expand wildcards, so a pattern is reported as not found although README.TXT
    // would match it.
    EXPECT_EQ(run("TYPE *.TXT"), "File not found\r\n");
    EXPECT_EQ(run("VER"), "\r\npcsim DOS Version 5.00\r\n");
    run("CLS");
    // The in-memory console only counts clears, so the effect of CLS shows in this counter and not
    // in the screen text.
    EXPECT_EQ(dos.cleared, 1);
}

TEST_F(Commands, SetAndPathAndTheEnvironmentsLimit) {
    EXPECT_EQ(run("PATH"), "No Path\r\n");
    // SET puts the variable's name in upper case, and PATH does the same to its directories, as
    // the listing below shows.
    EXPECT_EQ(run("SET opt_lang=DEU"), "");
    EXPECT_EQ(run("PATH a:\\;b:\\"), "");
    EXPECT_EQ(run("SET"), "OPT_LANG=DEU\r\nPATH=A:\\;B:\\\r\n");
    EXPECT_EQ(run("PATH"), "PATH=A:\\;B:\\\r\n");
    // A lone semicolon removes PATH altogether, so it also disappears from the SET listing.
    EXPECT_EQ(run("PATH ;"), "");
    EXPECT_EQ(run("PATH"), "No Path\r\n");
    EXPECT_EQ(run("SET OPT_LANG="), "");
    EXPECT_EQ(run("SET"), "");
    EXPECT_EQ(run("SET NOEQUALS"), "Syntax error\r\n");
    // One entry takes 13 bytes, 12 characters and the closing zero. The first fits in 20, two
    // would need 26, so the second is refused and the first must survive. The environment has to
    // be empty at this point for the sum to hold.
    dos.env_capacity = 20;
    EXPECT_EQ(run("SET A=0123456789"), "");
    EXPECT_EQ(run("SET B=0123456789"), "Out of environment space\r\n");
    EXPECT_EQ(run("SET"), "A=0123456789\r\n");
}

TEST_F(Commands, DirectoriesMadeEnteredAndRemoved) {
    EXPECT_EQ(run("MD WORK"), "");
    EXPECT_EQ(run("MD WORK"), "Unable to create directory\r\n");
    EXPECT_EQ(run("CD WORK"), "");
    EXPECT_EQ(run("CD"), "C:\\WORK\r\n");
    EXPECT_EQ(run("MD SUB"), "");
    EXPECT_EQ(run("CD.."), "");
    EXPECT_EQ(run("CD"), "C:\\\r\n");
    // WORK still contains SUB, so it can be removed only after the next line has taken SUB away.
    EXPECT_EQ(run("RD WORK"), "Invalid path, not directory,\r\nor directory not empty\r\n");
    EXPECT_EQ(run("RD WORK\\SUB"), "");
    EXPECT_EQ(run("CD\\WORK"), "");
    // With a drive alone CD prints that drive's directory and changes nothing: the current drive
    // is still C for the lines that follow.
    EXPECT_EQ(run("CD A:"), "A:\\\r\n");
    EXPECT_EQ(run("CD NOWHERE"), "Invalid directory\r\n");
    EXPECT_EQ(run("CD Q:\\"), std::string(msg::kInvalidDrive) + "\r\n");
    // Back to the root, since RD WORK is relative and from inside C:\WORK would name C:\WORK\WORK.
    EXPECT_EQ(run("CD \\"), "");
    EXPECT_EQ(run("RD WORK"), "");
    EXPECT_EQ(run("MD"), "Required parameter missing\r\n");
}

TEST_F(Commands, CopyIntoDirectoriesUnderPatternsAndTogether) {
    dos.add_file("C:\\A.TXT", "aaa");
    dos.add_file("C:\\B.TXT", "bb");
    dos.add_file("A:\\KEEP.TXT", "old");
    EXPECT_EQ(run("COPY A.TXT A:"), "        1 File(s) copied\r\n");
    EXPECT_EQ(dos.file("A:\\A.TXT"), "aaa");
    // Each file of a wildcard is named as the source gave its directory.
    EXPECT_EQ(run("COPY C:*.TXT A:\\"), "C:A.TXT\r\nC:B.TXT\r\n        2 File(s) copied\r\n");
    EXPECT_EQ(run("COPY *.TXT *.BAK"), "A.TXT\r\nB.TXT\r\n        2 File(s) copied\r\n");
    EXPECT_EQ(dos.file("C:\\B.BAK"), "bb");
    // Several sources with one plain target name are joined in the order found, "aaa" then "bb",
    // and count as one file copied.
    EXPECT_EQ(run("COPY *.TXT ALL.DAT"), "A.TXT\r\nB.TXT\r\n        1 File(s) copied\r\n");
    EXPECT_EQ(dos.file("C:\\ALL.DAT"), "aaabb");
    // Without a target the copy goes to the current directory under the same name, which here is
    // the source itself.
    EXPECT_EQ(run("COPY A.TXT"), "File cannot be copied onto itself\r\n        0 File(s) copied\r\n");
    // The same missing target works when the source is on another drive; /V is accepted and adds
    // no output.
    EXPECT_EQ(run("COPY A:KEEP.TXT /V"), "        1 File(s) copied\r\n");
    EXPECT_EQ(dos.file("C:\\KEEP.TXT"), "old");
    EXPECT_EQ(run("COPY NONE.TXT A:"), "File not found\r\n        0 File(s) copied\r\n");
}

TEST_F(Commands, DelAndRen) {
    dos.add_file("C:\\A.TXT", "a");
    dos.add_file("C:\\B.TXT", "b");
    dos.add_file("C:\\C.DAT", "c");
    EXPECT_EQ(run("REN A.TXT A.OLD"), "");
    EXPECT_TRUE(dos.has_file("C:\\A.OLD"));
    // Also restores A.TXT, which the duplicate-name case below needs as its source.
    EXPECT_EQ(run("REN *.OLD *.TXT"), "");
    EXPECT_TRUE(dos.has_file("C:\\A.TXT"));
    EXPECT_EQ(run("REN A.TXT B.TXT"), "Duplicate file name or File not found\r\n");
    EXPECT_EQ(run("REN NONE.TXT X.TXT"), "Duplicate file name or File not found\r\n");
    // The new name may not carry a drive, even where the source exists.
    EXPECT_EQ(run("REN C.DAT A:X.DAT"), "Syntax error\r\n");
    EXPECT_EQ(run("DEL *.TXT"), "");
    EXPECT_FALSE(dos.has_file("C:\\A.TXT"));
    EXPECT_FALSE(dos.has_file("C:\\B.TXT"));
    EXPECT_EQ(run("DEL *.TXT"), "File not found\r\n");
    // DEL asks first when the pattern covers every name; the key typed is echoed, and a lower-case
    // n is taken as no.
    dos.typed_keys = {'n'};
    EXPECT_EQ(run("DEL *.*"), "Are you sure (Y/N)? n\r\n");
    EXPECT_TRUE(dos.has_file("C:\\C.DAT"));
    dos.typed_keys = {'Y'};
    // Eight and three question marks cover every name just as *.* does, so the question must
    // appear for this form too.
    EXPECT_EQ(run("ERASE ????????.???"), "Are you sure (Y/N)? Y\r\n");
    EXPECT_FALSE(dos.has_file("C:\\C.DAT"));
}

TEST(FileNames, PatternsApplyAsDosRenames) {
    struct Case {
        const char* source;
        const char* pattern;
        const char* want;
    };
    const Case cases[] = {
        {"REPORT.TXT", "*.BAK", "REPORT.BAK"},
        {"LETTER.DOC", "?????2.*", "LETTE2.DOC"},
        {"README", "*.OLD", "README.OLD"},
        {"A.B", "NEW.NAM", "NEW.NAM"},
        {"AB.C", "*", "AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(apply_name_pattern(c.source, c.pattern), c.want) << c.source;
    EXPECT_TRUE(matches_every_name("*.*"));
    EXPECT_TRUE(matches_every_name("????????.???"));
    EXPECT_FALSE(matches_every_name("*.TXT"));
}

}  // namespace
}  // namespace pcsim::command
