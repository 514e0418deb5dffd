/*
 * Maps a command word to the function that carries it out, by a linear search of a constant table.
 * Several words may share one function, as CD and CHDIR do.
 */
#include "tools/command/internal_commands.hpp"

#include <string_view>

namespace pcsim::command {

namespace {

struct Entry {
    std::string_view name;
    InternalCommand run;
};

constexpr Entry kCommands[] = {
    {"CALL", cmd_call},   {"CD", cmd_cd},     {"CHDIR", cmd_cd},    {"CLS", cmd_cls},   {"COPY", cmd_copy},
    {"DEL", cmd_del},     {"ERASE", cmd_del}, {"DIR", cmd_dir},     {"ECHO", cmd_echo}, {"EXIT", cmd_exit},
    {"GOTO", cmd_goto},   {"IF", cmd_if},     {"MD", cmd_md},       {"MKDIR", cmd_md},  {"PATH", cmd_path},
    {"PAUSE", cmd_pause}, {"RD", cmd_rd},     {"RMDIR", cmd_rd},    {"REM", cmd_rem},   {"REN", cmd_ren},
    {"RENAME", cmd_ren},  {"SET", cmd_set},   {"SHIFT", cmd_shift}, {"TYPE", cmd_type}, {"VER", cmd_ver},
    {"VOL", cmd_vol},
};

}  // namespace

// The comparison is exact, so the name must already be in upper case.
InternalCommand find_internal(std::string_view name) {
    for (const Entry& e : kCommands) {
        if (e.name == name) return e.run;
    }
    return nullptr;
}

// Ignores its tail; the table entry alone makes REM a known word.
void cmd_rem(Shell&, std::string_view) {}

}  // namespace pcsim::command
