// The entry of every deliverable: link pcsim_program, which defines main(), and supply
// program_main. main() opens the machine's session (PCSIM_MACHINE, the default machine made on
// first use), registers the process, takes on the PSP that the parent's EXEC prepared (PCSIM_PSP)
// or, for the first program of a run, makes one, and calls program_main with argv[0] the
// program's DOS path and then its arguments: from the command tail, split as the C runtime does,
// for a program started by another; as given on the host's command line for the first. The return
// value ends the program through DOS (4Ch): its low 8 bits are the exit code.
//
// A first program whose executable lies in a host-directory drive starts with that drive and
// directory current and its DOS path in argv[0]; any other gets the boot drive's root and its
// host file name.
#pragma once

int program_main(int argc, char** argv);

namespace pcsim {

using ProgramMain = int (*)(int, char**);

[[noreturn]] void run_program(int argc, char** argv, ProgramMain main_fn);

}  // namespace pcsim
