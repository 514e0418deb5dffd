#pragma once
// The shell's state for one run: the launcher's block, the main screen and the open levels.

#include <cstdint>

#include "apps/mainmenu/block_access.hpp"
#include "apps/mainmenu/launch_block.hpp"
#include "apps/mainmenu/menu_tables.hpp"
#include "cui/cui.hpp"
#include "platform/machine/far_ptr.hpp"

namespace mainmenu {

struct OpenLevel {
    menu_item* table = nullptr;
    cui_field_def* fields = nullptr;  // one per visible item
    int16_t field_count = 0;
    cui_group_def group{};
    cui_button_def escape{};
    cui_handle handle = -1;
};

struct ShellState {
    BlockAccess block;
    cui_handle main_screen = -1;
    OpenLevel levels[kMenuLevels];
    uint16_t criterr_code = 255;
    pcsim::FarPtr criterr_kept;
    pcsim::FarPtr criterr_stub;
    bool criterr_installed = false;
};

ShellState& shell();

}  // namespace mainmenu
