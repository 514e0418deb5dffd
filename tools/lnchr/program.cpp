/*
 * Passes the program's arguments to the launcher and returns its exit code.
 */
#include "platform/runtime/program.hpp"

#include "tools/lnchr/launcher.hpp"

int program_main(int argc, char** argv) {
    return pcsim::lnchr::launcher_main(argc, argv);
}
