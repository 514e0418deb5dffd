// CD shows the current directory (of a drive, CD A:); CD path changes it.

#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// Works out the drive from the first word, then either prints that drive's current directory or
// asks DOS to change to the path. The drive is checked first, so an unknown one gets the drive
// message.
void cmd_cd(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    std::string arg = words.empty() ? std::string() : words[0];
    uint8_t drive = drive_of(sh, arg);
    if (!sh.dos().drive_exists(drive)) {
        sh.out_line(msg::kInvalidDrive);
        return;
    }
    if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
        std::string cwd;
        if (sh.dos().current_dir(drive, cwd) != DosError::none) {
            sh.out_line(msg::kInvalidDrive);
            return;
        }
        sh.out_line(std::string(1, char('A' + drive)) + ":\\" + cwd);
        return;
    }
    if (sh.dos().change_dir(arg) != DosError::none) sh.out_line(msg::kInvalidDirectory);
}

}  // namespace pcsim::command
