// What pcsim shows of a run afterwards, and where it finds the machine: the trace's program and
// file events and its kinds, the read-only verbs on a machine that is not there, the default
// machine's place, and a machine's diskette files that are links to the build's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::tool {
namespace {

namespace fs = std::filesystem;
using testing::read_host_file;
using testing::ScratchDir;
using testing::ScratchMachine;
using testing::spawn_and_wait;
using testing::SpawnResult;
using testing::write_host_file;

// A newline at the very end adds no empty last entry: "a\nb\n" gives two lines, and empty text
// gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The line's text after its time.
std::string untimed(const std::string& line) {
    // "0.000000012 end PCSIM" becomes "end PCSIM". In a line without a space, find gives npos, and
    // npos + 1 wraps to 0, so the line comes back whole.
    return line.substr(line.find(' ') + 1);
}

// Each test gets a machine of its own with SAYEXIT.EXE on the test diskette, so the events it
// reads come from its own runs.
class PcsimTrace : public ::testing::Test {
  protected:
    PcsimTrace() { m.add_say_exit("SAYEXIT.EXE"); }
    // Runs the trace verb with `options` and drops the times, which leaves lines that can be
    // compared word for word. `options` is taken by value because the verb is put in front of it.
    // A failed exit is only an EXPECT, so the caller still compares what was printed.
    std::vector<std::string> trace(std::vector<std::string> options) {
        options.insert(options.begin(), "trace");
        SpawnResult r = m.pcsim(options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> out;
        for (const std::string& line : lines_of(r.out)) out.push_back(untimed(line));
        return out;
    }
    ScratchMachine m;
};

TEST_F(PcsimTrace, ProgramsAndFileOperationsAreToldInWordsAndFilteredByKind) {
    // Each of the first four lines makes one kind of file event: a create by redirection, a
    // rename, a delete, and an open of a file that is not there. The last line starts a program
    // whose exit code, 3, can be followed up through its parents.
    write_host_file(
        m.file("diskettes/test/T.BAT"),
        "ECHO hi>B:\\OUT.TXT\r\nREN B:\\OUT.TXT NEW.TXT\r\nDEL B:\\NEW.TXT\r\nTYPE B:\\NONE.TXT\r\n"
        "SAYEXIT 3 done\r\n");
    SpawnResult run = m.pcsim({"run", "B:\\T.BAT"});
    ASSERT_EQ(run.exit_code, 3) << run.err;  // the batch file's last program's

    // One --kind may name several kinds, separated by commas.
    const std::vector<std::string> programs = trace({"--kind", "start,end"});
    // The programs nest: PCSIM starts COMMAND.COM, which starts SAYEXIT.EXE, and they end in the
    // reverse order, each passing on exit code 3. The quoted command tails keep their leading
    // space.
    const std::vector<std::string> want_programs = {
        "start PCSIM \"\"",
        "start A:\\COMMAND.COM \" /C B:\\T.BAT\"",
        "start B:\\SAYEXIT.EXE \" 3 done\"",
        "end SAYEXIT.EXE exit 3 normal",
        "end COMMAND.COM exit 3 normal",
        "end PCSIM exit 3 normal",
    };
    EXPECT_EQ(programs, want_programs);

    std::vector<std::string> files = trace({"--kind", "file"});
    std::erase(files, "file open B:\\T.BAT ok");  // the batch file, read again before each line
    // The failed TYPE shows as an open with DOS error 2, file not found, printed as two hex
    // digits.
    const std::vector<std::string> want_files = {
        "file create B:\\OUT.TXT ok",
        "file rename B:\\OUT.TXT -> B:\\NEW.TXT ok",
        "file delete B:\\NEW.TXT ok",
        "file open B:\\NONE.TXT error 02",
    };
    EXPECT_EQ(files, want_files);

    // --kind again adds kinds; --last counts the events shown.
    EXPECT_EQ(trace({"--kind", "end", "--last", "2"}),
              (std::vector<std::string>{"end COMMAND.COM exit 3 normal", "end PCSIM exit 3 normal"}));
    // The expected count is of start lines alone, one for each of the three programs above; tone
    // lines are allowed but not required, so the test does not rest on whether the run made a
    // sound.
    const std::vector<std::string> both = trace({"--kind", "tone", "--kind", "start"});
    EXPECT_EQ(std::count_if(both.begin(), both.end(),
                            [](const std::string& l) { return l.rfind("start ", 0) == 0; }),
              3);
    for (const std::string& line : both)
        EXPECT_TRUE(line.rfind("start ", 0) == 0 || line.rfind("tone ", 0) == 0);
}

// One bad name refuses the whole list, though "start" before it is good, and nothing goes to
// standard output. The expected names stand in the order of kKindNames in trace_format.cpp.
TEST_F(PcsimTrace, AnUnknownKindIsAUsageErrorThatListsTheKinds) {
    SpawnResult r = m.pcsim({"trace", "--kind", "start,bogus"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(
        r.err.find("unknown kind 'bogus' (kinds: in, out, int, irq, tone, media, note, status, start, end, "
                   "file)"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
}

// Columns count from 1: "Enter " takes six characters, so the bad name starts at column 7. The
// source is the bare "keys" that run_options passes to the parser, and the last check makes sure
// that the option's dashes do not come back into the message.
TEST_F(PcsimTrace, KeyScriptErrorsNameTheirSource) {
    SpawnResult r = m.pcsim({"run", "--keys", "Enter Entr", "B:\\SAYEXIT.EXE"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("keys:1:7: unknown key name \"Entr\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--keys:"), std::string::npos) << r.err;
}

TEST(PcsimReadOnlyVerbs, NeverMakeAMachine) {
    ScratchDir scratch;
    // A path inside an existing directory that is itself never made, as when a user mistypes the
    // machine's name.
    const std::string missing = scratch / "typo";
    for (std::vector<std::string> verb : std::vector<std::vector<std::string>>{{"screen"},
                                                                               {"screen", "--cells"},
                                                                               {"cmos", "get", "0x10"},
                                                                               {"cmos", "dump"},
                                                                               {"trace"},
                                                                               {"eisa"},
                                                                               {"cib"},
                                                                               {"board"}}) {
        // Three arguments go in front, so verb[3] is the verb itself, which the failure messages
        // below print.
        verb.insert(verb.begin(), {PCSIM_BINARY, "--machine", missing});
        // The empty value removes PCSIM_MACHINE from the child's environment, so a setting of
        // whoever runs the tests has no part in the result.
        SpawnResult r = spawn_and_wait(verb, {"PCSIM_MACHINE="});
        EXPECT_EQ(r.exit_code, 1) << verb[3];
        EXPECT_NE(r.err.find("no machine in " + missing + ": make one with 'pcsim new " + missing + "'"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty()) << verb[3];
        EXPECT_FALSE(fs::exists(missing)) << verb[3];
    }
}

// A pcsim that is not the build of a checkout uses the user's default machine.
TEST(PcsimDefaultMachine, OutsideACheckoutItIsTheUsersAndLookingDoesNotMakeIt) {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters.
    char templ[] = "/tmp/pcsim-home-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const std::string home = templ;
    const std::string binary = home + "/pcsim";
    // The default machine depends on where the binary lies, so a copy outside the checkout is what
    // gets run.
    fs::copy_file(PCSIM_BINARY, binary);
    struct Case {
        std::vector<std::string> env;
        std::string machine;
    };
    // HOME is set in both cases: without XDG_DATA_HOME the machine is under HOME's .local/share,
    // and with it XDG_DATA_HOME wins. Each case removes PCSIM_MACHINE, which could name another
    // machine.
    const Case cases[] = {
        {{"PCSIM_MACHINE=", "XDG_DATA_HOME=", "HOME=" + home}, home + "/.local/share/pcsim/default"},
        {{"PCSIM_MACHINE=", "XDG_DATA_HOME=" + home + "/data", "HOME=" + home}, home + "/data/pcsim/default"},
    };
    for (const Case& c : cases) {
        SpawnResult r = spawn_and_wait({binary, "screen"}, c.env);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("no machine in " + c.machine + ": make one with 'pcsim new " + c.machine +
                             "' (or with 'pcsim run' or 'pcsim boot', which make the default machine)"),
                  std::string::npos)
            << r.err;
        // Checked after each run: a verb that only looks must not leave the default machine
        // behind.
        EXPECT_FALSE(fs::exists(c.machine));
    }
    SpawnResult help = spawn_and_wait({binary, "--help"});
    EXPECT_NE(help.out.find("machines/default"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("$XDG_DATA_HOME/pcsim/default"), std::string::npos) << help.out;
    fs::remove_all(home);
}

// The links are hard links, so both names stand for one file on the host and a write in place
// would change the build's copy as well. The test expects a write from DOS to part the two first.
TEST(PcsimLinkedFiles, DosWritesReachTheMachinesFileAndNeverTheOneItLinksTo) {
    ScratchMachine m;
    ScratchDir build;
    write_host_file(build / "LOG.TXT", "first\r\n");
    write_host_file(build / "DATA.TXT", "kept\r\n");
    // link() needs both names on one file system; the ASSERT stops the test where that does not
    // hold, as the checks below would then say nothing about links.
    for (const char* name : {"LOG.TXT", "DATA.TXT"})
        ASSERT_EQ(::link((build / name).c_str(), m.file(std::string("diskettes/test/") + name).c_str()), 0);
    // Two ways to write: >> adds to a file that exists, and COPY replaces the contents of one.
    write_host_file(m.file("diskettes/test/T.BAT"),
                    "ECHO more>>B:\\LOG.TXT\r\nCOPY B:\\T.BAT B:\\DATA.TXT\r\n");
    SpawnResult run = m.pcsim({"run", "B:\\T.BAT"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_host_file(build / "LOG.TXT"), "first\r\n");
    EXPECT_EQ(read_host_file(build / "DATA.TXT"), "kept\r\n");
    // The machine's own file must hold the old text too, so parting it from the link has to carry
    // the contents over before the append.
    EXPECT_EQ(read_host_file(m.file("diskettes/test/LOG.TXT")), "first\r\nmore\r\n");
    EXPECT_EQ(read_host_file(m.file("diskettes/test/DATA.TXT")),
              read_host_file(m.file("diskettes/test/T.BAT")));
    // What nothing writes stays linked: a new machine is small.
    struct stat st {};
    // The run does not touch this program. A link count above 1 means that another name still
    // shares its contents.
    ASSERT_EQ(::stat(m.file("diskettes/test/TESTHUB.EXE").c_str(), &st), 0);
    EXPECT_GT(st.st_nlink, 1u);
}

}  // namespace
}  // namespace pcsim::tool
