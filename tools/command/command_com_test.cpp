// COMMAND.COM on a scratch machine: a batch file drives two programs by their exit codes, and the
// internal commands work on the machine's real drives.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::command {
namespace {

using tool::testing::read_host_file;
using tool::testing::ScratchMachine;
using tool::testing::SpawnResult;
using tool::testing::write_host_file;

// Runs COMMAND.COM in the simulator and checks its exit code, the text left on the screen and the
// files on the drives. Each test gets its own machine with two small programs on it. Commands
// within a test share that machine's files, so one can use what an earlier one wrote. Since
// screen() reads the text file named in the last run, it must be called after the command it
// checks and before the next.
class CommandCom : public ::testing::Test {
  protected:
    CommandCom() {
        m.add_say_exit("FIRST.EXE");
        m.add_say_exit("SECOND.EXE");
    }
    SpawnResult command(const std::string& line) {
        return m.pcsim({"run", "--screen-text", m.file("screen.txt"), "A:\\COMMAND.COM", "/C", line});
    }
    std::string screen() const { return read_host_file(m.file("screen.txt")); }
    ScratchMachine m;
};

// The batch jumps to "high" while the label is written :HIGH, so this also needs labels to match
// in either case.
TEST_F(CommandCom, ABatchFileBranchesOnTheExitCodesOfTwoPrograms) {
    write_host_file(m.file("diskettes/test/RUN.BAT"),
                    "@ECHO OFF\r\n"
                    "FIRST %1 first ran\r\n"
                    "IF ERRORLEVEL 3 GOTO high\r\n"
                    "ECHO low: %1\r\n"
                    "GOTO second\r\n"
                    ":HIGH\r\n"
                    "ECHO high: %1\r\n"
                    ":second\r\n"
                    "SECOND 4 second ran >B:\\OUT.TXT\r\n"
                    "IF NOT ERRORLEVEL 4 ECHO never\r\n"
                    "IF ERRORLEVEL 4 ECHO second said 4\r\n");
    struct Case {
        const char* arg;
        const char* branch;
    };
    // 3 is the exact limit of ERRORLEVEL 3 and 1 lies below it; 200 would turn negative if the
    // code were read as a signed byte.
    const Case cases[] = {{"3", "high: 3"}, {"1", "low: 1"}, {"200", "high: 200"}};
    for (const Case& c : cases) {
        SpawnResult r = command(std::string("B:\\RUN.BAT ") + c.arg);
        EXPECT_EQ(r.exit_code, 4) << r.err;  // ERRORLEVEL of the last program
        std::string s = screen();
        // One search over three lines also proves their order and that nothing stands between
        // them, so the redirected "second ran" must be missing here.
        EXPECT_NE(s.find(std::string("first ran\n") + c.branch + "\nsecond said 4\n"), std::string::npos)
            << s;
        EXPECT_EQ(s.find("never"), std::string::npos) << s;
        // The file stays from one case to the next, so a single line shows that > starts it afresh
        // each time.
        EXPECT_EQ(read_host_file(m.file("diskettes/test/OUT.TXT")), "second ran\r\n");
    }
}

TEST_F(CommandCom, InternalCommandsOnTheMachinesDrives) {
    SpawnResult dir = command("DIR C:\\");
    EXPECT_EQ(dir.exit_code, 0) << dir.err;
    EXPECT_NE(screen().find(" Volume in drive C is HARDDISK\n Directory of C:\\\n\nAUTOEXEC BAT"),
              std::string::npos)
        << screen();
    // The lower-case wording is DIR's count line; COPY writes "File(s)".
    EXPECT_NE(screen().find("        1 file(s)"), std::string::npos) << screen();

    ASSERT_EQ(command("COPY C:\\AUTOEXEC.BAT B:\\AUTO.TXT >NUL").exit_code, 0);
    // "@ECHO OFF" and its line end are 9 and 2 characters, hence 11.
    EXPECT_EQ(read_host_file(m.file("diskettes/test/AUTO.TXT")).substr(0, 11), "@ECHO OFF\r\n");
    command("TYPE B:\\AUTO.TXT");
    // This line comes later in the file, so finding it shows that more than the first line was
    // copied and typed.
    EXPECT_NE(screen().find("PATH A:\\;B:\\\n"), std::string::npos) << screen();
    command("VOL A:");
    EXPECT_NE(screen().find(" Volume in drive A is SETUPDISK\n"), std::string::npos) << screen();
    command("NOSUCH");
    EXPECT_NE(screen().find("Bad command or file name\n"), std::string::npos) << screen();
}

TEST_F(CommandCom, CopyKeepsTheSourcesDateAndAJoinedFileIsStampedNow) {
    std::string data;
    // Running numbers make the blocks differ, so a lost, repeated or swapped block changes the
    // comparison below.
    for (int i = 0; data.size() < 200 * 1024; ++i) data += std::to_string(i) + ",";  // several blocks
    write_host_file(m.file("diskettes/test/OLD.TXT"), data);
    write_host_file(m.file("diskettes/test/TWO.TXT"), "two");
    const time_t old_time = 803219430;  // 1995-06-15 14:30:30 UTC: an even second, as DOS keeps it
    struct utimbuf t {
        old_time, old_time
    };
    ASSERT_EQ(::utime(m.file("diskettes/test/OLD.TXT").c_str(), &t), 0);
    // Both sources get the old time, so the joined file cannot have a newer stamp from either of
    // them.
    ASSERT_EQ(::utime(m.file("diskettes/test/TWO.TXT").c_str(), &t), 0);
    auto mtime = [&](const std::string& rel) {
        struct stat st {};
        EXPECT_EQ(::stat(m.file(rel).c_str(), &st), 0) << rel;
        return st.st_mtime;
    };

    // Host directory to image and back: the bytes and the stamp survive both.
    ASSERT_EQ(command("COPY B:\\OLD.TXT C:\\").exit_code, 0);
    EXPECT_NE(screen().find("        1 File(s) copied"), std::string::npos) << screen();
    ASSERT_EQ(command("COPY C:\\OLD.TXT B:\\BACK.TXT").exit_code, 0);
    EXPECT_EQ(read_host_file(m.file("diskettes/test/BACK.TXT")), data);
    // Fails if either direction dropped the stamp, since the second copy can only pass on what the
    // first one kept.
    EXPECT_EQ(mtime("diskettes/test/BACK.TXT"), old_time);

    // OLD, TWO and BACK all match, so several files go into one name and COPY joins them.
    // JOINED.DAT does not match *.TXT, so it is not its own source.
    ASSERT_EQ(command("COPY B:\\*.TXT B:\\JOINED.DAT").exit_code, 0);
    EXPECT_NE(screen().find("        1 File(s) copied"), std::string::npos) << screen();
    EXPECT_NE(mtime("diskettes/test/JOINED.DAT"), old_time);
}

TEST_F(CommandCom, DirSwitchesFindTheSameOnADirectoryDriveAndAnImage) {
    // The order matters: the expected text below has one group of rows for each pattern, in this
    // sequence.
    const char* patterns[] = {"*.TXT", "A?.*",     "A*",   "NOEXT", "*.",
                              "?.TXT", "*.TXT /S", "/A-D", "/OSN",  "/O-EN"};
    std::string batch = "@ECHO OFF\r\n";
    // B: is a host directory and C: a disk image; both get the same tree and the same DIR
    // commands.
    for (char drive : std::string("BC")) {
        std::string d = std::string(1, drive) + ":\\W";
        batch += "MD " + d + "\r\nMD " + d + "\\SUB\r\n";
        // Each file holds its own name, so size follows the length of the name. A.TXT and NOEXT
        // tie, which lets /OSN show its second key.
        for (const char* f : {"A.TXT", "AB.TXT", "ABC.DAT", "NOEXT", "SUB\\E.TXT"})
            batch += "ECHO " + std::string(f) + " >" + d + "\\" + f + "\r\n";
        // The patterns are given as B:A* without a backslash, so they rely on each drive's current
        // directory being W.
        batch += "CD " + d + "\r\n";
        // /ON stands before the pattern's own switches. The rows expected for /OSN begin with sub,
        // which by name would come last, so a later /O has to replace the earlier one.
        for (const char* p : patterns)
            batch += std::string("DIR /B /L /ON ") + drive + ":" + (p[0] == '/' ? " " : "") + p +
                     " >>B:\\OUT" + drive + ".TXT\r\n";
    }
    write_host_file(m.file("diskettes/test/LIST.BAT"), batch);
    SpawnResult r = command("B:\\LIST.BAT");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string on_dir = read_host_file(m.file("diskettes/test/OUTB.TXT"));
    std::string on_image = read_host_file(m.file("diskettes/test/OUTC.TXT"));
    // Only the /S rows carry a drive letter. With c: turned into b:, the two outputs can be
    // compared as they are.
    for (size_t at = on_image.find("c:\\"); at != std::string::npos; at = on_image.find("c:\\", at))
        on_image[at] = 'b';
    // Comparing the drives with each other first tells a difference between them from a mistake
    // that both share.
    EXPECT_EQ(on_dir, on_image);
    EXPECT_EQ(on_dir,
              "a.txt\r\nab.txt\r\n"                                     // *.TXT
              "a.txt\r\nab.txt\r\n"                                     // A?.*
              "a.txt\r\nab.txt\r\nabc.dat\r\n"                          // A*
              "noext\r\n"                                               // NOEXT
              "noext\r\nsub\r\n"                                        // *.
              "a.txt\r\n"                                               // ?.TXT
              "b:\\w\\a.txt\r\nb:\\w\\ab.txt\r\nb:\\w\\sub\\e.txt\r\n"  // /S *.TXT
              "a.txt\r\nab.txt\r\nabc.dat\r\nnoext\r\n"                 // /A-D
              "sub\r\na.txt\r\nnoext\r\nab.txt\r\nabc.dat\r\n"          // /OSN
              "a.txt\r\nab.txt\r\nabc.dat\r\nnoext\r\nsub\r\n")         // /O-EN
        << on_dir;
}

TEST_F(CommandCom, CtrlCAtThePromptGivesANewPromptAndKeepsTheProcessor) {
    SpawnResult r = m.pcsim({"run", "--keys", "Ctrl+C \"ECHO x\" Enter \"EXIT\" Enter", "--screen-text",
                             m.file("screen.txt"), "A:\\COMMAND.COM"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // rfind with position 0 matches only at the start, so the screen must begin with the first
    // prompt and ^C, followed at once by a new prompt that still takes commands.
    EXPECT_EQ(screen().rfind("A:\\>^C\nA:\\>ECHO x\nx\n\nA:\\>EXIT\n", 0), 0u) << screen();
}

// The same batch file runs with a small and a large environment, so only the /E size can explain
// the different results.
TEST_F(CommandCom, TheEnvironmentHasTheSizeOfSlashE) {
    std::string fill = "@CLS\r\n";
    // One name, the equals sign, 45 letters and a closing zero make 48 bytes. Two take 96 of the
    // 160; a third would make 144 and leave 16 for COMSPEC and PATH.
    for (char name : std::string("ABCD"))
        fill += std::string("@SET ") + name + "=" + std::string(45, name) + "\r\n";
    // The @ before each command keeps it off the screen; otherwise the search for C=CCCC would
    // find the SET command itself and not the listing.
    write_host_file(m.file("diskettes/test/FILL.BAT"), fill + "@SET\r\n");
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    // COMSPEC and PATH and two of the four fill 160 bytes.
    SpawnResult small = m.pcsim(
        {"run", "--screen-text", m.file("screen.txt"), "A:\\COMMAND.COM", "/E:160", "/C", "B:\\FILL.BAT"});
    EXPECT_EQ(small.exit_code, 0) << small.err;
    // One message each for C and D. The batch goes on after a failed SET, so the final listing
    // still runs.
    EXPECT_EQ(count(screen(), "Out of environment space\n"), 2u) << screen();
    EXPECT_NE(screen().find("B=BBBB"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("C=CCCC"), std::string::npos) << screen();

    SpawnResult large = m.pcsim(
        {"run", "--screen-text", m.file("screen.txt"), "A:\\COMMAND.COM", "/E:2048", "/C", "B:\\FILL.BAT"});
    EXPECT_EQ(large.exit_code, 0) << large.err;
    EXPECT_EQ(count(screen(), "Out of environment space"), 0u) << screen();
    // D is the last one set, so its presence shows that there was room for all four.
    EXPECT_NE(screen().find("D=DDDD"), std::string::npos) << screen();
}

}  // namespace
}  // namespace pcsim::command
