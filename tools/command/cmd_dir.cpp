// DIR [path]: the volume, the directory's absolute name, an entry a line and the total.

#include "tools/command/command_line.hpp"
#include "tools/command/dir_format.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/program_search.hpp"
#include "tools/command/shell.hpp"
#include "tools/command/volume_header.hpp"

namespace pcsim::command {

void cmd_dir(Shell& sh, std::string_view tail) {
    std::string path;
    for (const std::string& w : split_words(tail)) {
        if (w.front() == '/') {
            sh.out_line(msg::kInvalidSwitch + upper(w));
            return;
        }
        if (path.empty()) path = w;
    }
    uint8_t drive = drive_of(sh, path);
    if (!sh.dos().drive_exists(drive)) {
        sh.out_line(msg::kInvalidDrive);
        return;
    }
    std::string pattern = search_pattern(sh, path, true);
    sh.out("\r\n");
    if (!write_volume_line(sh, drive)) return;
    sh.out_line(" Directory of " + absolute_dir(sh, dir_part(pattern)));
    sh.out("\r\n");

    std::vector<DirEntry> entries;
    if (sh.dos().find(pattern, attr::directory, entries) != DosError::none || entries.empty()) {
        sh.out_line(msg::kFileNotFound);
        return;
    }
    for (const DirEntry& e : entries) sh.out_line(dir_entry_line(e));
    uint64_t free = 0;
    sh.dos().free_space(drive, free);
    sh.out_line(dir_total_line(unsigned(entries.size()), free));
}

}  // namespace pcsim::command
