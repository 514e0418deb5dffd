#include "apps/mainmenu/cfg_select.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "apps/mainmenu/cfg_scan.hpp"
#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/upper_case.hpp"
#include "cui/cui.hpp"
#include "platform/doscall/directories.hpp"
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

namespace {

struct Listing {
    std::string dir;
    std::vector<Listed> files;
};

Listing list_pattern(const std::string& pattern) {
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
    return {dir, listed};
}

FsEntry entry_of(const Listing& l, size_t i, bool read_includes) {
    FsEntry e{l.dir + l.files[i].file, {}};
    if (read_includes) e.includes = includes_of(l.dir, e.path);
    return e;
}

}  // namespace

std::vector<FsEntry> fs_select_all(const std::string& pattern, bool read_includes) {
    const Listing l = list_pattern(pattern);
    std::vector<FsEntry> out;
    for (size_t i = 0; i < l.files.size(); ++i) out.push_back(entry_of(l, i, read_includes));
    return out;
}

std::vector<FsEntry> fs_select_library(const char* title, const char* prompt) {
    std::string cwd = std::string(1, char('A' + dc::current_drive())) + ":\\";
    if (const auto d = dc::current_directory(0); d.ok() && !d.value.empty()) cwd += d.value + "\\";
    cui_status_show("  Please wait ... ");
    const Listing l = list_pattern(cwd + "*.CFG");
    cui_status_hide();
    std::string items;
    for (const Listed& f : l.files) {
        std::string line = f.file;
        line.resize(13, ' ');
        line += " " + f.description.substr(0, kNameText - 1);
        for (char& c : line)
            if (c == '~' || c == '\n') c = ' ';
        items += (items.empty() ? "" : "\n") + line;
    }
    if (l.files.empty()) items = "      No matching files were found.";
    std::vector<uint8_t> marks(std::max<size_t>(l.files.size(), 1), 0);
    std::string path = l.dir + "*.CFG";

    cui_field_def path_field{};
    path_field.type = kCuiText;
    path_field.label_row = int16_t(text_line_count(prompt, 65) + 1);
    path_field.label_col = 1;
    path_field.label = "Path";
    path_field.value_row = 0;
    path_field.value_col = 6;
    path_field.display_width = 59;
    path_field.value_width = 143;
    path_field.value = path.data();
    path_field.flags = kCuiNotSelectable;
    path_field.help =
        "\x01Type new search path and file name or [Tab] to file selections. \nThis field shows the "
        "current drive, directory, and file specification. \n\nTo change the current search path, "
        "type in a new drive, directory and file name and\\or press [Enter].";
    cui_field_def list{};
    list.type = kCuiCheckList;
    list.label_row = -1;
    list.display_width = 66;
    list.value_width = int16_t(std::max(3, 25 - text_line_count(prompt, 65) - 13));
    list.value = marks.data();
    list.extra = items.c_str();
    list.help =
        "\x01Use arrow keys to mark a CFG file and press [Enter] to select.\nThis screen lists the option "
        "configuration (CFG) files contained within the library.  Before you copy files from the library, "
        "you should "
        "copy all the option configuration diskettes that were included with your boards and options onto "
        "your "
        "System Configuration diskette.  If an option configuration diskette was not included with a board "
        "or "
        "option, then check to see whether its CFG file is in the library.\n\nTo select more than one CFG "
        "file, "
        "move the cursor to each file you want and press the space bar.  When the CFG files for all boards "
        "and "
        "options to be installed are marked with an [X], press [Enter] to select <Ok>.\n\nIf you cannot find "
        "the "
        "CFG file that you need, request the file from the manufacturer of the board or option or from your "
        "computer dealer.";
    path_field.next = &list;
    list.previous = &path_field;
    cui_group_def group{};
    group.title = prompt;
    group.title_col = 1;
    group.first = &path_field;
    cui_button_def cancel{};
    cancel.text = "Cancel";
    cancel.result = 1;
    cancel.help = "\nSelect <Cancel> to cancel this operation without making changes.";
    cancel.hotkey = 0x011B;
    cui_button_def ok{};
    ok.text = "Ok";
    ok.result = 2;
    ok.help = "\nSelect <Ok> to save your changes.";
    ok.hotkey = 0x1C0D;
    ok.link = &cancel;
    cancel.back = &ok;
    const cui_handle h = cui_create(kCuiDialog, 0, title, nullptr, &group, &ok);
    if (h < 0) return {};
    cui_display(h);
    cui_set(h, kCuiSetFocusField, &list);
    cui_result r{};
    do {
        cui_run(h, &r);
    } while (r.code != 1 && r.code != 2);
    cui_close(h);
    std::vector<FsEntry> out;
    if (r.code != 2) return out;
    cui_status_show("  Please wait ... ");
    for (size_t i = 0; i < l.files.size(); ++i)
        if (marks[i]) out.push_back(entry_of(l, i, true));
    cui_status_hide();
    return out;
}

}  // namespace mainmenu
