// What pcsim refuses before anything runs: a damaged state file, a profile that is no regular file,
// too big, empty or wrong, a key script with a path the drive cannot take or a hostile word. Each is
// one message naming the file (and line where there is one), and the machine is left as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "platform/machine/shared_state.hpp"
#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::tool {
namespace {

namespace fs = std::filesystem;
using testing::read_host_file;
using testing::ScratchMachine;
using testing::SpawnResult;
using testing::write_host_file;

// Spoils the state file, the profile or the key script of a scratch machine, starts pcsim on it
// and checks the exit code and the message. SAYEXIT.EXE exits with the code it is given, so a 3
// from run() shows that the machine works; the tests that end with run() put the good file back
// first. Exit code 1 means that the machine's own files are bad, and 2 that something handed over
// on the command line is, such as a key script or the profile for `new`.
class PcsimRefusal : public ::testing::Test {
  protected:
    PcsimRefusal() { m.add_say_exit("SAYEXIT.EXE"); }
    SpawnResult run() { return m.pcsim({"run", "--keys", "", "B:\\SAYEXIT.EXE", "3"}); }
    ScratchMachine m;
};

// The command lines that the profile tests repeat for every case: one starts a program directly,
// the other boots the machine.
std::vector<std::vector<std::string>> run_and_boot() {
    return {{"run", "--keys", "", "B:\\SAYEXIT.EXE", "3"}, {"boot", "--keys", ""}};
}

// Overwrites bytes in place and never grows the string; the caller must keep at + size within it.
void put(std::string& bytes, size_t at, const void* value, size_t size) {
    std::memcpy(bytes.data() + at, value, size);
}

TEST_F(PcsimRefusal, ADamagedStateIsRefusedByEveryVerbAndLeftAsItWas) {
    // The run comes first so that the state read below is that of a machine in use. Those bytes
    // are the base of every damaged copy and are put back at the end.
    ASSERT_EQ(run().exit_code, 3);
    const std::string state_path = m.file("state");
    const std::string good = read_host_file(state_path);
    // CoreState follows the header directly in the file, so a field lies at this offset plus its
    // offsetof.
    const size_t core = sizeof(StateHeader);
    const uint8_t unknown_mode = 7;
    // 2^61 ns is about 73 years.
    const uint64_t far_time = uint64_t{1} << 61;  // every event would lie far behind it
    // The largest 64-bit value is refused as a time in itself, while 2^61 is refused for what it
    // does to the events; hence two messages for one field.
    const uint64_t beyond_time = ~uint64_t{0};
    const uint8_t no_slot = 40;
    const uint32_t no_magic = 0x12345678;
    struct Case {
        const char* what;
        size_t at;
        // Points to one of the locals above; `size` must be the width of the field it replaces,
        // such as 8 for now_ns.
        const void* value;
        size_t size;
        const char* message;
    };
    const Case cases[] = {
        {"clock mode", core + offsetof(CoreState, clock.mode), &unknown_mode, 1,
         "the clock's mode is unknown"},
        {"machine time", core + offsetof(CoreState, clock.now_ns), &far_time, 8,
         "outside the machine's time"},
        {"machine time", core + offsetof(CoreState, clock.now_ns), &beyond_time, 8, "time is out of range"},
        {"program slot", core + offsetof(CoreState, procs.current), &no_slot, 1, "slot is out of range"},
        {"drive records", core + offsetof(CoreState, media_area), &no_magic, 4,
         "drives' records are unknown"},
    };
    for (const Case& c : cases) {
        // Starting from the good bytes each time keeps one case's damage out of the next.
        std::string bad = good;
        put(bad, c.at, c.value, c.size);
        for (const std::vector<std::string>& verb :
             std::vector<std::vector<std::string>>{{"run", "--keys", "", "B:\\SAYEXIT.EXE", "3"},
                                                   {"cmos", "dump"},
                                                   {"trace"},
                                                   {"boot", "--keys", ""}}) {
            // Written again for each verb, so every verb meets the same damage whatever the one
            // before it did to the file.
            write_host_file(state_path, bad);
            SpawnResult r = m.pcsim(verb);
            EXPECT_EQ(r.exit_code, 1) << c.what << ' ' << verb[0] << ' ' << r.err;
            EXPECT_NE(r.err.find(state_path + ": the machine's state is damaged ("), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("'pcsim new'"), std::string::npos) << r.err;
            // Compared inside EXPECT_TRUE so that a failure does not print two whole binary
            // states.
            EXPECT_TRUE(read_host_file(state_path) == bad)
                << c.what << ' ' << verb[0] << ": the state changed";
        }
    }
    write_host_file(state_path, good);
    EXPECT_EQ(run().exit_code, 3);
}

TEST_F(PcsimRefusal, AProfileThatIsNoRegularFileOfAtMostAMegabyteIsRefused) {
    const std::string profile = m.file("machine.toml");
    const std::string good = read_host_file(profile);
    // The profile is moved away, not just rewritten, because the cases put a directory, a FIFO or
    // a link under its name.
    fs::rename(profile, m.file("good.toml"));
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message;
    };
    // The kind of file has to be checked before reading: opening a FIFO can block until a writer
    // comes, and /dev/zero has no end. The case that is too big is the good profile followed by
    // 1048576 '#' characters, a comment, so only its size is wrong.
    const Case cases[] = {
        {"a directory", [&] { fs::create_directory(profile); }, "is not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(profile.c_str(), 0644), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", profile); }, "is not a regular file"},
        {"too big", [&] { write_host_file(profile, good + std::string(1024 * 1024, '#')); },
         "is larger than 1 MB"},
        {"empty", [&] { write_host_file(profile, ""); }, "is empty"},
        {"only comments", [&] { write_host_file(profile, "# nothing\n\n   # more\n"); }, "is empty"},
    };
    for (const Case& c : cases) {
        c.make();
        for (const std::vector<std::string>& verb : run_and_boot()) {
            SpawnResult r = m.pcsim(verb);
            EXPECT_EQ(r.exit_code, 1) << c.what << ' ' << verb[0];
            EXPECT_NE(r.err.find(profile + ": the machine profile " + c.message), std::string::npos)
                << c.what << ": " << r.err;
        }
        // remove_all takes a directory as well as a file, and removes a link itself, not what it
        // points to.
        fs::remove_all(profile);
    }
    fs::rename(m.file("good.toml"), profile);
    EXPECT_EQ(run().exit_code, 3);
}

TEST_F(PcsimRefusal, EveryVerbRefusesAProfileMistakeWithTheSameMessage) {
    const std::string profile = m.file("machine.toml");
    const std::string good = read_host_file(profile);
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The default name KESTRANA has exactly the 8 characters allowed; the replacement has 10. The
    // 18 is the length of the whole setting with its quotes.
    std::string long_maker = good;
    long_maker.replace(long_maker.find("maker = \"KESTRANA\""), 18, "maker = \"KESTRANAXX\"");
    const Case cases[] = {
        {"a drive twice", good + "\n[[drive]]\nletter = \"A\"\ndir = \"x\"\n", ": letter: drive given twice"},
        {"dir and image", good + "\n[[drive]]\nletter = \"D\"\ndir = \"x\"\nimage = \"y.img\"\n",
         ": dir: give dir or image, not both"},
        {"a long maker", long_maker, ": machine.maker: the maker's name has at most 8 characters"},
    };
    for (const Case& c : cases) {
        // The text goes first to `new` as a profile from outside, which exits with 2, and then
        // becomes the machine's own profile, where run and boot exit with 1. The message must be
        // the same both ways.
        write_host_file(m.file("case.toml"), c.text);
        SpawnResult made = testing::spawn_and_wait(
            {PCSIM_BINARY, "new", "--profile", m.file("case.toml"), m.file("other")}, {"PCSIM_MACHINE="});
        EXPECT_EQ(made.exit_code, 2) << c.what;
        EXPECT_NE(made.err.find(c.message), std::string::npos) << c.what << ": " << made.err;
        write_host_file(profile, c.text);
        for (const std::vector<std::string>& verb : run_and_boot()) {
            SpawnResult r = m.pcsim(verb);
            EXPECT_EQ(r.exit_code, 1) << c.what << ' ' << verb[0];
            EXPECT_NE(r.err.find(profile + ":"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ' ' << verb[0] << ": " << r.err;
        }
    }
    write_host_file(profile, good);
    EXPECT_EQ(run().exit_code, 3);
}

TEST_F(PcsimRefusal, AMissingImageIsNamedAndItsDriveStaysEmpty) {
    const std::string profile = m.file("machine.toml");
    // The image is named without a directory, and the message must show it inside the machine's
    // directory.
    write_host_file(profile, read_host_file(profile) + "\n[[drive]]\nletter = \"D\"\nimage = \"gone.img\"\n");
    // The exit code is left unchecked: a missing image is reported, not refused.
    SpawnResult r = m.pcsim({"boot", "--keys", ""});
    EXPECT_NE(r.err.find("drive D: " + m.file("gone.img") + ": no such image; the drive stays empty"),
              std::string::npos)
        << r.err;
}

TEST_F(PcsimRefusal, KeyScriptMistakesAreOneMessageWithTheirLine) {
    // The column is that of the path, counted from 1: two spaces, "insert", a space, "A:" and a
    // space take 12 columns, so "nowhere" starts at 13.
    write_host_file(m.file("keys.txt"), "Enter\n  insert A: nowhere\n");
    struct Case {
        std::vector<std::string> keys;
        std::string message;
    };
    // A: is a directory and C: an image, hence the different endings. A script given with --keys
    // is called "keys" in place of a file name. Of the last word's 100001 characters the message
    // quotes the first 40, x and 39 times y.
    const Case cases[] = {
        {{"--keys-file", m.file("keys.txt")},
         m.file("keys.txt") + ":2:13: insert A: " + m.file("nowhere") + ": no such directory"},
        {{"--keys", "insert C: missing.img"},
         "keys:1:11: insert C: " + m.file("missing.img") + ": no such image"},
        {{"--keys", "x" + std::string(100000, 'y')},
         "keys:1:1: unknown key name \"x" + std::string(39, 'y') + "\"..."},
    };
    // Leaves "ran" on the screen as the picture to compare with after each refused run.
    ASSERT_EQ(m.pcsim({"run", "--keys", "", "B:\\SAYEXIT.EXE", "3", "ran"}).exit_code, 3);
    const std::string screen = m.pcsim({"screen"}).out;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        args.insert(args.end(), {"B:\\SAYEXIT.EXE", "3"});
        SpawnResult r = m.pcsim(args);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        // Compares all of standard error, so any extra line fails the test.
        EXPECT_EQ(r.err, "pcsim run: " + c.message + "\n");  // no usage lines after it
        EXPECT_EQ(m.pcsim({"screen"}).out, screen) << c.message << ": the program ran";
    }
}

}  // namespace
}  // namespace pcsim::tool
