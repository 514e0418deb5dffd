// COPY source [target]: files (wildcards allowed) into a directory, under a pattern of names, or
// joined into one file; "n File(s) copied". Switches (/A /B /V) are accepted and change nothing.

#include <cstdio>

#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/program_search.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

namespace {

// Copies what one search finds, one file at a time, and ends with the count line written here. The
// target decides the form once, before the loop: a directory takes each source's own name, a
// wildcard target derives a name from each source, and a plain name is used as it is. A file that
// fails is reported and the loop goes on.
void copied(Shell& sh, unsigned n) {
    char line[32];
    std::snprintf(line, sizeof line, "%9u File(s) copied", n);
    sh.out_line(line);
}

bool is_directory(Shell& sh, const std::string& path) {
    // No target means the current directory, so COPY A:X.TXT works with one word.
    if (path.empty()) return true;
    char last = path.back();
    if (last == ':' || last == '\\') return true;
    // The part after the directory is tested, so a path such as B:\W\.. counts as a directory too.
    std::string_view name = std::string_view(path).substr(dir_part(path).size());
    if (name == "." || name == "..") return true;
    uint8_t a = 0;
    return sh.dos().get_attributes(path, a) == DosError::none && (a & attr::directory);
}

}  // namespace

void cmd_copy(Shell& sh, std::string_view tail) {
    std::vector<std::string> words;
    for (std::string& w : split_words(tail)) {
        if (w.front() != '/') words.push_back(std::move(w));
    }
    if (words.empty() || words.size() > 2) {
        sh.out_line(words.empty() ? msg::kParameterMissing : "Too many parameters");
        return;
    }
    std::string source = search_pattern(sh, words[0], false);
    std::string target = words.size() == 2 ? words[1] : std::string();
    std::vector<DirEntry> found;
    if (sh.dos().find(source, 0, found) != DosError::none || found.empty()) {
        sh.out_line(msg::kFileNotFound);
        copied(sh, 0);
        return;
    }
    std::string source_dir(dir_part(source));
    bool into_dir = is_directory(sh, target);
    bool list_names = has_wildcards(source) || found.size() > 1;
    // Several files into one named file are joined, as DOS does.
    const bool join = !into_dir && !has_wildcards(target) && found.size() > 1;
    unsigned count = 0;
    bool joining = false;
    for (const DirEntry& e : found) {
        std::string from = source_dir + e.name;
        std::string to;
        if (into_dir) {
            to = join_path(target, e.name);
        } else if (has_wildcards(target)) {
            to = std::string(dir_part(target)) +
                 apply_name_pattern(e.name, target.substr(dir_part(target).size()));
        } else {
            to = target;
        }
        if (list_names) sh.out_line(upper(from));
        std::string from_abs = absolute_dir(sh, dir_part(from)), to_abs = absolute_dir(sh, dir_part(to));
        // Directories are compared in absolute form, so two spellings of one place can match. The
        // test stops once a first file has been joined; a later source that is also the target
        // then goes on to copy_file.
        if (!joining && from_abs == to_abs && upper(e.name) == upper(to.substr(dir_part(to).size()))) {
            sh.out_line(msg::kCopyOntoItself);
            continue;
        }
        const CopyInto into = !join ? CopyInto::copy : joining ? CopyInto::join_next : CopyInto::join_first;
        if (CopyResult r = sh.dos().copy_file(from, to, into); r.error != DosError::none) {
            if (r.in_source) {
                sh.out_line(msg::kFileNotFound);
            } else {
                sh.out_line(r.error == DosError::access_denied ? msg::kAccessDenied : msg::kFileCreation);
            }
            continue;
        }
        if (join) {
            // Set only after a copy succeeds: if the first source fails, the next one is still
            // sent as join_first.
            joining = true;
            // However many files are joined, one file results, so three sources still report 1.
            count = 1;
        } else {
            ++count;
        }
    }
    copied(sh, count);
}

}  // namespace pcsim::command
