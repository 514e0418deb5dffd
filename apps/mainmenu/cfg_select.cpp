#include "apps/mainmenu/cfg_select.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "apps/mainmenu/cfg_scan.hpp"
#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/upper_case.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/find.hpp"

namespace mainmenu {

namespace dc = pcsim::doscall;

namespace {

constexpr size_t kMaxPath = 143;
constexpr int kNameText = 91;
constexpr int kIncludeText = 91;
constexpr size_t kMaxLanguageDir = 129;

struct Listed {
    std::string file;  // NAME.EXT
    std::string description;
};

// The file's description when it is a CFG file of its own board, else empty.
bool describe(const std::string& dir, const std::string& file, std::string& description) {
    CfgReader r;
    if (r.open(dir + file, true) != 0) return false;
    const std::string id_wanted = upper(file.substr(1, file.find('.') - 1));
    bool name = false, category = false, id = false;
    char text[kNameText];
    while (!(name && category && id)) {
        const int16_t k = cfg_next_keyword(r, text, sizeof text);
        if (k == kCfgEnd) break;
        if (k == kCfgName && !name) {
            name = true;
            description = text;
        } else if (k == kCfgCategory) {
            category = true;
        } else if (k == kCfgId && !id) {
            id = true;
            if (upper(text) != id_wanted) return false;
        }
    }
    return name && category && id;
}

std::vector<Listed> list_dir(const std::string& dir, const std::string& name_pattern) {
    std::vector<Listed> out;
    dc::FindData f{};
    criterr_clear();
    dc::Error e = dc::find_first(dir + name_pattern, 0, f);
    while (e != dc::Error::none && criterr_ask(kAskShow) == 1) e = dc::find_first(dir + name_pattern, 0, f);
    std::vector<std::string> files;
    for (; e == dc::Error::none; e = dc::find_next(f)) files.push_back(f.name);
    for (const std::string& file : files) {
        std::string description;
        if (describe(dir, file, description)) out.push_back({file, description});
    }
    std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
        return upper(a.description.substr(0, kNameText)) < upper(b.description.substr(0, kNameText));
    });
    return out;
}

std::vector<std::string> includes_of(const std::string& dir, const std::string& path) {
    std::vector<std::string> out;
    CfgReader r;
    if (r.open(path, false) != 0) return out;
    char text[kIncludeText];
    for (;;) {
        const int16_t k = cfg_next_keyword(r, text, sizeof text);
        if (k == kCfgEnd) break;
        if (k != kCfgInclude) continue;
        const std::string t = text;
        size_t i = 0;
        while (i < t.size()) {
            while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
            const size_t start = i;
            while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
            const std::string name = t.substr(start, i - start);
            // Anything but a plain file name is dropped as a file that cannot be opened.
            if (!name.empty() && plain_file_name(name) && dir.size() + name.size() <= kMaxPath)
                out.push_back(dir + name);
        }
    }
    return out;
}

}  // namespace

bool plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\:*?/") == std::string::npos;
}

std::string fs_language_dir(char drive) {
    const std::optional<std::string> lang = dc::get_env("LANGUAGE");
    if (!lang || lang->size() != 2 || !std::isalpha(static_cast<unsigned char>((*lang)[0])) ||
        !std::isalpha(static_cast<unsigned char>((*lang)[1])))
        return "";
    const std::string path = std::string(1, drive) + ":\\SEARCH.PTH";
    criterr_clear();
    dc::Result<uint16_t> h = dc::open(path, dc::open_mode::read);
    if (!h.ok()) {
        criterr_clear();
        return "";
    }
    std::string text;
    uint8_t buf[512];
    for (;;) {
        const dc::Result<uint16_t> n = dc::read(h.value, buf);
        if (!n.ok() || n.value == 0) break;
        text.append(reinterpret_cast<const char*>(buf), n.value);
    }
    (void)dc::close(h.value);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 4 || !std::isalpha(static_cast<unsigned char>(line[0])) ||
            !std::isalpha(static_cast<unsigned char>(line[1])) || (line[2] != ' ' && line[2] != '\t'))
            continue;
        if (upper(line.substr(0, 2)) != upper(*lang)) continue;
        size_t p = line.find_first_not_of(" \t", 2);
        std::string dir = p == std::string::npos ? "" : line.substr(p);
        dir = dir.substr(0, dir.find_first_of(" \t"));
        while (!dir.empty() && dir.front() == '\\') dir.erase(0, 1);
        while (!dir.empty() && dir.back() == '\\') dir.pop_back();
        if (dir.empty() || dir.size() > kMaxLanguageDir) return "";
        return upper(dir);
    }
    return "";
}

std::vector<FsEntry> fs_select_all(const std::string& pattern, bool read_includes) {
    const std::string p = upper(pattern);
    const char drive = p[0];
    const size_t slash = p.find_last_of('\\');
    std::string dir = p.substr(0, slash + 1);
    const std::string name = p.substr(slash + 1);
    const std::string lang = drive == 'A' || drive == 'B' ? fs_language_dir(drive) : "";
    if (!lang.empty() && dir == std::string(1, drive) + ":\\") dir += lang + "\\";
    std::vector<Listed> listed = list_dir(dir, name);
    if (listed.empty() && lang.empty() && (drive == 'A' || drive == 'B')) {
        dc::FindData f{};
        if (dc::find_first(dir + name, 0, f) != dc::Error::none) {
            criterr_clear();
            const std::string us = dir + "US\\";
            if (dc::find_first(us + name, 0, f) == dc::Error::none) {
                dir = us;
                listed = list_dir(dir, name);
            }
        }
        criterr_clear();
    }
    std::vector<FsEntry> out;
    for (const Listed& l : listed) {
        FsEntry e{dir + l.file, {}};
        if (read_includes) e.includes = includes_of(dir, e.path);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace mainmenu
