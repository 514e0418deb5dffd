// Programs as DOS sees them: the PSP and memory of a program, its start (as EXEC prepares it),
// and its end (the terminate path that 4Ch, 00h and INT 20h take, and every other way out that
// goes through Machine::terminate).
//
// A program's memory: its environment block (of the size its parent's has, or as asked) and its
// program block, the PSP followed by kProgramParagraphs - 16 paragraphs. DOS gives a program the
// largest free block and the program's start-up code shrinks it to what it needs; a program here
// needs no more than its PSP and a nominal image, so the block is cut to kProgramParagraphs.
//
// At the end: the program's handles are closed, INT 22h-24h are restored from its PSP, its memory
// blocks are freed, its return code is kept for 4Dh, its parent becomes the running program with
// the DTA at the parent's PSP:0080h, and a Ctrl-Break still pending is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/errors.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

inline constexpr uint16_t kProgramParagraphs = 0x1000;  // 64 KB with the PSP
// The environment variable that names a child's PSP (hexadecimal segment) to the child process.
inline constexpr const char* kPspEnv = "PCSIM_PSP";

struct ChildSpec {
    std::string dos_path;  // the program's DOS path, e.g. "A:\HDU_TST.EXE"
    std::string tail;      // command tail bytes, at most kMaxTail, without the CR
    std::optional<std::vector<std::string>> environment;  // else a copy of the parent's
    size_t environment_size = 0;                          // bytes; 0: the size of the parent's block
    std::string fcb1, fcb2;                               // 16 bytes each, or empty for blank FCBs
};

// Builds a program's environment, memory and PSP as a child of the running program and makes it
// the running program (DTA at its PSP:0080h). Errors: 8 no memory, 0Ah bad environment (too big).
Result<uint16_t> create_program(Machine& m, const ChildSpec& spec);
// Undoes create_program for a child that never ran: its handles, memory, record; the parent runs.
void discard_program(Machine& m, uint16_t psp);

// This process's program: one DOS prepared (EXEC in the parent), checked and taken on.
bool adopt_program(Machine& m, uint16_t psp);
// A program of this process that no parent prepared (the first of a run, a test): created as a
// child of the running program; its environment is the parent's, or first_environment when there
// is no parent, unless `spec` gives one.
Result<uint16_t> start_program(Machine& m, const ChildSpec& spec);
// The environment of a program that has no parent: COMSPEC names the first COMMAND.COM found in
// the root of the boot drive, then of the other drives in order (else the boot drive's), and PATH
// holds the boot drive's root, then the roots of the other host-directory drives.
std::vector<std::string> first_environment(Machine& m);

// A registered program of this process (Machine::begin_process) that has no DOS program yet gets
// one, as start_program makes it, the first time it calls DOS: test programs and tools that run
// in-process have their PSP, environment and handles like any program.
void ensure_program(Machine& m);

// The terminate path: DOS's part of a program's end (see above). Does nothing in a process
// without a program.
void end_program(Machine& m, TermType term, uint8_t code);
// The parent's cleanup for a child that ended without its terminate path (crashed or killed).
void end_program_for(Machine& m, uint16_t psp, TermType term, uint8_t code);

uint16_t current_psp(Machine& m);
// The return code of the last child (4Dh): AH termination type, AL exit code; read once.
uint16_t take_return_code(Machine& m);

// DOS's own PSP and the reset of DOS's process state at the start of a run.
void reset_processes(Machine& m);

// The segment past the memory DOS manages: below the platform's stub pool and INT 12h's size.
uint16_t memory_end(Machine& m);

}  // namespace pcsim::dos
