/*
 * Hands the command line to fdu_run and returns its exit code.
 */
#include "modules/fdu_tst/fdu_tst.hpp"
#include "platform/runtime/program.hpp"

int program_main(int argc, char** argv) {
    return fdu_run(argc, argv);
}
