// DEL files (ERASE): wildcards allowed; a directory or *.* asks first.

#include <vector>

#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/program_search.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// Turns the first word into a search pattern, asks before a pattern that takes in every name, then
// removes the files found one by one. The search is finished before the first removal, so deleting
// does not disturb it.
void cmd_del(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    if (words.empty()) {
        sh.out_line(msg::kParameterMissing);
        return;
    }
    std::string pattern = search_pattern(sh, words[0], false);
    std::string name = pattern.substr(dir_part(pattern).size());
    if (matches_every_name(name) && !sh.ask_yes_no(msg::kAreYouSure)) return;
    std::vector<DirEntry> found;
    if (sh.dos().find(pattern, 0, found) != DosError::none || found.empty()) {
        sh.out_line(msg::kFileNotFound);
        return;
    }
    // Entries carry bare names, so the pattern's directory goes in front of each.
    std::string dir(dir_part(pattern));
    for (const DirEntry& e : found) {
        if (sh.dos().remove_file(dir + e.name) != DosError::none) sh.out_line(msg::kAccessDenied);
    }
}

}  // namespace pcsim::command
