// Environment blocks: NAME=value strings, each ended by a NUL, an empty string after the last,
// then (DOS 3 and later) a word 0001h and the program's path. A program's block is a memory block
// of fixed size: a change that does not fit is refused ("Out of Environment Space"). Names are
// matched without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

// The environment of COMMAND.COM /E:1024: what a first program of a run gets.
inline constexpr size_t kDefaultEnvironmentSize = 1024;
inline constexpr size_t kMaxEnvironmentSize = 32768;

struct EnvBlock {
    std::vector<std::string> vars;  // "NAME=value"
    std::string program;            // the program's path from the trailer; empty when there is none
};

// The bytes of a block with the trailer (an empty `program` still gets the 0001h word and a NUL).
std::string encode_environment(const std::vector<std::string>& vars, std::string_view program);
// Reads a block from memory; stops at `capacity` bytes.
EnvBlock decode_environment(Machine& m, uint16_t segment, size_t capacity);

enum class EnvError { none, full, bad_name, no_environment };

// The running program's environment (the block at its PSP's 2Ch).
std::optional<std::string> get_env(Machine& m, std::string_view name);
std::vector<std::string> environment(Machine& m);
std::string program_path(Machine& m);
// Sets NAME to value in place (the variable keeps its place; a new one goes last); an empty value
// removes it. full when the block has no room: nothing changes then.
EnvError set_env(Machine& m, std::string_view name, std::string_view value);
// "NAME=value", as the C runtime's putenv takes it.
EnvError put_env(Machine& m, std::string_view assignment);
// Bytes in the running program's block.
size_t environment_capacity(Machine& m);

// Index of NAME in vars (case ignored), or -1.
int find_var(const std::vector<std::string>& vars, std::string_view name);

}  // namespace pcsim::dos
