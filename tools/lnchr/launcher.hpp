#pragma once
// The set-up launcher: keeps the shell's block in a DOS memory block for its whole run, starts
// MAINMENU.EXE with the block's address, runs each command the shell leaves (exit code 129) and
// starts the shell again, until the shell ends with 128 or 130.

#include <optional>
#include <string>
#include <vector>

namespace pcsim::lnchr {

struct Options {
    bool unchanged = false;    // /U
    bool mono = false;         // /M
    bool no_mouse = false;     // /NM
    bool long_screen = false;  // /L
    bool bios = false;         // /B
    std::string path;          // /P:, else the root of the launcher's drive
};

// The options, or nullopt for a bad switch or /P path.
std::optional<Options> parse_options(const std::vector<std::string>& args, const std::string& own_path);
// "A:\" followed by at most 127 more characters that end in "\".
bool valid_config_path(const std::string& path);

// A command line split at blanks.
std::vector<std::string> split_command(const std::string& line);

// The launcher's main.
int launcher_main(int argc, char** argv);

}  // namespace pcsim::lnchr
