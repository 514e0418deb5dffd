/*
 * Supplies main() and hands the host's arguments, together with the program's own entry function,
 * to run_program.
 */
#include "platform/runtime/program.hpp"

int main(int argc, char** argv) {
    pcsim::run_program(argc, argv, program_main);
}
