/*
 * Turns a command word into a program path by probing for files. find_program chooses the
 * directories and find_in tries the candidate names in each, so a .BAT in an earlier directory
 * wins over a .COM in a later one.
 */
#include "tools/lnchr/program_search.hpp"

#include <cctype>
#include <vector>

#include "platform/doscall/environment.hpp"
#include "platform/doscall/files.hpp"
#include "platform/storage/dos_attributes.hpp"

namespace pcsim::lnchr {

namespace {

bool is_file(const std::string& path) {
    const auto a = pcsim::doscall::get_attributes(path);
    // Directories and volume labels have directory entries too, but cannot be run.
    return a.ok() && !(a.value & (storage::attr::directory | storage::attr::volume));
}

std::optional<FoundProgram> find_in(const std::string& dir, const std::string& name) {
    const size_t base = name.find_last_of("\\:");
    // Only a dot after the last separator counts: "A:\V1.0\SETUP" has no extension and gets all
    // four tries.
    const bool has_ext = name.find('.', base == std::string::npos ? 0 : base + 1) != std::string::npos;
    std::vector<std::string> tries;
    if (has_ext) {
        tries.push_back(name);
    } else {
        tries = {name, name + ".COM", name + ".EXE", name + ".BAT"};
    }
    for (const std::string& t : tries) {
        const std::string path = dir + t;
        if (!is_file(path)) continue;
        const std::string u = upper(t);
        return FoundProgram{path, u.size() > 4 && u.compare(u.size() - 4, 4, ".BAT") == 0};
    }
    return std::nullopt;
}

}  // namespace

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::optional<FoundProgram> find_program(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (auto f = find_in("", name)) return f;
    if (name.find_first_of("\\:") != std::string::npos) return std::nullopt;
    const std::string path = pcsim::doscall::get_env("PATH").value_or("");
    size_t i = 0;
    // When no semicolon is left, end is the path's length and i moves one past it, which ends the
    // loop.
    while (i <= path.size()) {
        size_t end = path.find(';', i);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(i, end - i);
        i = end + 1;
        if (dir.empty()) continue;
        // A bare "A:" stays without a backslash and so means the current directory of that drive.
        if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
        if (auto f = find_in(dir, name)) return f;
    }
    return std::nullopt;
}

}  // namespace pcsim::lnchr
