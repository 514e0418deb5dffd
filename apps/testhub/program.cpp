/*
 * Passes the platform's program entry on to the test manager's main.
 */
#include "platform/runtime/program.hpp"

#include "apps/testhub/main.hpp"

int program_main(int argc, char** argv) {
    return testhub_main(argc, argv);
}
