// VOL [d:]: the volume label of a drive.

#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"
#include "tools/command/volume_header.hpp"

namespace pcsim::command {

// Takes the drive from the first word, or from an empty one when none is given, checks that it
// exists and prints its volume line after a blank line. Further words are ignored.
void cmd_vol(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    uint8_t drive = drive_of(sh, words.empty() ? std::string() : words[0]);
    if (!sh.dos().drive_exists(drive)) {
        sh.out_line(msg::kInvalidDrive);
        return;
    }
    sh.out("\r\n");
    write_volume_line(sh, drive);
}

}  // namespace pcsim::command
