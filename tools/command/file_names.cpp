/*
 * Turns file names and paths as typed into what the commands work with: drive numbers, absolute
 * directories, search patterns and target names. Name matching goes through an 11-character form,
 * 8 for the name and 3 for the extension, so that a pattern and a name line up place by place. The
 * path functions ask the shell's DOS for the current drive, directories and attributes, so their
 * answers depend on its state at the time of the call.
 */
#include "tools/command/file_names.hpp"

#include <cctype>
#include <vector>

#include "platform/storage/dos_path.hpp"
#include "tools/command/command_line.hpp"
#include "tools/command/program_search.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

namespace {

// "NAME.EXT" as 8 + 3 characters, blank-padded, wildcards expanded to ?.
std::string to_fcb(std::string_view name) {
    std::string fcb(11, ' ');
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    auto fill = [&fcb](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j) fcb[at + j] = '?';
                return;
            }
            fcb[at + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return fcb;
}

std::string from_fcb(const std::string& fcb) {
    std::string base = fcb.substr(0, 8), ext = fcb.substr(8);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

}  // namespace

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// A lone * does not count: its extension stays blank, giving eight ? and three blanks.
bool matches_every_name(std::string_view pattern) {
    return to_fcb(pattern) == std::string(11, '?');
}

uint8_t drive_of(Shell& sh, std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
        char d = char(std::toupper(static_cast<unsigned char>(path[0])));
        if (d >= 'A' && d <= 'Z') return uint8_t(d - 'A');
    }
    return sh.dos().current_drive();
}

std::string absolute_dir(Shell& sh, std::string_view dir) {
    std::string text = dir.empty() ? std::string(".") : std::string(dir);
    storage::DosPathResult r = storage::resolve_dos_path(text, sh.dos().current_drive(), [&sh](uint8_t d) {
        std::string cwd;
        sh.dos().current_dir(d, cwd);
        return cwd;
    });
    // A path DOS refuses is shown as typed; the command that uses it reports the error.
    if (r.error != DosError::none) return std::string(1, char('A' + drive_of(sh, dir))) + ":\\" + upper(text);
    return storage::format_dos_path(r.path);
}

std::string apply_name_pattern(std::string_view source, std::string_view pattern) {
    std::string src = to_fcb(upper(source)), pat = to_fcb(upper(pattern)), out(11, ' ');
    for (size_t i = 0; i < 11; ++i) out[i] = pat[i] == '?' ? src[i] : pat[i];
    // A ? over a blank of the source leaves the blank, which ends that part of the name.
    std::string base = out.substr(0, 8), ext = out.substr(8);
    auto cut = [](std::string& part) {
        if (size_t b = part.find(' '); b != std::string::npos) part.resize(b);
    };
    cut(base);
    cut(ext);
    return from_fcb(base + std::string(8 - base.size(), ' ') + ext + std::string(3 - ext.size(), ' '));
}

std::string search_pattern(Shell& sh, std::string_view path, bool default_ext) {
    if (path.empty()) return "*.*";
    char last = path.back();
    if (last == ':' || last == '\\' || last == '/') return std::string(path) + "*.*";
    std::string_view name = path.substr(dir_part(path).size());
    if (name == "." || name == "..") return join_path(path, "*.*");
    uint8_t a = 0;
    // Only a path without wildcards is looked up; if the lookup fails, the path is treated as a
    // file name.
    if (!has_wildcards(path) && sh.dos().get_attributes(path, a) == DosError::none && (a & attr::directory)) {
        return join_path(path, "*.*");
    }
    // The dot is looked for in the last component alone, so a dot in a directory's name does not
    // keep .* from being added.
    if (default_ext && name.find('.') == std::string_view::npos) return std::string(path) + ".*";
    return std::string(path);
}

}  // namespace pcsim::command
