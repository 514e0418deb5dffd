// The two CFG copy handlers of the Configure Computer menu.

#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/menu_tables.hpp"

namespace mainmenu {

void cfg_copy_from_option_diskette() {}

void cfg_copy_from_library() {}

}  // namespace mainmenu
