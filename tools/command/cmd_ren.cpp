// REN old new (RENAME): the new name may hold wildcards; it stays in the old name's directory.

#include <vector>

#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/program_search.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// Finds the files that match the first word, then renames each by laying the second word's pattern
// over its name. All matches are collected before the first rename, so a new name is not picked up
// again.
void cmd_ren(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    if (words.size() < 2) {
        sh.out_line(msg::kParameterMissing);
        return;
    }
    // A drive or directory in the new name is refused, because the old directory is put before it
    // below.
    if (!dir_part(words[1]).empty()) {
        sh.out_line(msg::kSyntaxError);
        return;
    }
    std::vector<DirEntry> found;
    if (sh.dos().find(words[0], 0, found) != DosError::none || found.empty()) {
        sh.out_line(msg::kDuplicateOrNotFound);
        return;
    }
    std::string dir(dir_part(words[0]));
    for (const DirEntry& e : found) {
        if (sh.dos().rename(dir + e.name, dir + apply_name_pattern(e.name, words[1])) != DosError::none) {
            sh.out_line(msg::kDuplicateOrNotFound);
        }
    }
}

}  // namespace pcsim::command
