// pcsim boot of the default machine: the User Diskette's AUTOEXEC.BAT starts the launcher, which
// runs the set-up menu and the commands it picks; every step lands in standins.log.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lnchr/launcher.hpp"
#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::lnchr {
namespace {

using tool::testing::read_host_file;
using tool::testing::ScratchMachine;
using tool::testing::SpawnResult;
using tool::testing::write_host_file;

class LauncherBoot : public ::testing::Test {
  protected:
    SpawnResult boot(const std::string& keys) {
        return m.pcsim({"boot", "--keys", keys, "--screen-text", m.file("screen.txt")});
    }
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::istringstream in(read_host_file(m.file("standins.log")));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // Replaces a file of the machine's User Diskette (never the build's, which it is linked to).
    void put_on_setup(const std::string& name, const std::string& bytes) {
        std::filesystem::remove(m.file("diskettes/setup/" + name));
        write_host_file(m.file("diskettes/setup/" + name), bytes);
    }
    ScratchMachine m;
};

TEST_F(LauncherBoot, ItemsRunThroughTheLauncherAndComeBackToTheirMenu) {
    // Welcome; Configure computer; basic method: SLOTSET; a key ends it; Configure Computer again on
    // the basic method; Return; Set features, keyboard speed; Esc leaves it;
    // Return; Exit.
    SpawnResult r =
        boot("Enter Enter Down Down Enter x Esc Down Enter Down Down Enter Esc Esc Down Down Down Enter");
    EXPECT_EQ(r.exit_code, 125) << r.err;  // the command prompt after AUTOEXEC.BAT
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "MAINMENU 129 flags=0014 depth=1 sel=0,2 cmd=\"SLOTSET /E /p\"",
                         "SLOTSET /E /p",
                         "RUN \"SLOTSET /E /p\" exit=0",
                         "MAINMENU 129 flags=0814 depth=1 sel=1,2 cmd=\"TYPERATE.EXE /p\"",
                         "RUN \"TYPERATE.EXE /p\" exit=0",
                         "MAINMENU 128 flags=0814 depth=0 sel=4 cmd=\"TYPERATE.EXE /p\"",
                     }));
    EXPECT_NE(read_host_file(m.file("screen.txt")).find(":\\>"), std::string::npos)
        << read_host_file(m.file("screen.txt"));
}

TEST_F(LauncherBoot, RunUnchangedLeavesWith130AndBadSwitchesShowTheUsage) {
    put_on_setup("AUTOEXEC.BAT",
                 "@ECHO OFF\r\nLNCHR /U\r\nECHO done %ERRORLEVEL%\r\nLNCHR /X\r\nLNCHR /P:C:NOSLASH\r\n");
    SpawnResult r = boot("Enter Down Down Down Down Enter");
    EXPECT_EQ(r.exit_code, 125) << r.err;
    EXPECT_EQ(log(), (std::vector<std::string>{"MAINMENU 130 flags=0015 depth=0 sel=4 cmd=\"\""}));
    const std::string screen = read_host_file(m.file("screen.txt"));
    size_t first = screen.find("Usage: LNCHR [/U] [/M] [/NM] [/L] [/B] [/P:path]");
    ASSERT_NE(first, std::string::npos) << screen;
    EXPECT_NE(screen.find("Usage: LNCHR", first + 1), std::string::npos) << "for /P without its backslash";
}

TEST_F(LauncherBoot, AProgramThatCannotRunIsReportedToTheShell) {
    put_on_setup("PANELOPT.EXE", "this is no program");
    put_on_setup("AUTOEXEC.BAT", "@ECHO OFF\r\nPATH A:\\\r\nLNCHR /U\r\n");
    SpawnResult r = boot("Enter Down Enter Down Down Down Enter Esc Esc Down Down Down Enter");
    EXPECT_EQ(r.exit_code, 125) << r.err;
    const std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "MAINMENU 129 flags=0015 depth=1 sel=1,3 cmd=\"PANELOPT\"");
    EXPECT_EQ(lines[1], "RUN \"PANELOPT\" error=8");
}

TEST(LauncherOptions, SwitchesAndPaths) {
    EXPECT_TRUE(parse_options({"/u", "/M", "/nm", "/L", "/b"}, "A:\\LNCHR.EXE"));
    EXPECT_EQ(parse_options({}, "B:\\LNCHR.EXE")->path, "B:\\");
    EXPECT_EQ(parse_options({"/p:a:\\cfg\\"}, "A:\\LNCHR.EXE")->path, "A:\\CFG\\");
    for (const char* bad : {"/X", "/P:", "/P:A:", "/P:A:\\CFG", "/P:1:\\", "U"})
        EXPECT_FALSE(parse_options({bad}, "A:\\LNCHR.EXE")) << bad;
    EXPECT_FALSE(parse_options({"/P:A:\\" + std::string(128, 'D') + "\\"}, "A:\\LNCHR.EXE")) << "over 131";
    EXPECT_EQ(split_command("  SLOTSET  /E /p "), (std::vector<std::string>{"SLOTSET", "/E", "/p"}));
}

}  // namespace
}  // namespace pcsim::lnchr
