/*
 * Passes the two built-in i860 images to the module's body and returns its result.
 */
#include "modules/i86_tst/i86main.hpp"
#include "platform/devices/i860_programs.hpp"
#include "platform/runtime/program.hpp"

int program_main(int argc, char** argv) {
    return i86_main(argc, argv, {pcsim::i860::reset_image(), pcsim::i860::main_image()});
}
