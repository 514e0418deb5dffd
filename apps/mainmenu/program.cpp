/*
 * Passes the runtime's program entry straight on to menu_main.
 */
#include "platform/runtime/program.hpp"

#include "apps/mainmenu/main.hpp"

int program_main(int argc, char** argv) {
    return mainmenu::menu_main(argc, argv);
}
