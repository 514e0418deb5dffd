// The stand-in for the outside program PANELOPT.

#include "platform/runtime/program.hpp"
#include "tools/standins/screen_standin.hpp"

int program_main(int argc, char** argv) {
    return pcsim::standins::run_screen_standin("PANELOPT", argc, argv);
}
