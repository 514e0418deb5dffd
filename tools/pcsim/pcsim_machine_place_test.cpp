// A machine is its directory: made by a relative path, copied, moved or given another machine's
// state, it reaches its own media and no other machine's.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/machine/profile.hpp"
#include "tools/pcsim/test_machine_dir.hpp"

namespace pcsim::tool {
namespace {

namespace fs = std::filesystem;
using testing::read_host_file;
using testing::ScratchDir;
using testing::spawn_and_wait;
using testing::SpawnResult;
using testing::write_host_file;

// Builds machines in a scratch directory with the pcsim binary, runs single DOS commands in them
// and looks on the host for where each written file landed. The fixture writes two profiles that
// differ only in where A: lies, and its helpers go through pcsim(), which also sets the child's
// working directory. One test reaches a machine by a relative path from a sibling directory. The
// other relocates a machine or its state and expects this note on standard error at the first run
// there, but not at the second.
constexpr const char* kRebindNote = "the state was last used by the machine in";

class MachinePlace : public ::testing::Test {
  protected:
    // The counts are the lengths of the text replaced: 13 for the mode setting and 23 for the dir
    // setting, quotes included. Should the default profile lose either text, find() gives npos and
    // replace() throws, so the tests fail at once. The second edit builds on the first, so both
    // profiles have the virtual clock.
    MachinePlace() {
        std::string profile(Profile::default_text());
        profile.replace(profile.find("mode = \"real\""), 13, "mode = \"virtual\"");
        write_host_file(scratch_ / "virtual.toml", profile);
        // A: in a directory of its own, so a state bound to another profile's A: shows.
        profile.replace(profile.find("dir = \"diskettes/setup\""), 23, "dir = \"floppy\"");
        write_host_file(scratch_ / "floppy.toml", profile);
    }

    std::string at(const std::string& rel) const { return scratch_ / rel; }

    SpawnResult pcsim(const std::string& cwd, const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {PCSIM_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return spawn_and_wait(argv, {"PCSIM_MACHINE="}, cwd);
    }
    // The ASSERT needs a function that returns void. When it fails it leaves only make(), and the
    // calling test goes on.
    void make(const std::string& cwd, const std::string& machine,
              const char* profile = "virtual.toml") const {
        SpawnResult r = pcsim(cwd, {"new", "--profile", at(profile), machine});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    // COMMAND.COM comes from B:, which lies in the same place in both profiles, so the command
    // starts whichever directory A: has.
    SpawnResult dos(const std::string& cwd, const std::string& machine, const std::string& command) const {
        return pcsim(cwd, {"--machine", machine, "run", "--keys", "", "B:\\COMMAND.COM", "/C", command});
    }
    // The root directory of a machine's hard-disk image, as DIR lists it.
    std::string hard_disk_listing(const std::string& machine) const {
        return pcsim(scratch_.path(), {"disk", "dir", machine + "/hd0.img"}).out;
    }

    ScratchDir scratch_;
};

TEST_F(MachinePlace, AMachineMadeByARelativePathWorksFromAnotherDirectory) {
    fs::create_directories(at("here"));
    fs::create_directories(at("elsewhere"));
    // The machine is made as plain "r3" from inside "here" and used below from "elsewhere". A
    // media path kept relative to the directory of `new` would not be found from there.
    make(at("here"), "r3");
    write_host_file(at("here/r3/diskettes/setup/HELLO.TXT"), "hello\r\n");

    SpawnResult r = dos(at("elsewhere"), "../here/r3", "TYPE A:\\HELLO.TXT");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("hello"), std::string::npos) << r.out;
    // A: was a host directory; C: is the image hd0.img, so this covers the other kind of media.
    r = dos(at("elsewhere"), "../here/r3", "ECHO x> C:\\MADE.TXT");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Another spelling of the path to the same machine must not count as another machine.
    EXPECT_EQ(r.err.find(kRebindNote), std::string::npos) << r.err;
    // DIR pads the name to eight columns and adds a space before the extension, so MADE is
    // followed by five spaces.
    EXPECT_NE(hard_disk_listing(at("here/r3")).find("MADE     TXT"), std::string::npos);
}

TEST_F(MachinePlace, ACopiedOrMovedMachineWritesOnlyToItsOwnMedia) {
    struct Case {
        const char* what;
        const char* target_profile;  // the target made first with this profile; null: made by `how`
        std::function<void(const std::string& from, const std::string& to)> how;
        bool source_stays;
        const char* a_dir;  // where the target's A: lies
    };
    auto cp_a = [](const std::string& from, const std::string& to) {
        ASSERT_EQ(spawn_and_wait({"/bin/cp", "-a", from, to}).exit_code, 0);
    };
    // In the last case the target already exists with its A: in "floppy" and takes over only the
    // state file. A run that followed the source's binding would write to diskettes/setup instead.
    const Case cases[] = {
        {"copied", nullptr, cp_a, true, "diskettes/setup"},
        {"moved", nullptr, [](const std::string& from, const std::string& to) { fs::rename(from, to); },
         false, "diskettes/setup"},
        {"state copied", "floppy.toml",
         [](const std::string& from, const std::string& to) {
             fs::copy_file(from + "/state", to + "/state", fs::copy_options::overwrite_existing);
         },
         true, "floppy"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh pair, m0a and m0b, then m1a and m1b, so no case meets files of an
        // earlier one.
        const std::string from = at("m" + std::to_string(n) + "a"), to = at("m" + std::to_string(n) + "b");
        ++n;
        make(scratch_.path(), from);
        // The source has to run before it is copied or moved, so that its state is bound to
        // `from`, the path the note must name.
        ASSERT_EQ(dos(scratch_.path(), from, "ECHO before> C:\\BEFORE.TXT").exit_code, 0);
        if (c.target_profile) make(scratch_.path(), to, c.target_profile);
        c.how(from, to);

        // A look writes nothing, so the state stays unbound until a run.
        SpawnResult r = pcsim(scratch_.path(), {"--machine", to, "cmos", "get", "0x0E"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find(kRebindNote), std::string::npos) << r.err;

        r = dos(scratch_.path(), to, "ECHO x> C:\\MOVED.TXT");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // After the move `from` no longer exists. weakly_canonical accepts that, where canonical
        // would throw.
        EXPECT_NE(r.err.find(std::string(kRebindNote) + " " + fs::weakly_canonical(from).string()),
                  std::string::npos)
            << r.err;
        // The run before this one bound the state to the target, so the note must not come again.
        r = dos(scratch_.path(), to, "ECHO x> A:\\MOVED.TXT");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find(kRebindNote), std::string::npos) << "bound once: " << r.err;

        EXPECT_NE(hard_disk_listing(to).find("MOVED    TXT"), std::string::npos);
        EXPECT_EQ(read_host_file(to + "/" + c.a_dir + "/MOVED.TXT"), "x\r\n");
        // A moved source has no image or directory left to look at.
        if (c.source_stays) {
            EXPECT_EQ(hard_disk_listing(from).find("MOVED    TXT"), std::string::npos);
            EXPECT_FALSE(fs::exists(from + "/diskettes/setup/MOVED.TXT"));
        }
    }
}

}  // namespace
}  // namespace pcsim::tool
