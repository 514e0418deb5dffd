// DIR [path] [switches]: the volume, the directory's absolute name, an entry a line and the totals;
// the switches (dir_options.hpp) choose the entries, their order and the form.

#include <algorithm>
#include <cctype>

#include "tools/command/command_line.hpp"
#include "tools/command/dir_format.hpp"
#include "tools/command/dir_options.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/program_search.hpp"
#include "tools/command/shell.hpp"
#include "tools/command/volume_header.hpp"

namespace pcsim::command {

namespace {

// Parses the switches of DIRCMD and then those of the command line into one DirOptions, and lets a
// Listing search, filter, sort and print each directory. Listing keeps the running totals and the
// line count for the page pause across the whole walk, so cmd_dir can print the totals at the end.
// Text that must count towards a page goes through Listing::line, or is added with count.
constexpr unsigned kPageLines = 23;  // a screenful above the pause prompt
// Asks the search for hidden, system and directory entries as well; listed() then decides which
// are shown.
constexpr uint8_t kEveryEntry = attr::directory | attr::hidden | attr::system;

bool is_dot_entry(const std::string& name) {
    return name == "." || name == "..";
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string join_dir(const std::string& dir, const std::string& name) {
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

bool listed(const DirEntry& e, const DirOptions& opt) {
    const DirAttributeFilter& f = opt.attributes;
    // Hidden and system entries stay out unless an attribute filter was given; with one, only its
    // must and must_not bits decide.
    if (!f.given && (e.attr & (attr::hidden | attr::system))) return false;
    if ((e.attr & f.must) != f.must || (e.attr & f.must_not)) return false;
    return !(opt.bare && is_dot_entry(e.name));
}

std::pair<std::string, std::string> name_and_ext(const std::string& name) {
    // A.TXT splits into A and TXT. The dot entries stay whole, or their names would come out
    // empty.
    size_t dot = is_dot_entry(name) ? std::string::npos : name.find('.');
    if (dot == std::string::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// <0, 0, >0 as a sorts before, with or after b under one key.
int compare(const DirEntry& a, const DirEntry& b, char key) {
    auto [an, ae] = name_and_ext(a.name);
    auto [bn, be] = name_and_ext(b.name);
    switch (key) {
        case 'N':
            return an != bn ? an.compare(bn) : ae.compare(be);
        case 'E':
            return ae.compare(be);
        case 'D': {
            // The date fills the upper 16 bits and the time the lower 16, so time counts only
            // between equal dates.
            uint32_t at = uint32_t(a.date) << 16 | a.time, bt = uint32_t(b.date) << 16 | b.time;
            return at < bt ? -1 : at > bt;
        }
        case 'S':
            return a.size < b.size ? -1 : a.size > b.size;
        default: {  // G: directories first
            bool ad = a.attr & attr::directory, bd = b.attr & attr::directory;
            return ad == bd ? 0 : (ad ? -1 : 1);
        }
    }
}

void sort_entries(std::vector<DirEntry>& entries, const std::vector<DirSortKey>& order) {
    if (order.empty()) return;
    // A stable sort keeps entries that tie under every key in the order the search gave them.
    std::stable_sort(entries.begin(), entries.end(), [&order](const DirEntry& a, const DirEntry& b) {
        for (const DirSortKey& k : order) {
            int c = compare(a, b, k.key);
            // The first key that differs decides, and reverse turns round that key alone: with E
            // reversed and then N, A.TXT comes before ABC.DAT, but before AB.TXT as well.
            if (c != 0) return k.reverse ? c > 0 : c < 0;
        }
        return false;
    });
}

// Prints directories and adds up what it printed. It holds references to the shell and the
// options, so both must outlive it.
class Listing {
  public:
    Listing(Shell& sh, const DirOptions& opt) : sh_(sh), opt_(opt) {}

    // Lines written around the listing that fill the page too.
    void count(unsigned lines) { lines_ += lines; }

    void line(std::string_view text) {
        sh_.out_line(text);
        // With 2 lines counted beforehand, the pause comes after the 21st line written here. The
        // test is for equality, so count() must not carry the number past kPageLines.
        if (opt_.pause && ++lines_ == kPageLines) pause();
    }

    // Lists the entries of `dir` that `name` matches; false when there are none.
    bool list(const std::string& dir, const std::string& name) {
        std::vector<DirEntry> found, entries;
        // The result is not looked at: a failed search that finds nothing is treated as an empty
        // directory.
        sh_.dos().find(join_dir(dir, name), kEveryEntry, found);
        for (DirEntry& e : found) {
            if (!listed(e, opt_)) continue;
            entries.push_back(e);
        }
        // Leaves before any heading is written, so with /S a directory without matches prints
        // nothing.
        if (entries.empty()) return false;
        sort_entries(entries, opt_.order);
        // Set before the first line of this directory, since a pause at any line names it.
        dir_ = dir;
        // Done after sorting, on this list only; walk() makes its own search and goes down with
        // the names as found.
        if (opt_.lower) {
            for (DirEntry& e : entries) e.name = lower(e.name);
        }
        if (!opt_.bare && opt_.subdirs) {
            line(" Directory of " + dir);
            line("");
        }
        uint64_t bytes = 0;
        std::string row;
        for (const DirEntry& e : entries) {
            bytes += e.size;
            if (opt_.bare) {
                line(opt_.subdirs ? join_dir(opt_.lower ? lower(dir) : dir, e.name) : e.name);
            } else if (opt_.wide) {
                row += dir_wide_cell(e);
                if (++cells_ % kDirWideColumns == 0) line(flush(row));
            } else {
                line(dir_entry_line(e));
            }
        }
        // Writes the last row when it is not full. The cell count then restarts, so the next
        // directory begins a new row.
        if (!row.empty()) line(flush(row));
        cells_ = 0;
        files_ += unsigned(entries.size());
        bytes_ += bytes;
        if (!opt_.bare && opt_.subdirs) {
            line(dir_count_line(unsigned(entries.size()), bytes));
            line("");
        }
        return true;
    }

    // The directory and, with /S, every directory below it.
    void walk(const std::string& dir, const std::string& name) {
        list(dir, name);
        if (!opt_.subdirs) return;
        std::vector<DirEntry> subdirs;
        // Searches for *.* instead of the wanted name, so that *.TXT with /S also reaches
        // directories whose own names do not match.
        sh_.dos().find(join_dir(dir, "*.*"), kEveryEntry, subdirs);
        for (const DirEntry& e : subdirs) {
            // Without the dot test, the entry "." would lead back into the same directory without
            // end.
            if ((e.attr & attr::directory) && !is_dot_entry(e.name)) walk(join_dir(dir, e.name), name);
        }
    }

    unsigned files() const { return files_; }
    uint64_t bytes() const { return bytes_; }

  private:
    // Drops the padding after the last cell and leaves row empty for the next cells.
    static std::string flush(std::string& row) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        std::string out;
        out.swap(row);
        return out;
    }

    void pause() {
        sh_.out(msg::kPause);
        sh_.dos().read_key();
        sh_.out("\r\n");
        lines_ = 0;
        line("(continuing " + dir_ + ")");
    }

    Shell& sh_;
    const DirOptions& opt_;
    unsigned lines_ = 0, cells_ = 0, files_ = 0;
    uint64_t bytes_ = 0;
    std::string dir_;
};

}  // namespace

void cmd_dir(Shell& sh, std::string_view tail) {
    DirOptions opt;
    if (std::optional<std::string> preset = sh.dos().env_get("DIRCMD")) {
        if (std::optional<std::string> err = parse_dir_words(*preset, opt)) {
            sh.out_line(*err);
            sh.out_line(msg::kErrorInEnvironment);
            return;
        }
    }
    opt.paths.clear();  // DIRCMD presets switches only
    if (std::optional<std::string> err = parse_dir_words(tail, opt)) {
        sh.out_line(*err);
        return;
    }
    std::string path = opt.paths.empty() ? "" : opt.paths.front();
    uint8_t drive = drive_of(sh, path);
    if (!sh.dos().drive_exists(drive)) {
        sh.out_line(msg::kInvalidDrive);
        return;
    }
    std::string pattern = search_pattern(sh, path, true);
    std::string dir = absolute_dir(sh, dir_part(pattern));
    std::string name = pattern.substr(dir_part(pattern).size());

    Listing listing(sh, opt);
    if (!opt.bare) {
        sh.out("\r\n");
        if (!write_volume_line(sh, drive)) return;
        // The blank line and the volume line went straight to the shell, so they are added here.
        listing.count(2);
        if (!opt.subdirs) {
            listing.line(" Directory of " + dir);
            listing.line("");
        }
    }
    listing.walk(dir, name);
    // Directories count as files here, so a listing of directories alone is not "not found".
    if (listing.files() == 0) {
        sh.out_line(msg::kFileNotFound);
        return;
    }
    if (opt.bare) return;
    if (opt.subdirs) listing.line("Total files listed:");
    listing.line(dir_count_line(listing.files(), listing.bytes()));
    uint64_t free = 0;
    sh.dos().free_space(drive, free);
    listing.line(dir_free_line(free));
}

}  // namespace pcsim::command
