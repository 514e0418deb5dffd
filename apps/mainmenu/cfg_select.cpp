/*
 * Lists the CFG files of a directory with description and board category and lets the caller take
 * all of them or the user mark some. list_pattern settles the directory, list_dir fills the list
 * from the directory's index or by scanning the files, and entry_of turns a line into a path with
 * its includes. The library dialog keeps the list in a ShownList, which sorts and filters without
 * rereading the disk. Dialog fields hold bare pointers into that list, so they have to be set
 * again after each rebuild.
 */
#include "apps/mainmenu/cfg_select.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "apps/mainmenu/cfg_scan.hpp"
#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/path_resolve.hpp"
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
// Size with the NUL, so descriptions have at most 90 characters.
constexpr int kNameText = 91;
constexpr int kIncludeText = 91;
constexpr size_t kMaxLanguageDir = 129;

struct Listed {
    std::string file;  // NAME.EXT
    std::string description;
    uint16_t category = 0;
};

// The position of a code is its bit: COM is 1h, SYS 100h, OTH 800h. The index file stores these
// bits and kBoardMasks selects by them, so the order is fixed.
constexpr const char* kCategories[] = {"COM", "MEM", "MFC", "MSD", "NET", "NPX",
                                       "PAR", "PTR", "SYS", "VID", "OSE", "OTH"};
constexpr uint16_t kOtherCategory = 0x800;

// Unknown codes fall under OTH, so such a file can still be shown.
uint16_t category_bit(const std::string& code) {
    const std::string u = upper(code);
    for (int i = 0; i < 12; ++i)
        if (u == kCategories[i]) return uint16_t(1u << i);
    return kOtherCategory;
}

// The file's description when it is a CFG file of its own board, else empty.
bool describe(const std::string& dir, const std::string& file, std::string& description,
              uint16_t& category_bits) {
    // The reader is limited, so all three statements must come within the first 4000 characters,
    // in any order. The first of each kind counts.
    CfgReader r;
    if (r.open(dir + file, true) != 0) return false;
    // The ID must be the file name without its first character and extension. A file with another
    // ID is not listed at all.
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
            if (!category) category_bits = category_bit(text);
            category = true;
        } else if (k == kCfgId && !id) {
            id = true;
            if (upper(text) != id_wanted) return false;
        }
    }
    return name && category && id;
}

constexpr char kIndexName[] = "!!CFG.NDX";
// DOS sets this attribute when a file is created or written. The index code clears it, so finding
// it set again means the file has changed since.
constexpr uint8_t kArchive = 0x20;
// A line takes 16 characters besides its description: 16 for an empty one, 106 for the longest of
// 90.
constexpr int kIndexMinWidth = 16, kIndexMaxWidth = 106;

struct Found {
    std::string name;
    uint8_t attr;
};

void clear_archive(const std::string& path, uint8_t attr) {
    if (attr & kArchive) (void)dc::set_attributes(path, uint8_t(attr & ~kArchive));
    criterr_clear();  // a write-protected library keeps its bits quietly
}

// An unreadable file gives an empty string and a read error a shortened one; the length tests in
// read_index turn both down.
std::string read_whole(const std::string& path) {
    std::string text;
    criterr_clear();
    dc::Result<uint16_t> h = dc::open(path, dc::open_mode::read);
    if (!h.ok()) {
        criterr_clear();
        return text;
    }
    uint8_t buf[4096];
    for (;;) {
        const dc::Result<uint16_t> n = dc::read(h.value, buf);
        if (!n.ok() || n.value == 0) break;
        text.append(reinterpret_cast<const char*>(buf), n.value);
        if (text.size() > 70000) break;
    }
    (void)dc::close(h.value);
    return text;
}

// Low byte first; at + 1 must lie within the string.
uint16_t word_at(const std::string& t, size_t at) {
    return uint16_t(uint8_t(t[at]) | uint8_t(t[at + 1]) << 8);
}

// 0 and `out` filled when the index is current; -1 when it is out of date or damaged (the listed
// files' archive bits cleared then); 1 when there is none.
int read_index(const std::string& dir, const std::vector<Found>& files, std::vector<Listed>& out) {
    const std::string path = dir + kIndexName;
    criterr_clear();
    const dc::Result<uint8_t> attr = dc::get_attributes(path);
    criterr_clear();
    if (!attr.ok()) return 1;
    // The attribute on the index itself counts as well: it was written by something other than
    // write_index.
    bool stale = (attr.value & kArchive) != 0;
    // Once one changed file is met, the attributes are cleared from there on. Files before it had
    // theirs clear already, so afterwards the whole list is ready for a new index.
    for (const Found& f : files) {
        if (!stale && (f.attr & kArchive)) stale = true;
        if (stale) clear_archive(dir + f.name, f.attr);
    }
    const std::string t = read_whole(path);
    if (stale || t.size() < 5) return -1;
    const size_t n = word_at(t, 0), w = word_at(t, 2);
    // The length must come out exactly: 4 bytes of header, 2 for each category, n lines of w
    // characters and a NUL. For 2 files and a width of 30 that is 4 + 4 + 60 + 1 = 69.
    if (n < 1 || n != files.size() || w < size_t(kIndexMinWidth) || w > size_t(kIndexMaxWidth) ||
        t.size() != 4 + 2 * n + w * n + 1)
        return -1;
    std::vector<Listed> loaded;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t cat = word_at(t, 4 + 2 * i);
        // Just one bit may be set: 30h & 2Fh leaves 20h and is refused, 20h & 1Fh leaves 0.
        if (cat == 0 || cat > 0x800 || (cat & (cat - 1))) return -1;
        const std::string line = t.substr(4 + 2 * n + w * i, w);
        if (line.back() != '\n') return -1;
        // The name fills columns 0 to 12, a blank follows, and the description runs from 14 to the
        // newline in column w - 1. With a width of 30 that is 15 characters, padding included.
        std::string file = line.substr(0, 13);
        file = file.substr(0, file.find(' '));
        const bool listed = std::any_of(files.begin(), files.end(),
                                        [&](const Found& f) { return upper(f.name) == upper(file); });
        // Each name must belong to a file the search has just found and must not lead out of the
        // directory.
        if (!listed || !plain_file_name(file)) return -1;
        std::string description = line.substr(14, w - 15);
        description.erase(description.find_last_not_of(' ') + 1);
        loaded.push_back({file, description, cat});
    }
    // Assigned at the very end, so a damaged index leaves out empty for list_dir to fill.
    out = std::move(loaded);
    return 0;
}

// The list in search order as the index: count, width, categories, lines, a NUL.
void write_index(const std::string& dir, const std::vector<Listed>& list) {
    if (list.empty()) return;
    size_t longest = 0;
    for (const Listed& l : list) longest = std::max(longest, l.description.size());
    // 13 for the name, a blank, the description, at least one padding blank and the newline. A
    // longest description of 20 gives 36, and read_index trims the padding off again.
    const size_t w = longest + 16;
    std::string t;
    auto word = [&t](size_t v) {
        t += char(v & 0xFF);
        t += char(v >> 8 & 0xFF);
    };
    word(list.size());
    word(w);
    for (const Listed& l : list) word(l.category);
    for (const Listed& l : list) {
        std::string line = l.file;
        line.resize(13, ' ');
        line += ' ' + l.description;
        line.resize(w - 1, ' ');
        t += line + '\n';
    }
    t += '\0';
    const std::string path = dir + kIndexName;
    criterr_clear();
    dc::Result<uint16_t> h = dc::create(path);
    // Failure is silent because the index only saves time; the list itself is already complete.
    if (!h.ok()) {
        criterr_clear();
        return;
    }
    (void)dc::write(h.value, t);
    (void)dc::close(h.value);
    // Creating the file set its archive attribute, which would make read_index call the new index
    // out of date the next time.
    const dc::Result<uint8_t> attr = dc::get_attributes(path);
    if (attr.ok()) clear_archive(path, attr.value);
    criterr_clear();
}

// Finds the matching files, takes their descriptions from a current index or from the files
// themselves, and returns them sorted by description with case ignored.
std::vector<Listed> list_dir(const std::string& dir, const std::string& name_pattern) {
    std::vector<Listed> out;
    dc::FindData f{};
    criterr_clear();
    dc::Error e = dc::find_first(dir + name_pattern, 0, f);
    while (e != dc::Error::none && criterr_ask(kAskShow) == 1) e = dc::find_first(dir + name_pattern, 0, f);
    std::vector<Found> files;
    // The search is finished before any file is opened or any attribute changed.
    for (; e == dc::Error::none; e = dc::find_next(f)) files.push_back({f.name, f.attr});
    criterr_clear();
    // The index describes the complete set of CFG files, so it is of no use for a narrower
    // pattern.
    const int index = upper(name_pattern) == "*.CFG" ? read_index(dir, files, out) : 1;
    if (index != 0) {
        for (const Found& file : files) {
            std::string description;
            uint16_t category = 0;
            if (describe(dir, file.name, description, category))
                out.push_back({file.name, description, category});
        }
        // An index is renewed only where one existed; a directory without one does not get one.
        // This comes before the sort, so the lines stay in search order.
        if (index < 0) write_index(dir, out);
    }
    std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
        return upper(a.description.substr(0, kNameText)) < upper(b.description.substr(0, kNameText));
    });
    return out;
}

// Reads the file without the 4000-character limit, since INCLUDE may stand anywhere in it. One
// statement can name several files: "A.OVL B.OVL" gives two paths, both in dir. A file that cannot
// be read gives an empty list.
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

// Names from INCLUDE statements and from the index are joined to a directory, so one with a
// separator, a drive or a wildcard is refused.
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
        // The last line may lack its newline; at then ends up past the text and the loop stops.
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
        // The first line for the language decides: if its directory cannot be used, later lines
        // are not tried.
        if (dir.empty() || dir.size() > kMaxLanguageDir) return "";
        return upper(dir);
    }
    return "";
}

namespace {

// dir ends with a backslash, so a file name can be appended directly. ShownList refers to files by
// position, so their order must not change while it is in use.
struct Listing {
    std::string dir;
    std::vector<Listed> files;
};

// Expects a full path with drive and backslash. On drives A and B the root is replaced by the
// language directory when SEARCH.PTH names one, so A:\*.CFG may become A:\FRENCH\*.CFG.
Listing list_pattern(const std::string& pattern) {
    const std::string p = upper(pattern);
    const char drive = p[0];
    const size_t slash = p.find_last_of('\\');
    std::string dir = p.substr(0, slash + 1);
    const std::string name = p.substr(slash + 1);
    const std::string lang = drive == 'A' || drive == 'B' ? fs_language_dir(drive) : "";
    if (!lang.empty() && dir == std::string(1, drive) + ":\\") dir += lang + "\\";
    std::vector<Listed> listed = list_dir(dir, name);
    // US is tried only when no language directory applies and the search finds no matching file at
    // all. Files that exist but could not be described keep the directory as it is.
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
    // Reading the includes opens the file once more, so its diskette must still be in the drive.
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

namespace {

constexpr uint16_t kAllBoards = 0x0FFF;
constexpr uint16_t kBoardMasks[] = {0x100, 0x200, 0x400, 0x10, 0x1, 0x2, 0x4, 0x8, 0x800, 0x0FFF};
constexpr char kBoardLines[] =
    " System Boards \n Video Adapter Boards \n Operating System Environment \n Network Boards \n "
    "Communication "
    "Boards \n Memory Boards \n Multi-Function Boards \n Mass Storage Devices \n Other Boards \n All Board "
    "Types ";
constexpr char kSortChoices[] = " Description \n File ID \n Board type ";
constexpr char kOkHelp[] = "\nSelect <Ok> to save your changes.";
constexpr char kCancelHelp[] = "\nSelect <Cancel> to cancel this operation without making changes.";
// The values are line numbers in kSortChoices, because the radio list returns its choice that way.
enum SortKey : int16_t { kByDescription = 0, kByFileId = 1, kByBoardType = 2 };

// Runs a one-field dialog with Ok and Cancel; true for Ok (or Enter and double click in the field).
bool run_choice(const char* title, cui_field_def& field) {
    cui_group_def group{};
    group.title_col = 1;
    group.first = &field;
    cui_button_def cancel{};
    cancel.text = "Cancel";
    cancel.result = 1;
    cancel.help = kCancelHelp;
    cancel.hotkey = 0x011B;
    cui_button_def ok{};
    ok.text = "Ok";
    ok.result = 2;
    ok.help = kOkHelp;
    ok.hotkey = 0x1C0D;
    ok.link = &cancel;
    cancel.back = &ok;
    const cui_handle h = cui_create(kCuiDialog, 0, title, nullptr, &group, &ok);
    // A dialog that cannot be created counts as cancelled.
    if (h < 0) return false;
    cui_display(h);
    cui_result r{};
    cui_run(h, &r);
    cui_close(h);
    return r.code == 2 || r.code == kCuiResultEnter || r.code == kCuiResultDoubleClick;
}

// The shown entries, sorted and filtered, with their marks.
struct ShownList {
    const Listing* listing;
    // Positions in listing->files, not copies.
    std::vector<size_t> shown;
    // Has at least one element, so the line that reports no files has a mark to point to as well.
    std::vector<uint8_t> marks;
    std::string items;
    int16_t sort = kByDescription;
    uint16_t mask = kAllBoards;

    void rebuild_items() {
        items.clear();
        for (size_t i : shown) {
            const Listed& f = listing->files[i];
            std::string line = f.file;
            line.resize(13, ' ');
            line += " " + f.description.substr(0, kNameText - 1);
            // A newline in a description would split the entry in two and shift all marks after
            // it.
            for (char& c : line)
                if (c == '~' || c == '\n') c = ' ';
            items += (items.empty() ? "" : "\n") + line;
        }
        if (shown.empty()) items = "      No matching files were found.";
        marks.resize(std::max<size_t>(shown.size(), 1), 0);
    }
    // Shows the files whose category bit is in the mask. The old marks belong to other lines by
    // now, so they are cleared before order moves them along.
    void filter(uint16_t m) {
        mask = m;
        shown.clear();
        for (size_t i = 0; i < listing->files.size(); ++i)
            if (listing->files[i].category & mask) shown.push_back(i);
        marks.assign(std::max<size_t>(shown.size(), 1), 0);  // a filter clears the marks
        order();
    }
    // By description (91 characters, case ignored), or by file ID (the name without its first
    // character, its first character breaking a tie); marks move with their lines.
    void order() {
        // Position and mark are sorted as pairs and then written back, which keeps a mark with its
        // file.
        std::vector<std::pair<size_t, uint8_t>> v;
        for (size_t k = 0; k < shown.size(); ++k) v.push_back({shown[k], marks[k]});
        const auto& files = listing->files;
        std::stable_sort(v.begin(), v.end(), [&](const auto& a, const auto& b) {
            const Listed& x = files[a.first];
            const Listed& y = files[b.first];
            if (sort == kByFileId) {
                const std::string kx = upper(x.file.substr(1)), ky = upper(y.file.substr(1));
                // !ABC1.CFG and 1ABC1.CFG both compare as ABC1.CFG; then '!' comes before '1'.
                if (kx != ky) return kx < ky;
                return x.file[0] < y.file[0];
            }
            return upper(x.description.substr(0, kNameText)) < upper(y.description.substr(0, kNameText));
        });
        for (size_t k = 0; k < v.size(); ++k) {
            shown[k] = v[k].first;
            marks[k] = v[k].second;
        }
        rebuild_items();
    }
};

// The Sort Files dialog and, for Board type, the Board Types dialog; true when the list changed.
bool sort_files(ShownList& list) {
    // The dialog works on a copy, so cancelling leaves the list's own setting alone.
    int16_t choice = list.sort;
    cui_field_def f{};
    f.type = kCuiRadioList;
    f.label_row = 1;
    f.label_col = 1;
    f.label = " Sort the files by:";
    f.label_width = 19;
    f.value_row = -1;
    f.value_col = 4;
    f.display_width = 13;
    f.value_width = 3;
    f.value = &choice;
    f.extra = kSortChoices;
    f.flags = kCuiReturnOnEnter | kCuiReturnOnDouble;
    f.help =
        "\nThis screen lists several different sorting methods.\n\nTo change the sorting method, use the "
        "arrow keys to "
        "select a new sorting method and then press [Enter] to select <Ok>.\n\nTo cancel the current "
        "operation, use "
        "[Tab] to select <Cancel> and press [Enter].";
    if (!run_choice("Sort Files", f)) return false;
    // Sorting keeps the marks. Board type is a filter and not an order: list.sort stays as it was,
    // and the marks are lost.
    if (choice != kByBoardType) {
        list.sort = choice;
        list.order();
        return true;
    }
    int16_t line = 0;
    cui_field_def b{};
    b.type = kCuiList;
    b.label_col = 1;
    b.label = "Select the type of boards to be shown:";
    b.label_width = 38;
    b.value_row = -1;
    b.value_col = 1;
    b.display_width = 30;
    b.value_width = 10;
    b.value = &line;
    b.extra = kBoardLines;
    b.flags = kCuiReturnOnEnter | kCuiReturnOnDouble;
    b.help =
        "\nThis screen lists the supported board types.\n\nTo display only configuration files that match a "
        "board "
        "type, use the arrow keys to select a board type, and then press [Enter] to select <Ok>.\n\nTo "
        "cancel the "
        "current operation, use [Tab] to select <Cancel> and press [Enter].";
    if (!run_choice("Board Types", b)) return false;
    // A line outside the table falls back to entry 9, which shows all boards.
    list.filter(kBoardMasks[line >= 0 && line < 10 ? line : 9]);
    return true;
}

}  // namespace

namespace {

constexpr char kPleaseWait[] = "  Please wait ... ";
constexpr char kNoSuchFile[] =
    "\nThe file name specified does not exist on the disk in the path specified.  The specified path "
    "has been ignored.";
constexpr char kMarksLost[] =
    "\nThe marked files in the current directory will be lost when the drive or directory is changed.";

// Longer text is cut at kMaxDosPath, so the NUL still fits in the field.
void set_text(char (&field)[kMaxDosPath + 1], const std::string& text) {
    const size_t n = std::min(text.size(), kMaxDosPath);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// On leaving the path field: cut at the first blank; a plain name with an extension becomes "*".
std::string tidy_left_text(const std::string& typed) {
    std::string t = upper(typed.substr(0, typed.find(' ')));
    const size_t slash = t.find_last_of("\\:");
    const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = t.find('.', name_at);
    if (dot != std::string::npos && dot > name_at && dot + 1 < t.size()) {
        const std::string name = t.substr(name_at, dot - name_at);
        if (name.find_first_of("*?") == std::string::npos) t.replace(name_at, dot - name_at, "*");
    }
    return t;
}

}  // namespace

// Shows the CFG files of the current directory for marking, with a path field to move elsewhere.
// Ok returns the marked files, a typed path to a single file returns that one, and cancelling or a
// dialog that cannot be created returns an empty list.
std::vector<FsEntry> fs_select_library(const char* title, const char* prompt) {
    std::string cwd = std::string(1, char('A' + dc::current_drive())) + ":\\";
    // In a root the directory is empty, and adding a second backslash would spoil the path.
    if (const auto d = dc::current_directory(0); d.ok() && !d.value.empty()) cwd += d.value + "\\";
    PathState state;
    state.shared_letter = shared_floppy_letter();
    cui_status_show(kPleaseWait);
    Listing l = list_pattern(cwd + "*.CFG");
    cui_status_hide();
    // list_pattern has already taken the language directory into account for the starting path.
    state.look_up_language = false;
    // Taken from l.dir, which can differ from the current directory when a language or US
    // directory was chosen.
    state.listing = l.dir + "*.CFG";
    state.text = state.listing;
    // Holds a pointer to l; a new listing is later assigned into the same object, so the pointer
    // stays good.
    ShownList shown{&l, {}, {}, {}, kByDescription, kAllBoards};
    shown.filter(kAllBoards);
    char path_text[kMaxDosPath + 1];
    set_text(path_text, state.text);

    cui_field_def path_field{};
    path_field.type = kCuiText;
    path_field.label_row = int16_t(text_line_count(prompt, 65) + 1);
    path_field.label_col = 1;
    path_field.label = "Path";
    path_field.value_row = 0;
    path_field.value_col = 6;
    path_field.display_width = 59;
    path_field.value_width = int16_t(kMaxDosPath);
    path_field.value = path_text;
    path_field.flags = kCuiReturnOnLeave | kCuiReturnOnEnter;
    path_field.help =
        "\x01Type new search path and file name or [Tab] to file selections. \nThis field shows the "
        "current drive, directory, and file name. \n\nTo change the current search path, "
        "type in a new drive, directory and file name and\\or press [Enter].";
    cui_field_def list{};
    list.type = kCuiCheckList;
    list.label_row = -1;
    list.display_width = 66;
    // The longer the prompt, the shorter the list: a one-line prompt leaves 25 - 1 - 13 = 11 rows,
    // and there are never fewer than 3.
    list.value_width = int16_t(std::max(3, 25 - text_line_count(prompt, 65) - 13));
    // Points into shown, as does extra below; both are set again after each filter or sort.
    list.value = shown.marks.data();
    list.extra = shown.items.c_str();
    list.help =
        "\x01Use arrow keys to mark a CFG file and press [Enter] to select.\nThis screen lists the option "
        "configuration (CFG) files contained within the library.  Before you copy files from the library, "
        "you should copy all the option configuration diskettes that were included with your boards and "
        "options onto your System Configuration diskette.  If an option configuration diskette was not "
        "included with a board or option, then check to see whether its CFG file is in the library.\n\nTo "
        "select more than one CFG file, move the cursor to each file you want and press the space bar.  "
        "When the CFG files for all boards and options to be installed are marked with an [X], press "
        "[Enter] to select <Ok>.\n\nTo display the CFG files in a different sort sequence, press [Tab] to "
        "select <Sort Files> and press [Enter].\n\nIf you cannot find the CFG file that you need, request "
        "the file from the manufacturer of the board or option or from your computer dealer.";
    path_field.next = &list;
    list.previous = &path_field;
    cui_group_def group{};
    group.title = prompt;
    group.title_col = 1;
    group.first = &path_field;
    cui_button_def cancel{};
    cancel.text = "Cancel";
    cancel.result = 1;
    cancel.help = kCancelHelp;
    cancel.hotkey = 0x011B;
    cui_button_def sort{};
    sort.text = "Sort Files";
    sort.result = 6;
    sort.help =
        "\nSelect <Sort Files> to specify a different sort sequence for the configuration (CFG) files "
        "displayed.";
    cui_button_def ok{};
    ok.text = "Ok";
    ok.result = 2;
    ok.help = kOkHelp;
    ok.hotkey = 0x1C0D;
    ok.link = &sort;
    sort.back = &ok;
    sort.link = &cancel;
    cancel.back = &sort;
    const cui_handle h = cui_create(kCuiDialog, 0, title, nullptr, &group, &ok);
    if (h < 0) return {};
    cui_display(h);
    cui_set(h, kCuiSetFocusField, &list);

    std::vector<FsEntry> out;
    enum class Step { go_on, cancel, chosen };
    // The typed path applied: a listed directory or pattern, a file chosen, or the dialog ended.
    auto apply_typed = [&]() -> Step {
        cui_status_show(kPleaseWait);
        state.text = path_text;
        PathClass cls = fs_resolve_path(state);
        set_text(path_text, state.text);
        cui_set(h, kCuiSetField, &path_field);
        // The list stays as it was and the cursor goes back to the path to be corrected.
        if (cls == PathClass::unusable) {
            cui_status_hide();
            cui_set(h, kCuiSetFocusField, &path_field);
            cui_set(h, kCuiSetField, &path_field);
            return Step::go_on;
        }
        if (cls == PathClass::failed) {
            cui_status_hide();
            return Step::cancel;
        }
        // A single file ends the dialog at once, and marks in the list are not taken along.
        if (cls == PathClass::file) {
            out.push_back({state.text, includes_of(directory_of(state.text), state.text)});
            cui_status_hide();
            return Step::chosen;
        }
        if (cls == PathClass::new_name) {
            msg_box(kBoxWarning, kNoSuchFile);
            const std::string file = file_of(state.listing);
            // The name that was not found gives way to a wildcard with the same extension: NEW.CFG
            // becomes *.CFG. Without a dot, min yields the end of the name and just "*" is left.
            state.listing =
                directory_of(state.listing) + "*" + file.substr(std::min(file.find('.'), file.size()));
            state.text = state.listing;
            set_text(path_text, state.text);
            cui_set(h, kCuiSetField, &path_field);
        }
        // This only informs; the marks go whatever the answer.
        if (std::any_of(shown.marks.begin(), shown.marks.end(), [](uint8_t m) { return m != 0; }))
            msg_box(kBoxCaution, kMarksLost);
        // The path is resolved by now, so list_dir is called directly, without the language and US
        // steps of list_pattern.
        l = {directory_of(state.listing), list_dir(directory_of(state.listing), file_of(state.listing))};
        // The board type and sort order chosen earlier stay in force for the new directory.
        shown.filter(shown.mask);
        list.value = shown.marks.data();
        list.extra = shown.items.c_str();
        cui_status_hide();
        // The list has new pointers and a new length, so the group is handed over again.
        cui_set(h, kCuiSetGroup, &group);
        return Step::go_on;
    };

    cui_result r{};
    Step step = Step::go_on;
    // Codes 1, 2 and 6 are the results given to the Cancel, Ok and Sort Files buttons above; the
    // other cases concern the path field.
    while (step == Step::go_on) {
        cui_run(h, &r);
        if (r.code == 1) {
            step = Step::cancel;
        } else if (r.code == 2) {
            cui_status_show(kPleaseWait);
            // Files are taken in the order shown, and their includes are read now, before the
            // caller asks for another diskette. With nothing marked the result is empty, as after
            // Cancel.
            for (size_t k = 0; k < shown.shown.size() && !l.files.empty(); ++k)
                if (shown.marks[k]) out.push_back(entry_of(l, shown.shown[k], true));
            cui_status_hide();
            step = Step::chosen;
        } else if (r.code == 6) {
            if (sort_files(shown)) {
                list.value = shown.marks.data();
                list.extra = shown.items.c_str();
                cui_set(h, kCuiSetGroup, &group);
            }
            cui_set(h, kCuiSetFocusField, &list);
        } else if (r.field == &path_field && (r.code == kCuiResultEnter || r.code == kCuiResultDoubleClick)) {
            // Clearing the flag keeps a later move out of the field from applying the same path
            // again. Enter takes the text as typed, so a file name here picks that file.
            path_field.flags &= uint16_t(~kCuiModified);
            step = apply_typed();
        } else if (r.field == &path_field && r.code == kCuiResultLeft) {
            // Remembered before the flag is cleared. Merely passing through the field tidies the
            // text but does not reload the list.
            const bool modified = (path_field.flags & kCuiModified) != 0;
            path_field.flags &= uint16_t(~kCuiModified);
            // On leaving, a file name is widened to a pattern first, so this way leads to a
            // listing where Enter would pick the file.
            set_text(path_text, tidy_left_text(path_text));
            cui_set(h, kCuiSetField, &path_field);
            if (modified) step = apply_typed();
        }
    }
    cui_close(h);
    if (step != Step::chosen) out.clear();
    return out;
}

}  // namespace mainmenu
