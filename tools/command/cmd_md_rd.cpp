// MD and RD: make and remove a directory.

#include "tools/command/command_line.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// Both commands take the first word as the directory, ignore further words and leave the work to
// DOS. Without a word they report a missing parameter.
void cmd_md(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    if (words.empty()) {
        sh.out_line(msg::kParameterMissing);
        return;
    }
    if (sh.dos().make_dir(words[0]) != DosError::none) sh.out_line(msg::kUnableToCreateDir);
}

void cmd_rd(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    if (words.empty()) {
        sh.out_line(msg::kParameterMissing);
        return;
    }
    // Whatever the reason for the failure, the same message is shown, as in MD.
    if (sh.dos().remove_dir(words[0]) != DosError::none) sh.out_line(msg::kInvalidRd);
}

}  // namespace pcsim::command
