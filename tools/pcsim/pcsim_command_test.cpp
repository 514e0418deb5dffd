// The pcsim command driven as a user drives it: the built binary, argv vectors, a scratch machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/machine/profile.hpp"
#include "tools/pcsim/spawn_for_test.hpp"

namespace pcsim::tool {
namespace {

namespace fs = std::filesystem;
using testing::read_host_file;
using testing::ScratchDir;
using testing::spawn_and_wait;
using testing::SpawnResult;
using testing::write_host_file;

// The default environment sets PCSIM_MACHINE to empty text, which counts as unset. A machine named
// in the tester's own environment therefore cannot leak into a test.
SpawnResult pcsim(std::vector<std::string> args, const std::vector<std::string>& env = {"PCSIM_MACHINE="}) {
    args.insert(args.begin(), PCSIM_BINARY);
    return spawn_and_wait(args, env);
}

std::string virtual_profile() {
    std::string p(Profile::default_text());
    // 13 is the length of the replaced text, quotes included. If the default profile no longer
    // contains it, find returns npos and replace throws, so the tests fail instead of running in
    // real time unnoticed.
    p.replace(p.find("mode = \"real\""), 13, "mode = \"virtual\"");
    return p;
}

// Fixture that makes a new machine in a scratch directory for each test, with its clock in virtual
// mode. Each command is a separate process, so whatever one command changes must have been stored
// in the machine directory for the next one to see it.
class PcsimCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        write_host_file(scratch / "virtual.toml", virtual_profile());
        SpawnResult r = pcsim({"new", "--profile", scratch / "virtual.toml", machine});
        // A fatal failure in SetUp keeps the test body from running on a machine that was not
        // made.
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    SpawnResult on_machine(std::vector<std::string> args) {
        // Placed before the verb, where dispatch reads it as a global option.
        args.insert(args.begin(), {"--machine", machine});
        return pcsim(args);
    }
    ScratchDir scratch;
    // Must stay declared after scratch, because its initializer uses it and members are
    // initialized in the order of declaration.
    std::string machine = scratch / "m";
};

TEST_F(PcsimCommand, NewMachineHasItsDrives) {
    EXPECT_TRUE(fs::exists(machine + "/machine.toml"));
    EXPECT_TRUE(fs::is_directory(machine + "/diskettes/setup"));
    EXPECT_TRUE(fs::is_directory(machine + "/diskettes/test"));
    // Every diskette of the build, a drive or not, with its directories, data files and label.
    EXPECT_TRUE(fs::exists(machine + "/diskettes/option2/KES3001A.OVL"));
    EXPECT_TRUE(fs::exists(machine + "/diskettes/setup/AUTOEXEC.BAT"));
    // The label of a diskette kept as a host directory lives in a hidden file beside its other
    // files.
    EXPECT_EQ(read_host_file(machine + "/diskettes/setup/.volume-label"), "SETUPDISK");
    EXPECT_EQ(read_host_file(machine + "/diskettes/test/.volume-label"), "EXAM");
    // The program store that the diskettes' stubs name, and TLOCK.COM as such a stub.
    EXPECT_TRUE(fs::exists(machine + "/programs/tlock"));
    // A stub is the text PCSIMPRG, the name of the entry in the program store and a newline; a
    // match of the whole file shows that nothing else is in it.
    EXPECT_EQ(read_host_file(machine + "/diskettes/setup/TLOCK.COM"), "PCSIMPRGtlock\n");
    SpawnResult dir = pcsim({"disk", "dir", machine + "/hd0.img"});
    ASSERT_EQ(dir.exit_code, 0) << dir.err;
    EXPECT_NE(dir.out.find(" Volume in " + machine + "/hd0.img is HARDDISK"), std::string::npos) << dir.out;
    EXPECT_NE(dir.out.find("AUTOEXEC BAT"), std::string::npos) << dir.out;

    // A second 'new' on the same directory must refuse, since it would otherwise replace a machine
    // in use.
    SpawnResult again = pcsim({"new", machine});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("already holds a machine"), std::string::npos) << again.err;
}

TEST_F(PcsimCommand, AProgramStartedFromTheHostFindsACommandProcessorItCanRun) {
    // The boot drive is the hard disk, which holds none: COMSPEC names the set-up diskette's.
    SpawnResult r = spawn_and_wait({machine + "/diskettes/test/COMMAND.COM", "/C", "SET", ">B:\\ENV.TXT"},
                                   {"PCSIM_MACHINE=" + machine});
    // The program file is started directly, without pcsim, so the environment variable is the way
    // to name the machine. The redirection is an ordinary argument, which the command processor
    // itself has to carry out.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Drive B: is the host directory diskettes/test, so the test can read the redirected output
    // there.
    std::string env = read_host_file(machine + "/diskettes/test/ENV.TXT");
    EXPECT_NE(env.find("COMSPEC=A:\\COMMAND.COM\r\n"), std::string::npos) << env;
    EXPECT_NE(env.find("PATH=A:\\;B:\\\r\n"), std::string::npos) << env;
}

TEST_F(PcsimCommand, ScreenOfANewMachineIsBlankText) {
    SpawnResult text = on_machine({"screen"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    // One newline for each of the 25 rows and no blanks: the text form drops trailing spaces.
    EXPECT_EQ(text.out, std::string(25, '\n'));
    SpawnResult cells = on_machine({"screen", "--cells"});
    ASSERT_EQ(cells.exit_code, 0) << cells.err;
    EXPECT_EQ(cells.out.rfind("80x25 cursor 0,0 on", 0), 0u) << cells.out;
}

TEST_F(PcsimCommand, ScreenPictureIsAPngOfTheTextScreen) {
    SpawnResult r = on_machine({"screen", "--png", scratch / "s.png"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    std::string png = read_host_file(scratch / "s.png");
    // The header fields read below end at byte 23: 8 bytes of signature, 8 of chunk length and
    // type, then width and height of 4 bytes each.
    ASSERT_GT(png.size(), 24u);
    // The first byte of a PNG signature is not a letter, so the name starts at offset 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // IHDR: 720x400 for 80x25 with the 16-line font.
    auto be32 = [&](size_t at) {
        // Each char goes through uint8_t because char may be signed. 720 is 00 00 02 D0, and a
        // sign-extended D0 would set the upper bits; as it is, 2 * 256 + 208 gives 720.
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    // 80 columns of 9 dots make 720, and 25 rows of 16 lines make 400.
    EXPECT_EQ(be32(16), 720u);
    EXPECT_EQ(be32(20), 400u);
}

TEST_F(PcsimCommand, CmosSetAndGetRoundTripInEveryNumberForm) {
    struct Case {
        const char* reg;
        const char* value;
        const char* get_as;
        const char* want;
    };
    // Each register is written in one notation and read back in another: 41h is 65, and 165 is
    // A5h. The registers are neighbours, so the dump below shows the three values side by side.
    const Case cases[] = {
        {"0x40", "0x5A", "40h", "0x5A"},
        {"41h", "165", "65", "0xA5"},
        {"66", "0FFh", "0x42", "0xFF"},
    };
    for (const Case& c : cases) {
        SpawnResult set = on_machine({"cmos", "set", c.reg, c.value});
        ASSERT_EQ(set.exit_code, 0) << set.err;
        SpawnResult get = on_machine({"cmos", "get", c.get_as});
        ASSERT_EQ(get.exit_code, 0) << get.err;
        EXPECT_EQ(get.out, std::string(c.want) + "\n") << c.reg;
    }
    SpawnResult dump = on_machine({"cmos", "dump"});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // 8 lines of 16 cover the registers 00h to 7Fh.
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 8);
    // The newline in the pattern ties "40:" to the start of a line, so that it cannot match in the
    // middle of a row.
    EXPECT_NE(dump.out.find("\n40: 5A A5 FF"), std::string::npos) << dump.out;
}

TEST_F(PcsimCommand, EisaShowsEachFunctionBlockOfEachFilledSlot) {
    SpawnResult r = on_machine({"eisa"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // One line for the last clear, then two blocks of 21 lines: a heading and 20 rows of 16 bytes,
    // which makes 320 bytes for a function block.
    ASSERT_EQ(lines.size(), 1u + 2 * 21) << r.out;
    EXPECT_EQ(lines[0], "last clear 0000h");
    EXPECT_EQ(lines[1], "slot 00h function 0");
    EXPECT_EQ(lines[2], "2C B3 01 09 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(lines[22], "slot 12h function 0");
    EXPECT_EQ(lines[25], "00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00")
        << "the function information byte";
    EXPECT_EQ(lines[34], "00 00 0F 00 00 00 00 00 00 00 00 00 00 00 00 00") << "the IRQ entry at B2h";

    EXPECT_EQ(on_machine({"eisa", "x"}).exit_code, 2);
    write_host_file(scratch / "plain.toml",
                    std::string(Profile::default_text())
                        .replace(Profile::default_text().find("eisa = true"), 11, "eisa = false"));
    ASSERT_EQ(pcsim({"new", "--profile", scratch / "plain.toml", scratch / "p"}).exit_code, 0);
    // Here --machine follows the verb, so it is the verb that parses it and not dispatch.
    SpawnResult plain = pcsim({"eisa", "--machine", scratch / "p"});
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_NE(plain.err.find("no EISA configuration memory"), std::string::npos) << plain.err;
}

TEST_F(PcsimCommand, BoardShowsTheRegistersAndTheEeprom) {
    SpawnResult r = on_machine({"board"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Each of these lines is 8 characters with its newline, so 16 characters are exactly the first
    // two registers.
    EXPECT_EQ(r.out.substr(0, 16), "C00h 01\nC01h 02\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7 + 256);
    EXPECT_EQ(on_machine({"board", "x"}).exit_code, 2);
}

// A host-side CMOS write has to go through the same index and data ports that a program uses,
// without disturbing what the program had selected. The test finds the data write in the trace and
// checks the accesses around it.
TEST_F(PcsimCommand, CmosWriteKeepsTheNmiMaskAndTheIndexAndIsTraced) {
    ASSERT_EQ(on_machine({"cmos", "set", "0x50", "0x11"}).exit_code, 0);
    SpawnResult trace = on_machine({"trace"});
    ASSERT_EQ(trace.exit_code, 0) << trace.err;
    std::vector<std::string> lines;
    std::istringstream in(trace.out);
    // Drops the first field of each trace line so that the rest can be compared as fixed text. A
    // line without a space is kept whole, since npos + 1 is 0.
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(' ') + 1));
    // in 70h (what a program left selected), the index, the data, the old index again.
    auto data = std::find(lines.begin(), lines.end(), "out 0071 11");
    ASSERT_NE(data, lines.end()) << trace.out;
    // Guards the two steps back from the data write taken below.
    ASSERT_GE(data - lines.begin(), 2);
    ASSERT_NE(data + 1, lines.end());
    const std::string& read_back = *(data - 2);
    ASSERT_EQ(read_back.substr(0, 8), "in 0070 ") << trace.out;
    std::string before = read_back.substr(8);
    // Bit 7 of the index port is the NMI mask and must be carried over from the value read:
    // register 50h is selected as D0h when the bit was set and as 50h when it was clear.
    EXPECT_EQ(*(data - 1), (std::stoi(before, nullptr, 16) & 0x80 ? "out 0070 D0" : "out 0070 50"));
    // The old index is put back exactly as it was read, mask bit included.
    EXPECT_EQ(*(data + 1), "out 0070 " + before);
}

TEST_F(PcsimCommand, UsageErrorsExitTwoWithTheUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The cases cover the global options, the choice of the verb and the verbs' own parsing. 0x80
    // and 256 are the first values past the valid ranges of a register and of a byte.
    const Case cases[] = {
        {{"frobnicate"}, "unknown verb 'frobnicate'"},
        {{}, "missing verb"},
        {{"--bogus", "trace"}, "unknown option '--bogus'"},
        {{"trace", "--bogus"}, "unknown option '--bogus'"},
        {{"screen", "--png"}, "needs a value"},
        {{"screen", "now"}, "unexpected operand 'now'"},
        {{"cmos", "get"}, "wrong number of operands"},
        {{"cmos", "get", "0x80"}, "bad register '0x80'"},
        {{"cmos", "set", "1", "256"}, "bad value '256'"},
        {{"cmos", "peek", "1"}, "unknown action 'peek'"},
        {{"trace", "--last"}, "needs a value"},
        {{"disk", "new", "x.img"}, "either --size or --hd"},
        {{"disk", "new", "--size", "1M", "x.img"}, "bad diskette size"},
    };
    for (const Case& c : cases) {
        // With the empty case this leaves a command line of --machine alone, which must end in
        // "missing verb".
        std::vector<std::string> args = {"--machine", machine};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SpawnResult r = pcsim(args);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Usage: pcsim"), std::string::npos) << r.err;
        // Errors go to standard error, so a script that captures the output does not mistake a
        // message for data.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(PcsimCommand, HelpGoesToStandardOutput) {
    for (const char* verb : {"new", "run", "boot", "screen", "cmos", "trace", "disk", "eisa", "kbc"}) {
        SpawnResult r = pcsim({verb, "--help"});
        EXPECT_EQ(r.exit_code, 0) << verb;
        EXPECT_EQ(r.out.rfind(std::string("Usage: pcsim ") + verb, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << verb;
    }
    // Asking an action for help gives the help of its whole verb.
    SpawnResult sub = pcsim({"disk", "new", "--help"});
    EXPECT_EQ(sub.exit_code, 0);
    EXPECT_EQ(sub.out.rfind("Usage: pcsim disk", 0), 0u) << sub.out;
    SpawnResult top = pcsim({"--help"});
    EXPECT_EQ(top.exit_code, 0);
    // Two spaces and the name is how print_help starts a row of its verb table, so this finds the
    // row and not a mention in the text.
    EXPECT_NE(top.out.find("  cmos"), std::string::npos) << top.out;
}

TEST_F(PcsimCommand, DiskMediaActionsChangeWhatTheNextRunFindsInTheDrive) {
    fs::create_directory(scratch / "other");
    write_host_file(scratch / "other/HELLO.TXT", "from the other diskette\r\n");
    const std::string screen = scratch / "screen.txt";
    // Runs a DOS command through COMMAND.COM on A:, checks the exit code and returns the final
    // screen. The keys answer any prompt on the way.
    auto shown_by = [&](const std::string& keys, std::vector<std::string> command, int code = 0) {
        std::vector<std::string> args = {"run",  "--keys",          keys, "--screen-text",
                                         screen, "A:\\COMMAND.COM", "/C"};
        args.insert(args.end(), command.begin(), command.end());
        SpawnResult r = on_machine(args);
        EXPECT_EQ(r.exit_code, code) << r.err;
        return read_host_file(screen);
    };
    // The drive letter is given in lower case here and in upper case below; both must name the
    // same drive.
    ASSERT_EQ(on_machine({"disk", "insert", "b:", scratch / "other"}).exit_code, 0);
    EXPECT_NE(shown_by("", {"TYPE", "B:\\HELLO.TXT"}).find("from the other diskette"), std::string::npos);

    ASSERT_EQ(on_machine({"disk", "protect", "B:", "on"}).exit_code, 0);
    // The key f answers the critical-error prompt with Fail. The command processor then carries on
    // and ends normally, so the expected exit code stays 0.
    EXPECT_NE(shown_by("\"f\"", {"ECHO", "x", ">B:\\NEW.TXT"}).find("Write protect writing drive B"),
              std::string::npos);
    // The inserted medium is a host directory, so a write that got past the tab would be visible
    // as a file in it.
    EXPECT_FALSE(fs::exists(scratch / "other/NEW.TXT"));
    ASSERT_EQ(on_machine({"disk", "protect", "B:", "off"}).exit_code, 0);
    // The returned screen is not needed: the lambda checks the exit code and the next line looks
    // for the file.
    shown_by("", {"ECHO", "x", ">B:\\NEW.TXT"});
    EXPECT_TRUE(fs::exists(scratch / "other/NEW.TXT"));

    ASSERT_EQ(on_machine({"disk", "eject", "B:"}).exit_code, 0);
    // Abort ends the program with DOS's critical-error termination.
    EXPECT_NE(shown_by("\"a\"", {"TYPE", "B:\\HELLO.TXT"}, 255).find("Not ready reading drive B"),
              std::string::npos);

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Operands that are malformed exit with 2. Operands that are well formed but cannot be carried
    // out on this machine, such as an absent drive or a fixed disk, exit with 1.
    const Case mistakes[] = {
        {{"disk", "insert", "Q:", scratch / "other"}, 1, "the machine has no drive Q:"},
        {{"disk", "insert", "B:", scratch / "none"}, 1, "no such directory"},
        {{"disk", "insert", "B:"}, 2, "wrong number of operands for 'insert'"},
        {{"disk", "eject", "1:"}, 2, "bad drive '1:'"},
        {{"disk", "protect", "B:", "maybe"}, 2, "bad write-protect setting 'maybe'"},
        {{"disk", "insert", "C:", scratch / "other"}, 1, "C: is a fixed disk: its medium stays"},
        {{"disk", "eject", "C:"}, 1, "C: is a fixed disk: its medium stays"},
    };
    for (const Case& c : mistakes) {
        SpawnResult r = on_machine(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(PcsimCommand, TapeActionsChangeTheMachinesCartridge) {
    const std::string image = machine + "/st0.tap";
    // Reads the image file directly and not through the machine, so it shows that an action was
    // stored in the cartridge's image.
    auto shown = [&] { return pcsim({"tape", "show", image}).out; };
    EXPECT_NE(shown().find("medium type 06h\nprotected no\npresent yes"), std::string::npos) << shown();
    ASSERT_EQ(on_machine({"tape", "protect", "stape1:", "on"}).exit_code, 0);
    EXPECT_NE(shown().find("protected yes"), std::string::npos);
    ASSERT_EQ(on_machine({"tape", "eject", "STAPE1:"}).exit_code, 0);
    // Ejecting leaves the image file in place and records the cartridge as absent, which is why
    // the insert below needs no path.
    EXPECT_NE(shown().find("present no"), std::string::npos);
    ASSERT_EQ(on_machine({"tape", "insert", "STAPE1:"}).exit_code, 0);
    ASSERT_EQ(on_machine({"tape", "erase", "STAPE1:"}).exit_code, 0);
    // The pattern spans several lines of output, so it checks their order as well as their values.
    // The cartridge is still present after the erase but holds no records.
    EXPECT_NE(shown().find("present yes\ndensity 00h\nblock length 512\nrecords 0"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // STAPE2: is a valid device name that this machine lacks, hence 1; B: is no tape device at
    // all, hence 2.
    const Case mistakes[] = {
        {{"tape", "eject", "STAPE2:"}, 1, "the machine has no tape STAPE2:"},
        {{"tape", "eject", "B:"}, 2, "bad tape device 'B:'"},
        {{"tape", "protect", "STAPE1:", "maybe"}, 2, "protect takes on or off"},
        {{"tape", "new", "--scsi", "--medium", "05", scratch / "x.tap"}, 2, "--medium is 04, 06 or 08"},
        {{"tape", "show", scratch / "none.tap"}, 1, "none.tap"},
    };
    for (const Case& c : mistakes) {
        SpawnResult r = on_machine(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(PcsimCommand, FloppyTapeCartridges) {
    const std::string image = machine + "/ft0.tap";
    auto shown = [&](const std::string& path) { return pcsim({"tape", "show", path}).out; };
    EXPECT_NE(shown(image).find("floppy-tape cartridge DC2000\nprofile code 2\n"), std::string::npos)
        << shown(image);
    // A new machine's cartridge is already formatted, which gives the erase below something to
    // remove.
    EXPECT_NE(shown(image).find("formatted segments 1190\nheader byte 56 0"), std::string::npos)
        << shown(image);
    ASSERT_EQ(on_machine({"tape", "eject", "ftape:"}).exit_code, 0);
    EXPECT_NE(shown(image).find("present no"), std::string::npos);
    ASSERT_EQ(on_machine({"tape", "insert", "FTAPE:"}).exit_code, 0);
    ASSERT_EQ(on_machine({"tape", "protect", "FTAPE:", "on"}).exit_code, 0);
    EXPECT_NE(shown(image).find("protected yes"), std::string::npos);
    // The protect setting from above is still in force, and the erase is expected to succeed all
    // the same: it acts on the image from the host. It takes away the servo tracks along with the
    // format.
    ASSERT_EQ(on_machine({"tape", "erase", "FTAPE:"}).exit_code, 0);
    EXPECT_NE(shown(image).find("servo tracks 0\nformatted segments 0"), std::string::npos) << shown(image);

    const std::string made = scratch / "dc1000.tap";
    // --servo gives the state between blank and formatted: servo tracks on each of the 8 tracks
    // and no formatted segment. The kind is accepted in lower case.
    ASSERT_EQ(pcsim({"tape", "new", "--kind", "dc1000", "--servo", made}).exit_code, 0);
    EXPECT_NE(shown(made).find("DC1000\nprofile code 0\ntracks 8, segments 158, sectors 8"),
              std::string::npos)
        << shown(made);
    EXPECT_NE(shown(made).find("servo tracks 8\nformatted segments 0"), std::string::npos) << shown(made);
    const std::string backup = scratch / "backup.tap";
    ASSERT_EQ(pcsim({"tape", "new", "--formatted", "--byte56", "0x80", "--read-only", backup}).exit_code, 0);
    EXPECT_NE(shown(backup).find("read-only yes"), std::string::npos);
    // The byte is given in hexadecimal and shown in decimal: 0x80 is 128.
    EXPECT_NE(shown(backup).find("header byte 56 128"), std::string::npos);
    // The 'disk fault' action also takes tape images, and it works on a cartridge marked
    // read-only, because it changes the medium's record and not its data.
    ASSERT_EQ(pcsim({"disk", "fault", backup, "track 3 segment 7 sector 2 idcrc"}).exit_code, 0);
    EXPECT_NE(shown(backup).find("bad track 3 segment 7 sector 2 idcrc"), std::string::npos);
    ASSERT_EQ(pcsim({"disk", "fault", backup, "--clear"}).exit_code, 0);
    // This one expects npos: after --clear no bad spot may be left in the listing.
    EXPECT_EQ(shown(backup).find("bad track"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // 32 is one past the highest code. Segment 200 is refused because the DC1000 made above has
    // 158 segments to a track. An image that exists is not overwritten, and that counts as a
    // failure and not as a usage error.
    const Case mistakes[] = {
        {{"tape", "new", "--code", "32", scratch / "x.tap"}, 2, "--code is 0 to 31"},
        {{"tape", "new", "--kind", "DC600", scratch / "x.tap"}, 2, "--kind is DC1000 or DC2000"},
        {{"tape", "new", "--servo", "--formatted", scratch / "x.tap"}, 2, "exclude each other"},
        {{"tape", "new", "--formatted", made}, 1, "exists already"},
        {{"disk", "fault", made, "segment 200 sector 1 crc"}, 1, "lies outside the tape"},
        {{"disk", "fault", made, "segment 2 sector 1 smudge"}, 1, "unknown effect 'smudge'"},
    };
    for (const Case& c : mistakes) {
        SpawnResult r = pcsim(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[1] << " " << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(PcsimNew, BadProfileIsRefusedWithItsLineAndLeavesNothing) {
    ScratchDir scratch;
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"[machine]\neisa = \n", "bad.toml:2:"},               // does not parse
        {"[machine]\n[nonsense]\nx = 1\n", "bad.toml:2:"},     // an unknown section
        {"[video]\nadapter = \"hercules\"\n", "bad.toml:2:"},  // a device refuses it
    };
    for (const Case& c : cases) {
        write_host_file(scratch / "bad.toml", c.text);
        SpawnResult r = pcsim({"new", "--profile", scratch / "bad.toml", scratch / "m"});
        // A bad profile handed to 'new' is an input error and exits with 2, whereas a mistake in
        // the machine.toml of an existing machine makes boot exit with 1.
        EXPECT_EQ(r.exit_code, 2) << c.text;
        EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(scratch / "m")) << c.text;
    }
    // An existing empty directory is left empty.
    fs::create_directory(scratch / "e");
    // Uses the text that parses and is refused only by a device, so the refusal comes late enough
    // that files could already have been made.
    write_host_file(scratch / "bad.toml", cases[2].text);
    EXPECT_EQ(pcsim({"new", "--profile", scratch / "bad.toml", scratch / "e"}).exit_code, 2);
    EXPECT_TRUE(fs::is_empty(scratch / "e"));
}

TEST(PcsimNew, InspectingANamedMachineNeverMakesOne) {
    ScratchDir scratch;
    SpawnResult r = pcsim({"--machine", scratch / "typo", "trace"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("no machine in " + (scratch / "typo")), std::string::npos) << r.err;
    // The refusal itself must not leave a profile behind, or the next command would accept the
    // mistyped name.
    EXPECT_FALSE(fs::exists(scratch / "typo/machine.toml"));
}

// A machine made with the default profile (real time) and run in virtual time: its clock chip
// updates from the first second, so the system-board module passes its default subtests.
TEST(PcsimNew, ADefaultMachineRunInVirtualTimeKeepsItsClockRunning) {
    ScratchDir scratch;
    const std::string m = scratch / "m";
    ASSERT_EQ(pcsim({"new", m}).exit_code, 0);
    // --clock overrides the profile's real-time mode for this run, so the machine differs from one
    // that was made with a virtual clock.
    SpawnResult r = pcsim({"--machine", m, "run", "--clock", "virtual", "B:\\MAN_TST.EXE", "/N"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST(PcsimDisk, FilesGoInAndComeOutOfAnImage) {
    ScratchDir scratch;
    const std::string img = scratch / "util.img";
    ASSERT_EQ(pcsim({"disk", "new", "--size", "1440K", "--label", "UTIL", img}).exit_code, 0);
    // 1440 * 1024 bytes; the image is a plain copy of the sectors with no header of its own.
    EXPECT_EQ(fs::file_size(img), 1474560u);
    write_host_file(scratch / "README.TXT", "hello\r\n");
    // 3000 bytes fill five sectors of 512 and part of a sixth, so the copy has to go on past one
    // sector and cut the last one at the file's true length.
    write_host_file(scratch / "cfg.dat", std::string(3000, 'x'));
    SpawnResult in = pcsim({"disk", "copy-in", img, scratch / "README.TXT", scratch / "cfg.dat", "A:\\"});
    ASSERT_EQ(in.exit_code, 0) << in.err;

    SpawnResult dir = pcsim({"disk", "dir", img});
    ASSERT_EQ(dir.exit_code, 0) << dir.err;
    EXPECT_NE(dir.out.find("is UTIL"), std::string::npos) << dir.out;
    // The listing pads the name to 8 characters and right-aligns the size, so the spaces in these
    // patterns are part of the check.
    EXPECT_NE(dir.out.find("README   TXT         7"), std::string::npos) << dir.out;
    EXPECT_NE(dir.out.find("CFG      DAT      3000"), std::string::npos) << dir.out;
    // 7 + 3000 bytes; the volume label must not be counted as a file.
    EXPECT_NE(dir.out.find("2 file(s), 3007 bytes"), std::string::npos) << dir.out;
    SpawnResult only = pcsim({"disk", "dir", img, "\\*.TXT"});
    EXPECT_NE(only.out.find("1 file(s), 7 bytes"), std::string::npos) << only.out;

    fs::create_directory(scratch / "out");
    // One name has a backslash and one is in lower case without it. Both are found in the root
    // directory, and the host files get the upper-case DOS names.
    SpawnResult out = pcsim({"disk", "copy-out", img, "\\CFG.DAT", "readme.txt", scratch / "out"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    EXPECT_EQ(read_host_file(scratch / "out/CFG.DAT"), std::string(3000, 'x'));
    EXPECT_EQ(read_host_file(scratch / "out/README.TXT"), "hello\r\n");

    SpawnResult missing = pcsim({"disk", "copy-out", img, "\\NONE.TXT", scratch / "out"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("file not found"), std::string::npos) << missing.err;
    // The name has 8 letters and would fit; the extension of 4 is what breaks the 8.3 form.
    write_host_file(scratch / "longname.text", "x");
    SpawnResult bad = pcsim({"disk", "copy-in", img, scratch / "longname.text", "\\"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find("not an 8.3 file name"), std::string::npos) << bad.err;

    ASSERT_EQ(pcsim({"disk", "new", "--hd", "8M", scratch / "hd.img"}).exit_code, 0);
    SpawnResult hd = pcsim({"disk", "dir", scratch / "hd.img"});
    // Made without --label, so the listing must say so and not show an empty name.
    EXPECT_NE(hd.out.find("has no label"), std::string::npos) << hd.out;
}

TEST(PcsimDisk, ANewEsdiDiskLeavesTheFactoryWithItsDefectsFlaggedAndShowSaysSo) {
    ScratchDir scratch;
    std::string p = virtual_profile();
    // Cuts out the default disks, from the first [[disk]] to the comment that opens the drives,
    // and puts an ESDI controller with its disk and a SCSI disk in their place.
    size_t from = p.find("[[disk]]"), to = p.find("# Drives:");
    p.replace(from, to - from,
              "[[slot]]\nnumber = 3\nboard = \"esdi\"\nid = \"WDC0002\"\n\n"
              "[[disk]]\nname = \"e0\"\nimage = \"e0.img\"\nkind = \"tf_esdi\"\nunit = 0\n"
              "cylinders = 3\nheads = 2\nsectors = 17\ncmos_type = 1\n"
              "fdpt = { cylinders = 3, heads = 2, sectors = 17 }\nmfr_list = [[1, 1, 1200], [2, 0, 100]]\n\n"
              "[[disk]]\nname = \"s0\"\nimage = \"s0.img\"\nkind = \"scsi\"\nslot = 1\ntarget = 0\n"
              "last_lba = 2015\n\n");
    // hd0 was among the disks just removed, so the drive that referred to it gets an image file of
    // its own. The counts 12 and 19 are the lengths of the texts replaced.
    p.replace(p.find("disk = \"hd0\""), 12, "image = \"c.img\"");
    p.replace(p.find("at_emulation = true"), 19, "at_emulation = false");
    write_host_file(scratch / "esdi.toml", p);
    SpawnResult made = pcsim({"new", "--profile", scratch / "esdi.toml", scratch / "m"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The image holds the 17 data sectors of each track, 3 * 2 * 17 = 102 sectors in all. The 18th
    // slot that 'show' reports adds nothing to the file.
    EXPECT_EQ(fs::file_size(scratch / "m/e0.img"), 3u * 2 * 17 * 512);

    SpawnResult show = pcsim({"disk", "show", scratch / "m/e0.img"});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find("ESDI task-file disk"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("native geometry: 3 cylinders, 2 heads, 17 sectors, 18 slots"), std::string::npos)
        << show.out;
    // The two mfr_list entries start with 1, 1 and 2, 0, and the listing must have a line for each
    // of these tracks.
    EXPECT_NE(show.out.find("track 1 1: 3: 80h 1 1 3 2\n  track 2 0: 1: 80h 2 0 1 2\n"), std::string::npos)
        << show.out;

    SpawnResult plain = pcsim({"disk", "show", scratch / "m/s0.img"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_NE(plain.out.find("a plain image (no side record)"), std::string::npos) << plain.out;
    // 'disk show' must not create a side record just by looking at a plain image.
    EXPECT_FALSE(fs::exists(scratch / "m/s0.img.side"));

    // Eight bytes replace the whole record. Both 'show' and a run must refuse and name the side
    // file, since the image itself is intact.
    write_host_file(scratch / "m/e0.img.side", "PCSIMSIX");
    SpawnResult damaged = pcsim({"disk", "show", scratch / "m/e0.img"});
    EXPECT_EQ(damaged.exit_code, 1);
    EXPECT_NE(damaged.err.find(scratch / "m/e0.img.side"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("damaged side record"), std::string::npos) << damaged.err;
    SpawnResult run = pcsim({"--machine", scratch / "m", "run", "B:\\HDU_TST.EXE", "/c"});
    EXPECT_NE(run.exit_code, 0) << "a machine whose disk has a damaged side record does not run";
    EXPECT_NE(run.err.find(scratch / "m/e0.img.side"), std::string::npos) << run.err;
}

}  // namespace
TEST(PcsimDisk, DisketteSideRecordsOfUnformattedImagesAndMediumFaults) {
    ScratchDir scratch;
    const std::string img = scratch / "blank.img";
    ASSERT_EQ(pcsim({"disk", "new", "--size", "720K", "--unformatted", img}).exit_code, 0);
    // An unformatted image still has its full size of 720 * 1024 bytes; the missing format is not
    // visible in the file's length.
    EXPECT_EQ(fs::file_size(img), 737280u);
    SpawnResult show = pcsim({"disk", "show", img});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find("3.5-inch DD diskette, 720 KB"), std::string::npos) << show.out;
    // Track 79, head 1 is the last of the 80 tracks on two sides, so this checks that the
    // unformatted state reaches the end of the medium.
    EXPECT_NE(show.out.find("track 79 head 1: unformatted"), std::string::npos) << show.out;

    const std::string fat = scratch / "fat.img";
    ASSERT_EQ(pcsim({"disk", "new", "--size", "1440K", fat}).exit_code, 0);
    // The address is cylinder 3, head 1, sector 5. The third command leaves the sector out and is
    // refused.
    EXPECT_EQ(pcsim({"disk", "fault", fat, "chs 3 1 5 read unc times 2"}).exit_code, 0);
    EXPECT_EQ(pcsim({"disk", "fault", fat, "drive any noindex"}).exit_code, 2) << "not a medium fault";
    EXPECT_EQ(pcsim({"disk", "fault", fat, "chs 3 1 read unc"}).exit_code, 2);
    show = pcsim({"disk", "show", fat});
    // The first fault must still be listed unchanged after the two refused commands.
    EXPECT_NE(show.out.find("fault: chs 3 1 5 read unc times 2"), std::string::npos) << show.out;
    EXPECT_EQ(pcsim({"disk", "fault", fat, "--clear"}).exit_code, 0);
    // The fault was the one thing that set this image apart from a plain one, so clearing it
    // removes the side file altogether.
    EXPECT_FALSE(fs::exists(fat + ".side")) << "nothing departs from the plain image";
    // --unformatted goes with a diskette size; together with --hd it is a usage error.
    EXPECT_EQ(pcsim({"disk", "new", "--hd", "2M", "--unformatted", img}).exit_code, 2);
}

}  // namespace pcsim::tool
