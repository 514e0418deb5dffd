// EXEC with wait (4B00h) and its typed form for programs and `pcsim`.
//
// The program is found through DOS (current drive and directory of the running program); on a
// host-directory drive its file is a Linux executable, run as the child's host process. DOS makes
// the child's environment (a copy of the caller's unless given; the block's size fixed, so a
// child's setenv can run out of room), its command tail, PSP and memory in simulated memory, then
// the child runs with the machine's lock shared and its PSP named in PCSIM_PSP, and the caller
// waits.
//
// The result tells the ways a program ends apart from every way it may fail to start: a normal
// end with its exit code, Ctrl-C (termination type 1), a critical-error abort (type 2), an abnormal
// end (a child that crashed or was killed: TermType::abnormal). A child whose run ended because
// the key script ran out, or that asked for a reset, ends its caller the same way at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/regs.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

enum class StartError : uint16_t {
    none = 0,
    file_not_found = 0x02,
    path_not_found = 0x03,
    access_denied = 0x05,
    no_memory = 0x08,
    bad_environment = 0x0A,
    not_a_program = 0x0B,
    command_line_too_long = 0x100,  // no DOS code: the C runtime refuses a tail of more than 126
};

struct ExecOptions {
    // NAME=value strings of the child's environment; else a copy of the caller's.
    std::optional<std::vector<std::string>> environment;
    // Bytes of the child's environment block; 0: as large as the caller's.
    size_t environment_size = 0;
    // A name without drive or directory is looked for in the current directory, then in each
    // directory of PATH (the C runtime's spawnvp). A name without an extension is tried with
    // .COM and then .EXE, as the C runtime's spawn does.
    bool search_path = false;
};

struct ExecResult {
    StartError error = StartError::none;  // none: the program ran
    TermType term = TermType::normal;
    uint8_t exit_code = 0;

    bool started() const { return error == StartError::none; }
    // What the C runtime's spawn returns: -1 when the program did not start, else the
    // termination type in the high byte and the exit code in the low byte.
    int spawn_value() const { return started() ? (int(uint8_t(term)) << 8) | exit_code : -1; }
    // The errno the C runtime's spawn sets when it returns -1: ENOENT (2), E2BIG (7), ENOEXEC (8),
    // ENOMEM (12), EACCES (13); 0 when the program started.
    int crt_errno() const;
};

// Runs the program at `dos_path` with `args` (argv[1...]) and waits for it.
ExecResult exec(Machine& m, std::string_view dos_path, std::span<const std::string> args,
                const ExecOptions& options = {});

// The same with the command tail as it stands (a program's own tail, or a command processor's): at
// most 126 bytes, normally starting with a blank.
ExecResult exec_tail(Machine& m, std::string_view dos_path, std::string_view tail,
                     const ExecOptions& options = {});

// Called in this process just before a child's host process starts and just after it ended (the
// terminal front-end hands the terminal to the child and takes it back).
void set_spawn_hooks(Machine& m, std::function<void()> before, std::function<void()> after);

// INT 21h AX=4B00h: DS:DX the program's path, ES:BX the parameter block. Carry and AX as DOS.
void exec_from_registers(Machine& m, Regs& r);

}  // namespace pcsim::dos
