// The copy from an option diskette run in the test's own process, on the shell's screens as the
// launcher's usual flags open them, so the screen can be taken in the middle of the copy.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/launch_block.hpp"
#include "apps/mainmenu/menus.hpp"
#include "apps/mainmenu/shell_state.hpp"
#include "apps/mainmenu/tests/golden_screen.hpp"
#include "cui/shell_services.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/drives/drive_provision.hpp"
#include "testfw/tests/test_support.hpp"

namespace mainmenu {
namespace {

// DOS and BIOS calls of 15 ms each: the copy lasts past the two seconds after which its status line
// appears.
class CopyInProgress : public ::testing::Test {
  protected:
    CopyInProgress()
        : dm_(pcsim::testing::virtual_profile("call_cost_ns = 1000", "call_cost_ns = 15000000")) {}
    void SetUp() override {
        for (const char* disk : {"setup", "option2"}) {
            std::filesystem::copy(
                pcsim::drives::diskette_root() / disk, dm_.tm().dir() + "/diskettes/" + disk,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        }
        const pcsim::doscall::Allocation a =
            pcsim::doscall::allocate(pcsim::doscall::paragraphs_for(kLaunchBlockSize));
        ASSERT_TRUE(a.ok());
        LaunchBlock b{};
        b.flags = launch_flag::kMouse | launch_flag::kDirectVideo;
        b.depth = 1;
        for (auto& level : b.levels) level.selected = -1;
        b.levels[0].selected = b.levels[1].selected = 0;
        std::strcpy(b.config_path, "A:\\");
        pcsim::doscall::store_far({a.segment, 0}, b);
        shell().block = BlockAccess({a.segment, 0});

        cui_set_services(cui_shell_services());
        ASSERT_EQ(cui_init(0), 0);
        criterr_hook(0);
        shell().main_screen = cui_create(kCuiMainScreen, 0, "User Diskette", nullptr, nullptr, nullptr);
        ASSERT_GE(shell().main_screen, 0);
        cui_display(shell().main_screen);
        menu_build_level(0, main_menu_table());
        menu_build_level(1, configure_table());
    }
    void TearDown() override {
        cui_shutdown();
        criterr_hook(1);
        shell().block = BlockAccess();
        shell().main_screen = -1;
    }
    pcsim::Machine& m() { return dm_.m(); }
    tfwtest::DosMachine dm_;
};

// Taken at the first write to the User Diskette: the status line over the menus.
TEST_F(CopyInProgress, TheStatusLine) {
    std::string seen;
    pcsim::Hook h = m().hook_vector(0x21, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x40 && r.bx() > 4 && seen.empty()) seen = golden::cells(m());
        next(r);
    });
    tfwtest::keys(m(), "insert A: diskettes/option2\nEnter\ninsert A: diskettes/setup\nEnter\n");
    cfg_copy_from_option_diskette();
    m().unhook(h);
    EXPECT_TRUE(std::filesystem::exists(dm_.tm().dir() + "/diskettes/setup/!KES3001.CFG"));
    golden::expect_cells(seen, "copy_status_line");
}

}  // namespace
}  // namespace mainmenu
