/*
 * Turns the command word into the path of a file that exists, by asking DOS for the attributes of
 * one candidate after another. The word is split into directory and name; the name is tried where
 * it points first, and along PATH only when no directory was typed. The first hit wins, and its
 * extension decides whether it is a batch file.
 */
#include "tools/command/program_search.hpp"

#include "tools/command/command_line.hpp"

namespace pcsim::command {

namespace {

// The order is the precedence: with A.COM and A.EXE in one directory, A runs A.COM.
constexpr const char* kExtensions[] = {".COM", ".EXE", ".BAT"};

bool is_file(DosApi& dos, const std::string& path) {
    uint8_t a = 0;
    return dos.get_attributes(path, a) == DosError::none && !(a & (attr::directory | attr::volume));
}

std::optional<FoundProgram> find_in(DosApi& dos, std::string_view dir, std::string_view name, bool has_ext) {
    if (has_ext) {
        // has_ext means the name holds a dot, so rfind finds one. README.TXT matches none of the
        // three and is not found even if it exists.
        std::string ext = upper(name.substr(name.rfind('.')));
        std::string path = join_path(dir, name);
        for (const char* e : kExtensions) {
            if (ext == e && is_file(dos, path)) return FoundProgram{path, ext == ".BAT"};
        }
        return std::nullopt;
    }
    for (const char* e : kExtensions) {
        std::string path = join_path(dir, std::string(name) + e);
        if (is_file(dos, path)) return FoundProgram{path, std::string_view(e) == ".BAT"};
    }
    return std::nullopt;
}

}  // namespace

std::string_view dir_part(std::string_view path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string join_path(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    char last = dir.back();
    // A bare drive gets no backslash, since "A:\X" would mean the root and not the drive's current
    // directory.
    if (last == '\\' || last == '/' || last == ':') return std::string(dir) + std::string(name);
    return std::string(dir) + "\\" + std::string(name);
}

std::optional<FoundProgram> find_program(DosApi& dos, std::string_view command) {
    if (command.empty()) return std::nullopt;
    std::string_view dir = dir_part(command);
    std::string_view name = command.substr(dir.size());
    if (name.empty()) return std::nullopt;
    bool has_ext = name.find('.') != std::string_view::npos;
    if (auto found = find_in(dos, dir, name, has_ext)) return found;
    if (!dir.empty()) return std::nullopt;
    std::string path = dos.env_get("PATH").value_or("");
    // An empty PATH, or one ending in a semicolon, gives one last empty entry, which is skipped;
    // start then passes the size and ends the loop.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string_view entry = trim(std::string_view(path).substr(start, end - start));
        if (!entry.empty()) {
            if (auto found = find_in(dos, entry, name, has_ext)) return found;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace pcsim::command
