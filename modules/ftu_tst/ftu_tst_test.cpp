// ftu_tst: its tables, and headless runs on machines whose floppy tape holds a cartridge made for the
// test.
#include <gtest/gtest.h>

#include <string>

#include "modules/ftu_tst/ftu_drv.hpp"
#include "modules/ftu_tst/ftu_logic.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/storage/cartridge_image.hpp"
#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;
namespace st = pcsim::storage;

const std::vector<std::string> kSubtests = {
    "SUBTEST_1", "SUBTEST_2", "SUBTEST_3",  "SUBTEST_4",  "SUBTEST_5",  "SUBTEST_6",  "SUBTEST_7",
    "SUBTEST_8", "SUBTEST_9", "SUBTEST_10", "SUBTEST_11", "SUBTEST_12", "SUBTEST_13", "SUBTEST_14"};

// The default profile with its [floppy_tape] replaced by `section` ("" for none).
std::string profile_with(const std::string& section) {
    std::string p = virtual_profile();
    size_t at = p.find("[floppy_tape]");
    p.erase(at, p.find("\n\n", at) - at);
    return p + "\n" + section;
}

class Cartridge {
  public:
    explicit Cartridge(st::CartridgeMake make = st::CartridgeMake::formatted, uint8_t byte56 = 0,
                       uint8_t code = 2, bool protect = false, bool read_only = false) {
        st::CartridgeImage::create(path(), st::CartridgeKind::dc2000, code, make, byte56, protect, read_only);
    }
    std::string path() const { return dir_.path() + "/ft0.tap"; }
    std::string section(const std::string& keys = "") const {
        return "[floppy_tape]\ncartridge = \"" + path() + "\"\n" + keys;
    }

  private:
    pcsim::drives::ScratchDir dir_{"ftu-cartridge"};
};

// The driver in this process against the drive of a test machine.
class DriverBench {
  public:
    explicit DriverBench(const std::string& keys = "", st::CartridgeMake make = st::CartridgeMake::formatted)
        : cart_(make), tm_(profile_with(cart_.section(keys))) {
        ftu_drv_init(0, 480, 6, 23);
        pcsim::doscall::Allocation a = pcsim::doscall::allocate(0x1000);
        buffer_ = {uint16_t((a.segment + 0x0FFF) & 0xF000), 0};
        if (buffer_.seg < a.segment) buffer_.seg = a.segment;
    }
    ~DriverBench() { ftu_drv_close(); }
    bool wait_ready() {
        for (int i = 0; i < 2000; ++i) {
            if (ftu_drv_status(3) == 1) return true;
            spend_time(pcsim::machine(), 50 * pcsim::kNsPerMs);
        }
        return false;
    }
    pcsim::FarPtr buffer() const { return buffer_; }
    const Cartridge& cartridge() const { return cart_; }
    pcsim::Machine& m() { return tm_.m(); }

  private:
    Cartridge cart_;
    pcsim::testing::TestMachine tm_;
    pcsim::FarPtr buffer_{};
};

TEST(FtuDriver, WritesATrackInStride) {
    DriverBench b;
    ASSERT_EQ(ftu_drv_reset_unit(3), 0);
    ASSERT_EQ(ftu_drv_command(3, 8), 0);
    ftu_drv_set_rate(3, 250, 39);
    ASSERT_EQ(ftu_drv_command(3, 6), 0);
    b.wait_ready();
    ASSERT_EQ(ftu_drv_command(3, 22), 0);
    for (int s = 0; s < 4; ++s) {
        uint16_t done = 0;
        EXPECT_EQ(ftu_drv_write_start(3, b.buffer(), uint16_t(s), 1, 18, &done), 0) << s;
        EXPECT_EQ(ftu_drv_wait_end(3, &done), 0) << s;
        EXPECT_EQ(done, 18);
    }
}

class FtuTst : public tfwtest::ModuleRun {
  public:
    explicit FtuTst(const std::string& p)
        : ModuleRun(FTU_TST_EXE, "FTU_TST.EXE", "FTU_SUBTEST_", kSubtests, p) {}
};

TEST(FtuRun, ConfigurationLine) {
    Cartridge c;
    {
        FtuTst t(profile_with(c.section()));
        tfwtest::ModuleOutcome r = t.run({"/c"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "FTU Y");
    }
    {
        FtuTst t(profile_with(""));
        EXPECT_EQ(t.run({"/c"}).out, "FTU N");
        tfwtest::ModuleOutcome r = t.run({"/n"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.log.find("FTU not configured"), std::string::npos) << r.log;
    }
}

TEST(FtuRun, DefaultNonInteractiveRunPasses) {
    Cartridge c;
    FtuTst t(profile_with(c.section()));
    tfwtest::ModuleOutcome r = t.run({"/n"}, "");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.log;
    EXPECT_EQ(r.log.find("^S"), std::string::npos) << r.log;
}

}  // namespace
