/*
 * Plays DOS from memory for tests. Files, directories and programs are kept under absolute paths
 * such as "A:\DIR\X.TXT"; paths passed through the DosApi calls go through resolve to become such
 * keys, while add_file and add_program take finished keys. Redirections form one stack for input
 * and one for output, and reading and writing use the top of the stack before they turn to the
 * typed input or the screen. Programs are functions that receive this object, so they can write,
 * read and change files like a real one.
 */
#include "tools/command/fake_dos.hpp"

#include <cctype>

#include "platform/storage/dos_path.hpp"
#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"

namespace pcsim::command::testing {

namespace {

// 8 + 3 form with wildcards as ?, for matching.
std::string fcb(std::string_view name) {
    std::string out(11, ' ');
    size_t dot = name.find('.');
    auto fill = [&out](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j) out[at + j] = '?';
                return;
            }
            out[at + i] = part[i];
        }
    };
    fill(name.substr(0, dot), 0, 8);
    if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
    return out;
}

// Compares the padded forms, so a ? also matches the blank of a shorter name: "A?.TXT" finds
// "A.TXT". The comparison is case-sensitive.
bool matches(std::string_view pattern, std::string_view name) {
    std::string p = fcb(pattern), n = fcb(name);
    for (size_t i = 0; i < 11; ++i) {
        if (p[i] != '?' && p[i] != n[i]) return false;
    }
    return true;
}

std::string base_name(const std::string& abs) {
    return abs.substr(abs.rfind('\\') + 1);
}

}  // namespace

FakeDos::FakeDos() {
    // Roots are the entries that keep their trailing backslash; a length of 3 is how the other
    // methods recognise them.
    for (uint8_t d : drives) dirs.insert(std::string(1, char('A' + d)) + ":\\");
}

// Returns the absolute path, or an empty string when the path cannot be resolved or its drive is
// not in drives. Callers rely on that empty string as the failure sign. A path with wildcards is
// resolved with its last component as a pattern.
std::string FakeDos::resolve(std::string_view path) const {
    storage::DosPathResult r = storage::resolve_dos_path(
        path, drive,
        [this](uint8_t d) {
            auto c = cwd.find(d);
            return c == cwd.end() ? std::string() : c->second;
        },
        has_wildcards(path) ? storage::LastComponent::pattern : storage::LastComponent::name);
    if (r.error != DosError::none || !drives.count(r.path.drive)) return {};
    return storage::format_dos_path(r.path);
}

std::string FakeDos::parent_of(const std::string& abs) const {
    size_t cut = abs.rfind('\\');
    // A backslash at index 2 is the root's own and must stay: "A:\X" gives "A:\", but "A:\D\X"
    // gives "A:\D". A root is its own parent.
    return cut == 2 ? abs.substr(0, 3) : abs.substr(0, cut);
}

void FakeDos::add_file(const std::string& path, const std::string& data) {
    files[path] = data;
    // Creates the missing directories upwards and stops at the first that exists. The root ends
    // the climb at the latest, because inserting it a second time fails.
    for (std::string p = parent_of(path); dirs.insert(p).second; p = parent_of(p)) {
    }
}

void FakeDos::add_program(const std::string& path, Program behaviour) {
    // The content gives the program an entry in files; exec finds the behaviour by path and does
    // not look at these bytes.
    add_file(path, "MZ");
    programs[path] = std::move(behaviour);
}

std::string FakeDos::file(const std::string& path) const {
    auto f = files.find(path);
    return f == files.end() ? std::string() : f->second;
}

void FakeDos::write_out(std::string_view bytes) {
    if (!redirect_out_.empty()) {
        files[redirect_out_.back()] += bytes;
    } else {
        screen += bytes;
    }
}

// An empty line comes back as an empty string, the end of input as nullopt; callers have to tell
// the two apart. A last line without a newline still counts as a line.
std::optional<std::string> FakeDos::read_line() {
    if (!redirect_in_.empty()) {
        std::string& in = redirect_in_.back();
        if (in.empty()) return std::nullopt;
        size_t end = in.find('\n');
        std::string line = in.substr(0, end);
        in.erase(0, end == std::string::npos ? in.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    if (typed_lines.empty()) return std::nullopt;
    std::string line = typed_lines.front();
    typed_lines.pop_front();
    // The echo goes straight to the screen, even while output is redirected.
    screen += line + "\r\n";
    return line;
}

std::optional<char> FakeDos::read_key() {
    if (!redirect_in_.empty()) {
        std::string& in = redirect_in_.back();
        if (in.empty()) return std::nullopt;
        char c = in.front();
        in.erase(0, 1);
        return c;
    }
    if (typed_keys.empty()) return std::nullopt;
    char c = typed_keys.front();
    typed_keys.pop_front();
    return c;
}

bool FakeDos::select_drive(uint8_t d) {
    if (!drives.count(d)) return false;
    drive = d;
    return true;
}

DosError FakeDos::current_dir(uint8_t d, std::string& out) {
    if (!drives.count(d)) return DosError::invalid_drive;
    out = cwd.count(d) ? cwd[d] : "";
    return DosError::none;
}

DosError FakeDos::change_dir(std::string_view path) {
    std::string abs = resolve(path);
    if (abs.empty()) return DosError::invalid_drive;
    if (!dirs.count(abs)) return DosError::path_not_found;
    // Keyed by the drive in the path, so the current drive does not change. The part after "A:\"
    // is stored, which is empty for the root.
    cwd[uint8_t(abs[0] - 'A')] = abs.substr(3);
    return DosError::none;
}

DosError FakeDos::make_dir(std::string_view path) {
    std::string abs = resolve(path);
    if (abs.empty() || abs.size() <= 3 || dirs.count(abs) || files.count(abs) ||
        !dirs.count(parent_of(abs))) {
        return DosError::access_denied;
    }
    dirs.insert(abs);
    return DosError::none;
}

DosError FakeDos::remove_dir(std::string_view path) {
    std::string abs = resolve(path);
    if (!dirs.count(abs) || abs.size() <= 3) return DosError::path_not_found;
    // Looking at direct children is enough for trees built by add_file and make_dir, since a
    // deeper entry has a directory in between.
    for (const auto& [f, data] : files) {
        if (parent_of(f) == abs) return DosError::access_denied;
    }
    for (const std::string& d : dirs) {
        if (d != abs && parent_of(d) == abs) return DosError::access_denied;
    }
    dirs.erase(abs);
    return DosError::none;
}

DosError FakeDos::remove_file(std::string_view path) {
    return files.erase(resolve(path)) ? DosError::none : DosError::file_not_found;
}

DosError FakeDos::rename(std::string_view from, std::string_view to) {
    std::string a = resolve(from), b = resolve(to);
    if (!files.count(a)) return DosError::file_not_found;
    if (files.count(b) || dirs.count(b)) return DosError::access_denied;
    files[b] = files[a];
    files.erase(a);
    return DosError::none;
}

DosError FakeDos::get_attributes(std::string_view path, uint8_t& a) {
    std::string abs = resolve(path);
    if (files.count(abs)) {
        a = attr::archive;
        return DosError::none;
    }
    // A root has no directory entry of its own, so it falls through to file_not_found.
    if (dirs.count(abs) && abs.size() > 3) {
        a = attr::directory;
        return DosError::none;
    }
    return DosError::file_not_found;
}

DosError FakeDos::find(std::string_view pattern, uint8_t search_attr, std::vector<DirEntry>& out) {
    std::string abs = resolve(pattern);
    if (abs.empty()) return DosError::invalid_drive;
    std::string dir = parent_of(abs), name = base_name(abs);
    if (!dirs.count(dir)) return DosError::path_not_found;
    out.clear();
    // The dot entries appear in a subdirectory when the pattern is eleven question marks once
    // expanded, as "*.*" is. Their date 0x21 is 1 January 1980.
    if ((search_attr & attr::directory) && dir.size() > 3 && fcb(name) == std::string(11, '?')) {
        out.push_back({".", attr::directory, 0, 0, 0x21});
        out.push_back({"..", attr::directory, 0, 0, 0x21});
    }
    for (const std::string& d : dirs) {
        if ((search_attr & attr::directory) && d.size() > 3 && parent_of(d) == dir &&
            matches(name, base_name(d))) {
            out.push_back({base_name(d), attr::directory, 0, 0, 0x21});
        }
    }
    for (const auto& [f, data] : files) {
        auto a = file_attrs.find(f);
        uint8_t attributes = a == file_attrs.end() ? attr::archive : a->second;
        // Hidden and system files are left out unless the search attribute names those bits; other
        // attribute bits do not exclude a file.
        if ((attributes & (attr::hidden | attr::system) & ~search_attr) != 0) continue;
        auto d = file_dates.find(f);
        // Files without a set date get 1 January 1991, and the time 0x6000 is 12:00, so listings
        // come out the same on every run.
        uint16_t date = d == file_dates.end() ? 0x1621 : d->second;
        if (parent_of(f) == dir && matches(name, base_name(f))) {
            out.push_back({base_name(f), attributes, uint32_t(data.size()), 0x6000, date});
        }
    }
    return out.empty() ? DosError::no_more_files : DosError::none;
}

DosError FakeDos::read_file(std::string_view path, std::string& data) {
    auto f = files.find(resolve(path));
    if (f == files.end()) return DosError::file_not_found;
    data = f->second;
    return DosError::none;
}

CopyResult FakeDos::copy_file(std::string_view from, std::string_view to, CopyInto into) {
    std::string data;
    // The source is read first, so a missing source is reported as such even when the target is
    // bad too.
    if (DosError e = read_file(from, data); e != DosError::none) return {e, true};
    std::string abs = resolve(to);
    if (abs.empty() || !dirs.count(parent_of(abs)) || dirs.count(abs))
        return {DosError::path_not_found, false};
    if (into == CopyInto::join_next) {
        // Also creates the target when it does not exist yet.
        files[abs] += data;
    } else {
        files[abs] = data;
    }
    return {};
}

DosError FakeDos::volume_label(uint8_t d, std::string& label) {
    if (!drives.count(d)) return DosError::invalid_drive;
    label = labels.count(d) ? labels[d] : "";
    return DosError::none;
}

DosError FakeDos::redirect(int handle, std::string_view path, RedirectMode mode, int& saved) {
    std::string abs = resolve(path);
    if (handle == 0) {
        auto f = files.find(abs);
        if (f == files.end()) return DosError::file_not_found;
        // Pushes a copy of the content: reading eats up the copy and leaves the file itself whole.
        redirect_in_.push_back(f->second);
        saved = int(redirect_in_.size());
        return DosError::none;
    }
    if (abs.empty() || !dirs.count(parent_of(abs))) return DosError::path_not_found;
    // Indexing creates a missing file, so append mode starts a new one too; an existing file keeps
    // its content in append mode.
    if (mode == RedirectMode::write || !files.count(abs)) files[abs].clear();
    redirect_out_.push_back(abs);
    saved = int(redirect_out_.size());
    return DosError::none;
}

// Drops the newest redirection and ignores the saved value, so redirections have to be undone in
// reverse order. Each call needs a successful redirect of the same handle before it, as popping an
// empty stack is undefined.
void FakeDos::restore(int handle, int) {
    if (handle == 0) {
        redirect_in_.pop_back();
    } else {
        redirect_out_.pop_back();
    }
}

ExecResult FakeDos::exec(std::string_view program, std::string_view tail) {
    std::vector<std::string> args;
    for (size_t i = 0; i < tail.size();) {
        while (i < tail.size() && is_blank(tail[i])) ++i;
        size_t start = i;
        while (i < tail.size() && !is_blank(tail[i])) ++i;
        if (i > start) args.emplace_back(tail.substr(start, i - start));
    }
    std::string abs = resolve(program);
    auto p = programs.find(abs);
    // A file that exists but has no behaviour counts as not startable.
    if (p == programs.end()) return {files.count(abs) ? ExecStatus::failed : ExecStatus::not_found, 0, 0};
    // Recorded before the program runs, so a program that starts another stands ahead of it in
    // runs.
    runs.push_back({abs, args});
    // Braced values are evaluated left to right, so a term_type that the program sets while
    // running is the one reported. It is then reset and does not carry over to the next run.
    ExecResult r{ExecStatus::ran, p->second(*this, args), term_type};
    term_type = 0;
    return r;
}

std::optional<std::string> FakeDos::env_get(std::string_view name) {
    // The "=" belongs to the comparison; without it a search for PATH would also match PATHX.
    std::string want = upper(name) + "=";
    for (const std::string& e : env) {
        if (upper(e.substr(0, want.size())) == want) return e.substr(want.size());
    }
    return std::nullopt;
}

// Builds the new list aside and stores it only if it fits, so a refused change leaves the old
// value in place. A changed variable moves to the end, and an empty value just removes it.
bool FakeDos::env_set(std::string_view name, std::string_view value) {
    std::string want = upper(name) + "=";
    std::vector<std::string> next;
    for (const std::string& e : env) {
        if (upper(e.substr(0, want.size())) != want) next.push_back(e);
    }
    if (!value.empty()) next.push_back(std::string(name) + "=" + std::string(value));
    size_t used = 0;
    // Counts one extra byte for each string and one more for the whole block: "A=1" alone needs 4
    // + 1 = 5.
    for (const std::string& e : next) used += e.size() + 1;
    if (used + 1 > env_capacity) return false;
    env = next;
    return true;
}

}  // namespace pcsim::command::testing
