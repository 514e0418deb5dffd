// The batch runner and the command dispatch over DOS in memory.

#include "tools/command/shell.hpp"

#include <gtest/gtest.h>

#include "tools/command/fake_dos.hpp"
#include "tools/command/messages.hpp"

namespace pcsim::command {
namespace {

using testing::FakeDos;

// A program that ends with the exit code its first argument gives.
uint8_t exit_with_arg(FakeDos&, const std::vector<std::string>& args) {
    // Without an argument the exit code is 0, so ERRORLEVEL can be set to a chosen value from a
    // batch line such as SETEL 2.
    return args.empty() ? 0 : uint8_t(std::stoi(args[0]));
}

// Each test gets its own DOS in memory and its own shell, with SETEL reachable only through PATH.
// Files, screen, current directory and ERRORLEVEL carry over between the lines run within one
// test.
class ShellTest : public ::testing::Test {
  protected:
    ShellTest() {
        dos.add_program("C:\\TOOLS\\SETEL.EXE", exit_with_arg);
        dos.env_set("PATH", "C:\\TOOLS");
    }
    // Runs a batch file of these lines with ECHO OFF in front; returns the screen.
    std::string run_batch(const std::string& body, const std::string& args = "") {
        dos.add_file("C:\\T.BAT", "@ECHO OFF\r\n" + body);
        dos.screen.clear();
        // args is joined straight to the name, so it has to start with a space.
        shell.run_line("T" + args);
        return dos.screen;
    }
    // Declared before the shell, which keeps a reference to it and so must be built after it and
    // destroyed before it.
    FakeDos dos;
    Shell shell{dos};
};

// The batch file changes the directory under itself, so its relative name would no longer lead to
// it on the next read. It goes on only because the frame holds the absolute path, while %0 still
// shows the name as typed.
TEST_F(ShellTest, ABatchFileStartedByARelativeNameCarriesOnAfterACd) {
    dos.add_file("C:\\JOBS\\RUN.BAT", "@ECHO OFF\r\nCD \\\r\nECHO after cd %0\r\nCD JOBS\r\nECHO back\r\n");
    dos.screen.clear();
    dos.change_dir("JOBS");
    shell.run_line("RUN");
    EXPECT_EQ(dos.screen, "after cd RUN\r\nback\r\n");
    // The first run ended in JOBS through its own CD, so the second start needs the root again.
    dos.change_dir("\\");
    dos.screen.clear();
    shell.run_line("JOBS\\RUN");
    EXPECT_EQ(dos.screen, "after cd JOBS\\RUN\r\nback\r\n");
}

TEST_F(ShellTest, IfErrorlevelMeansAtLeast) {
    struct Case {
        int code;
        const char* want;
    };
    // The codes lie on both sides of each threshold; 200 also shows that codes above 127 are not
    // taken as negative.
    const Case cases[] = {{0, "zero\r\n"}, {1, "one\r\n"}, {2, "two or more\r\n"}, {200, "two or more\r\n"}};
    for (const Case& c : cases) {
        // Code 2 or more jumps to :many. Code 1 passes the first IF and prints "one"; code 0 fails
        // both ERRORLEVEL tests and prints "zero". "GOTO end" finds ":END", as case does not count
        // in labels.
        std::string screen = run_batch("SETEL " + std::to_string(c.code) +
                                       "\r\n"
                                       "IF ERRORLEVEL 2 GOTO many\r\n"
                                       "IF ERRORLEVEL 1 ECHO one\r\n"
                                       "IF NOT ERRORLEVEL 1 ECHO zero\r\n"
                                       "GOTO end\r\n"
                                       ":many\r\n"
                                       "ECHO two or more\r\n"
                                       ":END\r\n");
        EXPECT_EQ(screen, c.want) << c.code;
        EXPECT_EQ(shell.errorlevel(), c.code);
    }
}

// %1 is "yes" and %2 is empty. "IF %2==x" therefore becomes "IF ==x", a syntax error, while the
// quoted form compares two empty quoted strings and holds. The comparison with YES is valid but
// false and prints nothing, so three errors are expected: the empty left side, the ERRORLEVEL that
// is no number and the EXIST without a name.
TEST_F(ShellTest, IfExistAndStringsAndTheirSyntaxErrors) {
    dos.add_file("C:\\DATA\\A.CFG", "x");
    std::string screen = run_batch(
        "IF EXIST DATA\\A.CFG ECHO found\r\n"
        "IF EXIST DATA\\*.CFG ECHO wild\r\n"
        "IF NOT EXIST DATA\\B.CFG ECHO missing\r\n"
        "IF %1==yes ECHO said yes\r\n"
        "IF \"%2\"==\"\" ECHO no second\r\n"
        "IF %1 == YES ECHO case matters\r\n"
        "IF %2==x ECHO never\r\n"
        "IF ERRORLEVEL x ECHO bad\r\n"
        "IF EXIST\r\n",
        " yes");
    EXPECT_EQ(screen,
              "found\r\nwild\r\nmissing\r\nsaid yes\r\nno second\r\n"
              "Syntax error\r\nSyntax error\r\nSyntax error\r\n");
}

// Target and label differ after the ninth letter and in case, but both shorten to LONGLABE. The
// missing label ends the batch file, so "after" is not printed.
TEST_F(ShellTest, GotoFindsLabelsByTheirFirstEightLettersAndStopsWhenMissing) {
    std::string screen = run_batch(
        "GOTO LongLabelName\r\n"
        "ECHO skipped\r\n"
        ":LONGLABEL other words\r\n"
        "ECHO reached\r\n"
        "GOTO nowhere\r\n"
        "ECHO after\r\n");
    EXPECT_EQ(screen, "reached\r\nLabel not found\r\n");
}

// SHIFT moves the parameters down by one, %0 included: T a b becomes a b c. LEVEL is set in the
// called file and seen by the next line of the caller, because a line is expanded only when its
// turn comes. LAST is started without CALL and replaces T, so "never" is not reached.
TEST_F(ShellTest, ParametersShiftAndCall) {
    dos.add_file("C:\\SUB.BAT", "@ECHO sub %0 %1\r\n@SET LEVEL=%1\r\n");
    dos.add_file("C:\\LAST.BAT", "@ECHO last %1\r\n");
    std::string screen = run_batch(
        "ECHO %0 %1 %2\r\n"
        "SHIFT\r\n"
        "ECHO %0 %1 %2\r\n"
        "CALL sub deep\r\n"
        "ECHO back %LEVEL%\r\n"
        "LAST chained\r\n"
        "ECHO never\r\n",
        " a b c");
    EXPECT_EQ(screen, "T a b\r\na b c\r\nsub sub deep\r\nback deep\r\nlast chained\r\n");
}

TEST_F(ShellTest, EchoShowsThePromptAndEachLineUnlessSuppressed) {
    dos.add_file("C:\\E.BAT",
                 "echo hi\r\n@echo quiet\r\nECHO\r\nECHO OFF\r\nECHO\r\nECHO.\r\nECHO  two  spaces\r\n");
    // Run directly and not through run_batch, whose ECHO OFF in front would hide the lines this
    // test looks for.
    shell.run_line("E");
    // A shown line has a CR LF and the prompt before it; the @ line leaves only its output. ECHO
    // OFF is itself still shown, as ECHO is on until it runs. Of the spaces after ECHO one is
    // dropped and the rest are kept.
    EXPECT_EQ(dos.screen,
              "\r\nC:\\>echo hi\r\nhi\r\n"
              "quiet\r\n"
              "\r\nC:\\>ECHO\r\nECHO is on\r\n"
              "\r\nC:\\>ECHO OFF\r\n"
              "ECHO is off\r\n"
              "\r\n"
              " two  spaces\r\n");
    // The batch file's end puts back the ECHO state it started with.
    EXPECT_TRUE(shell.echo());
}

TEST_F(ShellTest, ProgramsAreFoundAlongThePathWithTheirArguments) {
    dos.add_program("C:\\TOOLS\\A.COM", exit_with_arg);
    dos.add_program("C:\\TOOLS\\A.EXE", exit_with_arg);
    dos.add_program("C:\\B.EXE", exit_with_arg);
    // Three ways to a program: by bare name through PATH, with its extension in the current
    // directory, and by full path.
    shell.run_line("a 7  words");
    shell.run_line("b.exe 3");
    shell.run_line("C:\\TOOLS\\SETEL.EXE 9");
    // Asserted, not just expected, because the lines below index into runs.
    ASSERT_EQ(dos.runs.size(), 3u);
    EXPECT_EQ(dos.runs[0].program, "C:\\TOOLS\\A.COM");  // .COM before .EXE
    EXPECT_EQ(dos.runs[0].args, (std::vector<std::string>{"7", "words"}));
    EXPECT_EQ(dos.runs[1].program, "C:\\B.EXE");
    EXPECT_EQ(shell.errorlevel(), 9);

    dos.screen.clear();
    dos.add_file("C:\\README.TXT", "x");
    // README.TXT exists but has no extension that can run, and README is tried only with the three
    // known ones.
    for (const char* bad : {"nothing", "README.TXT", "README", "D:\\X.EXE"}) shell.run_line(bad);
    EXPECT_EQ(dos.screen,
              "Bad command or file name\r\nBad command or file name\r\n"
              "Bad command or file name\r\nBad command or file name\r\n");
    EXPECT_EQ(shell.errorlevel(), 9);  // only programs change ERRORLEVEL
}

TEST_F(ShellTest, RedirectionOfInternalCommandsAndPrograms) {
    dos.add_program("C:\\TOOLS\\SAY.EXE", [](FakeDos& d, const std::vector<std::string>& args) {
        d.write_out(args.empty() ? "" : args[0] + "\r\n");
        return uint8_t(0);
    });
    dos.add_file("C:\\ANSWER.TXT", "y");
    shell.run_line("ECHO first>C:\\LOG.TXT");
    shell.run_line("SAY second >>LOG.TXT");
    // The space before ">" stays part of the text, hence "third " in the file below.
    shell.run_line("ECHO third > LOG2.TXT");
    EXPECT_EQ(dos.file("C:\\LOG.TXT"), "first\r\nsecond\r\n");
    EXPECT_EQ(dos.file("C:\\LOG2.TXT"), "third \r\n");
    EXPECT_EQ(dos.screen, "");
    // The question takes its answer from the redirected input.
    dos.add_file("C:\\JUNK\\X.TMP", "1");
    // DEL of a directory asks first, and the "y" comes from the file. It is shown on the screen
    // like a typed key, since only the input is redirected.
    shell.run_line("DEL JUNK <ANSWER.TXT");
    EXPECT_FALSE(dos.has_file("C:\\JUNK\\X.TMP"));
    EXPECT_EQ(dos.screen, "Are you sure (Y/N)? y\r\n");
    dos.screen.clear();
    // The input is opened before the command is looked up, so the missing file is reported and not
    // an unknown command.
    shell.run_line("SORT <NONE.TXT");
    EXPECT_EQ(dos.screen, "File not found\r\n");
}

TEST_F(ShellTest, PauseWaitsForAKeyAndCtrlCInAProgramOffersToStop) {
    // The space answers PAUSE. The question then passes over "x" and takes "y".
    dos.typed_keys = {' ', 'x', 'y'};
    dos.add_program("C:\\TOOLS\\BRK.EXE", [](FakeDos& d, const std::vector<std::string>&) {
        // The termination type that the shell takes as ended by Ctrl-C.
        d.term_type = 1;
        return uint8_t(0);
    });
    std::string screen = run_batch("PAUSE\r\nBRK\r\nECHO not reached\r\n");
    EXPECT_EQ(screen, "Press any key to continue . . .\r\nTerminate batch job (Y/N)? y\r\n");
    EXPECT_FALSE(shell.in_batch());
}

TEST_F(ShellTest, ABatchFileThatVanishesEndsWithAMessage) {
    dos.add_program("C:\\TOOLS\\RM.EXE", [](FakeDos& d, const std::vector<std::string>&) {
        d.files.erase("C:\\T.BAT");
        return uint8_t(0);
    });
    // RM itself is run from the file; only the read for the next line fails.
    EXPECT_EQ(run_batch("RM\r\nECHO gone\r\n"), "Batch file missing\r\n");
}

TEST_F(ShellTest, ABatchFileIsReadAgainForEveryLine) {
    dos.add_program("C:\\TOOLS\\GROW.EXE", [](FakeDos& d, const std::vector<std::string>&) {
        d.files["C:\\T.BAT"] += "ECHO added\r\n";
        return uint8_t(0);
    });
    // After GROW the saved position is the old end of the file, and the next read finds the added
    // line there.
    EXPECT_EQ(run_batch("GROW\r\n"), "added\r\n");
}

TEST_F(ShellTest, LinesAreCutTo127CharactersAndBatchLinesAgainAfterExpansion) {
    dos.env_set("V", std::string(100, 'v'));
    std::string nested;  // once a stack overflow: every IF ran the rest of the line again
    // Each piece has 8 characters, so the cut at 127 leaves 15 whole ones and "IF a==a" without a
    // command, which is the syntax error expected below.
    for (int i = 0; i < 40000; ++i) nested += "IF a==a ";
    std::string screen = run_batch("ECHO " + std::string(200, 'x') + "\r\n" + "ECHO %V%%V%\r\n" + nested +
                                   "ECHO deep\r\nECHO next\r\n");
    // "ECHO " takes 5 of the 127 characters, leaving 122. The second line is short as written but
    // expands to 205 characters and is cut again.
    EXPECT_EQ(screen,
              std::string(122, 'x') + "\r\n" + std::string(122, 'v') + "\r\nSyntax error\r\nnext\r\n");
    dos.screen.clear();
    shell.run_line(nested + "ECHO typed");
    EXPECT_EQ(dos.screen, "Syntax error\r\n");
}

TEST_F(ShellTest, InteractivePromptReadsLinesUntilExit) {
    // The empty line only repeats the prompt, and the failed change to X: leaves the drive at B:.
    // EXIT stops the loop before the last line is read, so one line remains.
    dos.typed_lines = {"ver", "", "b:", "x:", "exit", "echo not run"};
    shell.interactive(false);
    EXPECT_EQ(dos.screen,
              "C:\\>ver\r\n\r\npcsim DOS Version 5.00\r\n\r\n"
              "C:\\>\r\n"
              "C:\\>b:\r\n\r\n"
              "B:\\>x:\r\n" +
                  std::string(msg::kInvalidDrive) +
                  "\r\n\r\n"
                  "B:\\>exit\r\n");
    EXPECT_EQ(dos.typed_lines.size(), 1u);

    // The permanent processor ignores EXIT and ends only with its input.
    dos.screen.clear();
    dos.typed_lines = {"exit", "echo still here"};
    shell.interactive(true);
    // The last prompt stands alone: it was shown before read_line found no more input. B: is still
    // current from the first session.
    EXPECT_EQ(dos.screen, "B:\\>exit\r\n\r\nB:\\>echo still here\r\nstill here\r\n\r\nB:\\>");
}

}  // namespace
}  // namespace pcsim::command
