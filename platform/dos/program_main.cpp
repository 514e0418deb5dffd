/*
 * Hands the process's arguments and its program_main to run_program.
 */
#include "platform/dos/program.hpp"

int main(int argc, char** argv) {
    pcsim::dos::run_program(argc, argv, program_main);
}
