/*
 * Serves DOS file, directory, search and label calls from a directory tree on the host. A DOS path
 * is resolved one component at a time by listing host directories and matching 8.3 names; the host
 * spelling found there is used for the POSIX calls, whose errno becomes a DOS error. Open files
 * and searches live in the caller's FileRef and FindState, while the object keeps only caches of
 * descriptors, listings and search directories that can be rebuilt. Calls make sure the root is
 * present before they use it, split off hard links before changing a file, and drop kept
 * descriptors before renaming, deleting or changing attributes.
 */
#include "platform/storage/host_dir_fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>

#include "platform/storage/dos_path.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/host_attr_store.hpp"
#include "platform/storage/search_rules.hpp"

namespace pcsim::storage {
namespace {

// Evaluates `expr` once and leaves the calling function on an error. The do/while makes it one
// statement, so it also works under an unbraced if.
#define RETURN_IF_ERROR(expr)                                      \
    do {                                                           \
        if (DosError e_ = (expr); e_ != DosError::none) return e_; \
    } while (0)

constexpr uint8_t kFileSidecarBits = attr::hidden | attr::system | attr::archive;
// A directory's read-only bit stays in the sidecar because taking write permission from a host
// directory would stop entries being created in it.
constexpr uint8_t kDirSidecarBits = kFileSidecarBits | attr::read_only;

// An empty parent stands for the root, so the result never gains a leading slash: "" and "A" give
// "A", "A" and "B" give "A/B".
std::string join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// 32-bit FNV-1a; the product wraps modulo 2^32. The cast keeps bytes from 0x80 up from being
// sign-extended, which would change the hash where char is signed. Hashes are stored in FindState,
// so they must come out the same in another process.
uint32_t fnv1a(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// The DOS path of a directory in a stable form: its 8.3 names joined by '\'.
uint32_t directory_hash(PathView path) {
    // The root has no names and hashes the empty text, giving the starting value 2166136261 rather
    // than 0.
    std::string text;
    for (const Name83& n : path) {
        text += '\\';
        text.append(n.data(), n.size());
    }
    return fnv1a(text);
}

// Folds the hash to the 16 bits FindState::check can hold. Two names may share a value, so
// find_next treats a match as a hint and prefers the nearest one.
uint16_t name_check(const Name83& name) {
    const uint32_t h = fnv1a(std::string_view(name.data(), name.size()));
    return static_cast<uint16_t>(h ^ (h >> 16));
}

// Tested before a new host name is made from a DOS name: create_file, rename and make_dir refuse
// bytes from 0x80 up.
bool ascii_name(const Name83& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// ENOENT becomes path_not_found here; callers that need another error for a vanished file test for
// ENOENT before calling.
DosError from_errno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return DosError::path_not_found;
        case EACCES:
        case EPERM:
        case EROFS:
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
            return DosError::access_denied;
        case EIO:
            return DosError::general_failure;
        default:
            return DosError::access_denied;
    }
}

DosError set_mtime(const std::string& abs, DosStamp stamp) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Slot 0 is the access time, which UTIME_OMIT leaves alone; slot 1 is the modification time,
    // the one DOS sees.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix_time_from_stamp(stamp));
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, abs.c_str(), times, 0) != 0) return from_errno(errno);
    return DosError::none;
}

// Closes its descriptor at the end of the scope; -1 means none. It must not be copied, since both
// copies would close the same number.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Before the first write to a file that has other names (a new machine's diskette files are hard
// links to the build's), the file gets an inode of its own, so that the write reaches no other
// name: a copy (of the bytes when `keep_bytes`, else empty) with the file's mode and times replaces
// the name. The DOS attributes go with the name. A copy that cannot be made (the host's disk full)
// leaves the file as it was and refuses the write. A file that is gone is left to the caller.
DosError own_inode(const std::string& abs, bool keep_bytes) {
    struct stat st;
    if (::stat(abs.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return DosError::none;
    // The copy is made in the file's own directory because rename cannot cross file systems.
    // mkostemp fills in the X's in place, so `temp` holds the real name afterwards.
    std::string temp = abs.substr(0, abs.rfind('/')) + "/.pcsim-copy-XXXXXX";
    Fd out;
    out.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out.fd < 0) return DosError::access_denied;
    bool ok = true;
    // Callers about to truncate the file pass false and save the copying.
    if (keep_bytes) {
        Fd in;
        in.fd = ::open(abs.c_str(), O_RDONLY | O_CLOEXEC);
        ok = in.fd >= 0;
        char buf[64 * 1024];
        while (ok) {
            const ssize_t n = ::read(in.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            // write may take fewer bytes than asked, so the rest is offered again; a result of 0
            // or an error ends both loops.
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = ::write(out.fd, buf + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                done += w;
            }
        }
    }
    // mkostemp creates the file with mode 0600, so the old mode is put back. The times come after
    // the last write, which would otherwise move them.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::fchmod(out.fd, st.st_mode & 07777) == 0 && ::futimens(out.fd, times) == 0;
    // After this the name leads to a new inode. Descriptors opened earlier still reach the old
    // one; file_fd notices the difference and reopens.
    ok = ok && ::rename(temp.c_str(), abs.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return DosError::access_denied;
    }
    return DosError::none;
}

// A host entry's DOS attribute: read-only from a file's owner write permission, the rest from the
// bits the directory's sidecar keeps for it.
uint8_t dos_attributes(bool is_dir, mode_t mode, uint8_t kept) {
    if (is_dir) return static_cast<uint8_t>(attr::directory | (kept & kDirSidecarBits));
    // Only the owner's write bit counts: mode 0644 is writable, 0444 and 0464 are read-only.
    const uint8_t ro = (mode & S_IWUSR) ? 0 : attr::read_only;
    return static_cast<uint8_t>(ro | (kept & kFileSidecarBits));
}

// Marks `ref` modified; a file without the archive bit gets it at once, in its directory's sidecar.
void note_modified(FileRef& ref, const std::string& abs) {
    ref.flags |= file_flag::modified;
    // The bit is set in `ref` as well, so later writes through the same record skip the sidecar.
    if (!(ref.attr & attr::archive)) {
        const std::string parent = abs.substr(0, abs.rfind('/'));
        Name83 name;
        std::memcpy(name.data(), ref.name, 11);
        set_host_attr_bits(parent, name, static_cast<uint8_t>(host_attr_bits(parent, name) | attr::archive));
        ref.attr |= attr::archive;
    }
}

// DOS sizes have 32 bits; a larger host file is shown as 0xFFFFFFFF bytes.
FindEntry to_find_entry(const Name83& name, uint8_t attributes, const struct stat& st) {
    const DosStamp s = stamp_from_unix_time(st.st_mtime);
    return found_entry(name, attributes, s.time, s.date,
                       static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF)));
}

}  // namespace

HostDirFs::HostDirFs(std::string root) : given_root_(std::move(root)) {
    // The result is dropped: a directory that is not there yet does not fail construction, and
    // later calls try again.
    ready();
}

HostDirFs::~HostDirFs() {
    forget_fds();
}

void HostDirFs::forget_fds() {
    for (const KeptFd& k : kept_fds_) ::close(k.fd);
    kept_fds_.clear();
}

// Returns a descriptor for the open file, reusing a kept one when path and flags match. It belongs
// to kept_fds_, so callers must not close it. On -1 the caller tells the cases apart by errno and
// `abs`: errno 0 with `abs` unset means a bad record, errno 0 with `abs` set means the path does
// not resolve to a place inside the root, and another errno comes from the host call that failed.
int HostDirFs::file_fd(const FileRef& ref, int flags, std::string& abs) {
    constexpr size_t kKept = 4;
    errno = 0;
    if (ref.backend != static_cast<uint8_t>(FileBackend::host)) return -1;
    const std::string rel(ref.host_path, strnlen(ref.host_path, sizeof ref.host_path));
    if (rel.empty()) return -1;
    abs = absolute(rel);
    for (auto k = kept_fds_.begin(); k != kept_fds_.end(); ++k) {
        if (k->abs != abs || k->flags != flags) continue;
        struct stat st;
        // The same path may by now lead to another file, after own_inode or a change on the host.
        // Device and inode must still agree, or reads and writes would go to the replaced file.
        if (::stat(abs.c_str(), &st) == 0 && st.st_dev == k->dev && st.st_ino == k->ino) return k->fd;
        ::close(k->fd);
        kept_fds_.erase(k);
        // erase invalidates the iterator, so the loop has to end here.
        break;
    }
    if (!inside_root(abs)) {
        errno = 0;
        return -1;
    }
    const int fd = ::open(abs.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // Identity is taken from the descriptor, not from the name, so it describes the file really
    // opened even if the name changes in between.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    // The front is the descriptor opened longest ago; reuse does not move an entry back.
    if (kept_fds_.size() == kKept) {
        ::close(kept_fds_.front().fd);
        kept_fds_.erase(kept_fds_.begin());
    }
    kept_fds_.push_back({abs, flags, st.st_dev, st.st_ino, fd});
    return fd;
}

// Checks that the root is still a directory and resolves it again from given_root_ if it has gone,
// so a directory that disappears and comes back works without a new object.
DosError HostDirFs::ready() {
    if (!root_.empty()) {
        struct stat st;
        if (::stat(root_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::none;
        root_.clear();
    }
    char buf[PATH_MAX];
    if (!::realpath(given_root_.c_str(), buf)) return DosError::not_ready;
    struct stat st;
    if (::stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::not_ready;
    // The root is stored in realpath form because inside_root compares it with other realpath
    // results.
    root_ = buf;
    return DosError::none;
}

std::string HostDirFs::absolute(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
}

// Resolves links and then compares prefixes. The character after the prefix must be '/': with root
// "/a/disk", "/a/disk/x" is inside but "/a/disk2/x" is not. A path that does not exist gives
// false, since realpath fails.
bool HostDirFs::inside_root(const std::string& abs) const {
    char buf[PATH_MAX];
    if (!::realpath(abs.c_str(), buf)) return false;
    const std::string_view real(buf);
    return real == root_ ||
           (real.size() > root_.size() && real.substr(0, root_.size()) == root_ && real[root_.size()] == '/');
}

DosError HostDirFs::list(const std::string& rel, std::vector<HostEntry>& out) const {
    out.clear();
    const std::string dir = absolute(rel);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return DosError::path_not_found;
    while (const dirent* de = ::readdir(d)) {
        const std::string host_name = de->d_name;
        const std::optional<Name83> name = parse_name83(host_name, NameSyntax::host);
        if (!name) continue;  // ".", "..", our own files, names DOS cannot show
        HostEntry e;
        e.name = *name;
        e.host_name = host_name;
        const std::string abs = dir + "/" + host_name;
        struct stat lst;
        if (::lstat(abs.c_str(), &lst) != 0) continue;
        if (::stat(abs.c_str(), &e.st) != 0) continue;  // dangling link
        if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) continue;
        e.is_dir = S_ISDIR(e.st.st_mode);
        // Only links need the check. An escaping entry stays in the list, marked, so that its name
        // still counts as taken and its directory as not empty.
        e.escapes = S_ISLNK(lst.st_mode) && !inside_root(abs);
        out.push_back(std::move(e));
    }
    ::closedir(d);
    // Sorting by 8.3 name, then by host name, puts entries with the same 8.3 name side by side.
    // unique keeps the first, so the lower host name is the one DOS reaches, whatever order
    // readdir gave. The order also gives a search position its meaning.
    std::sort(out.begin(), out.end(), [](const HostEntry& a, const HostEntry& b) {
        return a.name != b.name ? a.name < b.name : a.host_name < b.host_name;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const HostEntry& a, const HostEntry& b) { return a.name == b.name; }),
              out.end());
    return DosError::none;
}

DosError HostDirFs::resolve_dir(PathView path, std::string& rel) const {
    // An empty path leaves `rel` empty, which is the root. Components are compared by 8.3 name,
    // but `rel` collects the host's own spelling.
    rel.clear();
    std::vector<HostEntry> entries;
    for (const Name83& name : path) {
        RETURN_IF_ERROR(list(rel, entries));
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const HostEntry& e) { return e.name == name; });
        if (it == entries.end() || !it->is_dir || it->escapes) return DosError::path_not_found;
        rel = join(rel, it->host_name);
    }
    return DosError::none;
}

// Finds the last component of `path` in its parent directory; `out.entry` stays empty when the name
// is free. An empty path (the root itself) fails with `if_root`.
DosError HostDirFs::locate(PathView path, DosError if_root, Located& out) const {
    out = Located{};
    if (path.empty()) return if_root;
    // The emptiness test above must come first, as size() - 1 would wrap for an empty path. A
    // missing parent gives path_not_found, whatever error the caller chose for a missing last
    // name.
    RETURN_IF_ERROR(resolve_dir(path.first(path.size() - 1), out.parent));
    std::vector<HostEntry> entries;
    RETURN_IF_ERROR(list(out.parent, entries));
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const HostEntry& e) { return e.name == path.back(); });
    if (it == entries.end()) return DosError::none;
    // Must be an error and not a free name, or callers would go on to create something there.
    if (it->escapes) return DosError::path_not_found;
    out.entry = *it;
    return DosError::none;
}

// As locate, for an entry that must exist: a free name fails with `if_missing`.
DosError HostDirFs::locate_existing(PathView path, DosError if_root, DosError if_missing,
                                    Located& out) const {
    RETURN_IF_ERROR(locate(path, if_root, out));
    if (!out.entry) return if_missing;
    return DosError::none;
}

// Needs a filled `at.entry`. The host's spelling is used because it can differ from the formatted
// 8.3 name.
std::string HostDirFs::entry_path(const Located& at) const {
    return absolute(join(at.parent, at.entry->host_name));
}

uint8_t HostDirFs::attributes_of(const std::string& parent, const HostEntry& e) const {
    // Reads the sidecar for this one entry; read_listing loads it once for a whole directory
    // instead.
    return dos_attributes(e.is_dir, e.st.st_mode, host_attr_bits(absolute(parent), e.name));
}

DosError HostDirFs::fill_ref(const std::string& parent, const HostEntry& e, FileRef& ref) const {
    const std::string rel = join(parent, e.host_name);
    // Zeroing first clears the flags and provides the NUL after host_path. When the path is too
    // long the record is left with backend none.
    std::memset(&ref, 0, sizeof ref);
    // The 158-byte field holds at most 157 path bytes and the NUL.
    if (rel.size() >= sizeof ref.host_path) return DosError::path_not_found;
    ref.backend = static_cast<uint8_t>(FileBackend::host);
    ref.attr = attributes_of(parent, e);
    ref.size = static_cast<uint32_t>(std::min<off_t>(e.st.st_size, 0xFFFFFFFF));
    const DosStamp s = stamp_from_unix_time(e.st.st_mtime);
    ref.time = s.time;
    ref.date = s.date;
    std::memcpy(ref.name, e.name.data(), 11);
    std::memcpy(ref.host_path, rel.data(), rel.size());
    return DosError::none;
}

// Turns a record back into a host path. The record may come from another process, so the length is
// bounded by the field, and the root check is repeated because a link on the way may have changed
// since open.
DosError HostDirFs::file_path(const FileRef& ref, std::string& abs) const {
    if (ref.backend != static_cast<uint8_t>(FileBackend::host)) return DosError::invalid_handle;
    const std::string rel(ref.host_path, strnlen(ref.host_path, sizeof ref.host_path));
    if (rel.empty()) return DosError::invalid_handle;
    abs = absolute(rel);
    if (!inside_root(abs)) return DosError::path_not_found;
    return DosError::none;
}

// ---- files ----

DosError HostDirFs::open(PathView path, FileRef& ref) {
    // No host descriptor is opened here: `ref` carries the path, and file_fd opens the file at the
    // first transfer. A read-only file can therefore be opened whatever the caller means to do
    // with it.
    RETURN_IF_ERROR(ready());
    Located at;
    RETURN_IF_ERROR(locate_existing(path, DosError::access_denied, DosError::file_not_found, at));
    if (at.entry->is_dir) return DosError::access_denied;
    return fill_ref(at.parent, *at.entry, ref);
}

DosError HostDirFs::create_file(PathView path, uint8_t attributes, DosStamp now, FileRef& ref,
                                bool exclusive) {
    RETURN_IF_ERROR(ready());
    if (attributes & ~kSettableAttributes) return DosError::access_denied;
    Located at;
    RETURN_IF_ERROR(locate(path, DosError::access_denied, at));
    std::string abs;
    if (at.entry) {
        // Tested before the file is touched, so a refused create leaves its contents alone.
        if (exclusive) return DosError::file_exists;
        if (at.entry->is_dir || !(at.entry->st.st_mode & S_IWUSR)) return DosError::access_denied;
        abs = entry_path(at);
        // The bytes are about to be dropped, so a linked file is replaced by an empty one; O_TRUNC
        // below empties a file that had a single name.
        RETURN_IF_ERROR(own_inode(abs, false));
        Fd f;
        f.fd = ::open(abs.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (f.fd < 0) return from_errno(errno);
    } else {
        if (!ascii_name(path.back())) return DosError::access_denied;
        abs = absolute(join(at.parent, format83(path.back())));
        Fd f;
        // O_EXCL also refuses a host entry that list leaves out, such as a dangling link, instead
        // of writing through it.
        f.fd = ::open(abs.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f.fd < 0) return from_errno(errno);
    }
    // Comes after the truncation, which sets the modification time itself.
    RETURN_IF_ERROR(set_mtime(abs, now));
    // Read-only is applied at close, so that the new file can still be written through `ref`.
    if (!set_host_attr_bits(absolute(at.parent), path.back(),
                            static_cast<uint8_t>((attributes & kFileSidecarBits) | attr::archive))) {
        return DosError::access_denied;
    }
    Located made;
    // Looked up again to get the stat data of the file as it now is, and the entry that the 8.3
    // name leads to.
    RETURN_IF_ERROR(locate(path, DosError::access_denied, made));
    if (!made.entry) return DosError::access_denied;
    RETURN_IF_ERROR(fill_ref(made.parent, *made.entry, ref));
    // fill_ref took the attribute from a host file that is still writable, so the requested bits
    // are put in its place.
    ref.attr = static_cast<uint8_t>(attributes | attr::archive);
    return DosError::none;
}

DosError HostDirFs::create(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) {
    return create_file(path, attributes, now, ref, false);
}

DosError HostDirFs::create_new(PathView path, uint8_t attributes, DosStamp now, FileRef& ref) {
    return create_file(path, attributes, now, ref, true);
}

DosError HostDirFs::read(FileRef& ref, uint32_t position, std::span<uint8_t> out, uint32_t& done) {
    done = 0;
    RETURN_IF_ERROR(ready());
    // Reading at or past the end, or into an empty buffer, succeeds with nothing done, but a bad
    // record is still reported.
    if (position >= ref.size || out.empty()) {
        std::string abs;
        return file_path(ref, abs);
    }
    // The record's size is the limit, even if the host file has grown: with size 1000, position
    // 900 and a 512-byte buffer, 100 bytes are wanted. The test above keeps the subtraction from
    // wrapping.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(out.size(), ref.size - position));
    std::string abs;
    const int fd = file_fd(ref, O_RDONLY, abs);
    if (fd < 0) return errno == 0 && !abs.empty() ? DosError::path_not_found : DosError::invalid_handle;
    while (done < want) {
        const ssize_t n = ::pread(fd, out.data() + done, want - done, static_cast<off_t>(position) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return DosError::read_fault;
        // The host file is shorter than the record says; the caller gets a short count without an
        // error.
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return DosError::none;
}

DosError HostDirFs::write(FileRef& ref, uint32_t position, std::span<const uint8_t> in, uint32_t& done) {
    done = 0;
    RETURN_IF_ERROR(ready());
    if (in.empty()) {
        std::string abs;
        return file_path(ref, abs);
    }
    // Keeps the end of the write within 32 bits: at position 0xFFFFFFF0 at most 15 bytes are
    // taken.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(in.size(), uint64_t{0xFFFFFFFF} - position));
    std::string abs;
    RETURN_IF_ERROR(file_path(ref, abs));
    // Must precede file_fd, or the descriptor could belong to the inode shared with other names.
    RETURN_IF_ERROR(own_inode(abs, true));
    const int fd = file_fd(ref, O_WRONLY, abs);
    if (fd < 0) {
        if (abs.empty()) return DosError::invalid_handle;
        // file_fd clears errno when the path does not resolve inside the root, which separates
        // that case from a failed open.
        if (errno == 0) return DosError::path_not_found;
        return errno == ENOENT ? DosError::invalid_handle : from_errno(errno);
    }
    // Writing past the end leaves a gap that reads as zeros.
    while (done < want) {
        const ssize_t n = ::pwrite(fd, in.data() + done, want - done, static_cast<off_t>(position) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EFBIG)) break;  // full: a short write
        if (n <= 0) return DosError::write_fault;
        done += static_cast<uint32_t>(n);
    }
    // The size only grows. With size 100, 30 bytes at 40 leave it at 100, while 30 bytes at 90
    // make it 120; a write that stored nothing leaves it alone.
    ref.size = std::max(ref.size, done ? position + done : ref.size);
    note_modified(ref, abs);
    return DosError::none;
}

DosError HostDirFs::set_size(FileRef& ref, uint32_t size) {
    RETURN_IF_ERROR(ready());
    std::string abs;
    RETURN_IF_ERROR(file_path(ref, abs));
    RETURN_IF_ERROR(own_inode(abs, true));
    if (::truncate(abs.c_str(), size) != 0) {
        // A full disk returns no error; the unchanged ref.size is what tells the caller that the
        // file was not resized.
        if (errno == ENOSPC || errno == EFBIG) return DosError::none;
        return errno == ENOENT ? DosError::invalid_handle : from_errno(errno);
    }
    ref.size = size;
    note_modified(ref, abs);
    return DosError::none;
}

DosError HostDirFs::close(FileRef& ref, DosStamp now) {
    if (ref.backend != static_cast<uint8_t>(FileBackend::host)) return DosError::invalid_handle;
    // A file that was neither changed nor stamped is closed without touching the host, so its time
    // stays as it was.
    if (!(ref.flags & (file_flag::modified | file_flag::stamp_set))) return DosError::none;
    forget_fds();  // the stamp and a read-only bit change the file
    RETURN_IF_ERROR(ready());
    std::string abs;
    RETURN_IF_ERROR(file_path(ref, abs));
    struct stat st;
    if (::stat(abs.c_str(), &st) != 0) {
        ref.flags = 0;  // the file went away while open
        return DosError::none;
    }
    if (!(ref.flags & file_flag::stamp_set)) {
        ref.time = now.time;
        ref.date = now.date;
    }
    // Times and mode belong to the inode, so a linked file is split off even when only its stamp
    // changes.
    RETURN_IF_ERROR(own_inode(abs, true));
    RETURN_IF_ERROR(set_mtime(abs, DosStamp{ref.time, ref.date}));
    if ((ref.attr & attr::read_only) && (st.st_mode & S_IWUSR)) {
        // Clears all three write bits, so 0644 becomes 0444. `st` predates a possible copy, but
        // own_inode gives the copy the same mode.
        if (::chmod(abs.c_str(), st.st_mode & 07555) != 0) return from_errno(errno);
    }
    // Reached only when everything worked; closing the same record again then does nothing.
    ref.flags = 0;
    return DosError::none;
}

// ---- names and attributes ----

DosError HostDirFs::remove(PathView path) {
    RETURN_IF_ERROR(ready());
    Located at;
    RETURN_IF_ERROR(locate_existing(path, DosError::file_not_found, DosError::file_not_found, at));
    // Must be tested here: the host's unlink looks at the directory's permissions, not at the
    // file's own write bit.
    if (at.entry->is_dir || !(at.entry->st.st_mode & S_IWUSR)) return DosError::access_denied;
    forget_fds();
    if (::unlink(entry_path(at).c_str()) != 0) return from_errno(errno);
    // Without this a later file of the same name would inherit the old bits.
    set_host_attr_bits(absolute(at.parent), at.entry->name, 0);
    return DosError::none;
}

DosError HostDirFs::rename(PathView from, PathView to) {
    RETURN_IF_ERROR(ready());
    if (from.empty()) return DosError::file_not_found;
    if (to.empty()) return DosError::access_denied;
    Located source;
    RETURN_IF_ERROR(locate_existing(from, DosError::file_not_found, DosError::file_not_found, source));
    Located target;
    RETURN_IF_ERROR(locate(to, DosError::access_denied, target));
    // An existing target is never replaced, and renaming an entry to its own name is refused too.
    if (target.entry) return DosError::access_denied;
    // Files may move between directories, but a directory can only change its name within its
    // parent.
    if (source.entry->is_dir && target.parent != source.parent) return DosError::access_denied;
    if (!ascii_name(to.back())) return DosError::access_denied;
    const std::string old_abs = entry_path(source);
    const std::string new_abs = absolute(join(target.parent, format83(to.back())));
    // The host's rename would silently replace such an entry. lstat also finds a dangling link,
    // which stat would report as missing.
    struct stat taken;
    if (::lstat(new_abs.c_str(), &taken) == 0) return DosError::access_denied;  // a host entry DOS cannot see
    forget_fds();
    if (::rename(old_abs.c_str(), new_abs.c_str()) != 0) return from_errno(errno);
    // The bits follow the file: read under the old name, dropped there, then stored under the new
    // one, possibly in another directory's sidecar.
    const uint8_t bits = host_attr_bits(absolute(source.parent), source.entry->name);
    set_host_attr_bits(absolute(source.parent), source.entry->name, 0);
    set_host_attr_bits(absolute(target.parent), to.back(), bits);
    return DosError::none;
}

DosError HostDirFs::get_attributes(PathView path, uint8_t& attributes) {
    RETURN_IF_ERROR(ready());
    Located at;
    // The root has no entry in a parent directory, so asking for its attributes gives
    // file_not_found.
    RETURN_IF_ERROR(locate_existing(path, DosError::file_not_found, DosError::file_not_found, at));
    attributes = attributes_of(at.parent, *at.entry);
    return DosError::none;
}

DosError HostDirFs::set_attributes(PathView path, uint8_t attributes) {
    RETURN_IF_ERROR(ready());
    Located at;
    RETURN_IF_ERROR(locate_existing(path, DosError::file_not_found, DosError::file_not_found, at));
    // The directory bit is accepted for a directory only, so a value from get_attributes can be
    // given back unchanged.
    const uint8_t keep = at.entry->is_dir ? attr::directory : 0;
    if (attributes & ~(kSettableAttributes | keep)) return DosError::access_denied;
    forget_fds();
    const std::string parent = absolute(at.parent);
    if (at.entry->is_dir) {
        if (!set_host_attr_bits(parent, at.entry->name, attributes & kDirSidecarBits))
            return DosError::access_denied;
        return DosError::none;
    }
    const std::string abs = entry_path(at);
    const mode_t mode = at.entry->st.st_mode & 07777;
    // Setting read-only clears all write bits, while clearing it gives back the owner's only: 0664
    // becomes 0444, then 0644.
    const mode_t wanted = (attributes & attr::read_only) ? (mode & 07555) : (mode | S_IWUSR);
    // When the mode is already right, a linked file stays linked and only the sidecar changes.
    if (wanted != mode) {
        RETURN_IF_ERROR(own_inode(abs, true));
        if (::chmod(abs.c_str(), wanted) != 0) return from_errno(errno);
    }
    if (!set_host_attr_bits(parent, at.entry->name, attributes & kFileSidecarBits))
        return DosError::access_denied;
    return DosError::none;
}

// ---- directories ----

DosError HostDirFs::make_dir(PathView path, DosStamp now) {
    RETURN_IF_ERROR(ready());
    Located at;
    RETURN_IF_ERROR(locate(path, DosError::access_denied, at));
    if (at.entry || !ascii_name(path.back())) return DosError::access_denied;
    const std::string abs = absolute(join(at.parent, format83(path.back())));
    // This also covers a host entry with that name that list does not show: mkdir fails and the
    // name is left alone.
    if (::mkdir(abs.c_str(), 0777) != 0) return DosError::access_denied;
    return set_mtime(abs, now);
}

DosError HostDirFs::remove_dir(PathView path) {
    RETURN_IF_ERROR(ready());
    Located at;
    RETURN_IF_ERROR(locate_existing(path, DosError::access_denied, DosError::path_not_found, at));
    if (!at.entry->is_dir) return DosError::path_not_found;
    const std::string rel = join(at.parent, at.entry->host_name);
    std::vector<HostEntry> inside;
    RETURN_IF_ERROR(list(rel, inside));
    // Escaping links are in this list too, so a directory holding one is not empty.
    if (!inside.empty()) return DosError::access_denied;
    const std::string abs = absolute(rel);
    // The sidecar does not show up in the list above, yet rmdir would fail while it is there.
    // Other host files that DOS cannot see still make rmdir fail, which gives access_denied.
    store_host_attrs(abs, {});
    if (::rmdir(abs.c_str()) != 0) return DosError::access_denied;
    set_host_attr_bits(absolute(at.parent), at.entry->name, 0);
    return DosError::none;
}

DosError HostDirFs::check_dir(PathView path) {
    RETURN_IF_ERROR(ready());
    std::string rel;
    // Only the outcome matters here; the host path is discarded.
    return resolve_dir(path, rel);
}

// ---- searches ----

std::optional<std::string> HostDirFs::find_search_dir(uint32_t hash) {
    if (const auto it = search_dirs_.find(hash); it != search_dirs_.end()) {
        struct stat st;
        if (::stat(absolute(it->second).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return it->second;
    }
    // Another process began the search: walk the drive's directories, breadth first, as deep as
    // a DOS path can reach.
    struct Pending {
        std::vector<Name83> path;
        std::string rel;
    };
    std::deque<Pending> queue{{{}, ""}};
    std::vector<HostEntry> entries;
    while (!queue.empty()) {
        Pending dir = std::move(queue.front());
        queue.pop_front();
        // The root is the first candidate. Should two directories share a hash, the one met first
        // wins.
        if (directory_hash(dir.path) == hash) {
            search_dirs_[hash] = dir.rel;
            return dir.rel;
        }
        // A directory that cannot be read is passed over, and the walk goes on with the rest.
        if (list(dir.rel, entries) != DosError::none) continue;
        for (const HostEntry& e : entries) {
            if (!e.is_dir || e.escapes) continue;
            Pending sub{dir.path, join(dir.rel, e.host_name)};
            sub.path.push_back(e.name);
            // This bound also ends the walk when a link inside the root points back to one of its
            // parents, which would otherwise add ever longer paths.
            if (format_dos_path(DosPath{0, sub.path}).size() <= kMaxPathLength)
                queue.push_back(std::move(sub));
        }
    }
    return std::nullopt;
}

namespace {
constexpr size_t kKeptListings = 4;
}

DosError HostDirFs::read_listing(const std::string& rel, Listing& out) {
    out.entries.clear();
    struct stat dir_st;
    if (::stat(absolute(rel).c_str(), &dir_st) != 0) return DosError::path_not_found;
    // Below the root the two dot entries come first, both with the directory's own times; in the
    // root the volume label takes that place. Their empty host_name tells find_next that there is
    // no file to look up again.
    if (!rel.empty()) {
        out.entries.push_back({dot_name(), attr::directory, dir_st, {}});
        out.entries.push_back({dotdot_name(), attr::directory, dir_st, {}});
    } else {
        std::string label;
        struct stat label_st;
        if (get_label(label) == DosError::none && !label.empty() &&
            ::stat((root_ + "/" + kHostLabelFileName).c_str(), &label_st) == 0) {
            out.entries.push_back({*parse_label(label), attr::volume, label_st, {}});
        }
    }
    std::vector<HostEntry> entries;
    RETURN_IF_ERROR(list(rel, entries));
    const HostAttrMap kept = load_host_attrs(absolute(rel));
    for (const HostEntry& e : entries) {
        // Searches leave escaping links out altogether, though locate still treats their names as
        // taken.
        if (e.escapes) continue;
        const auto it = kept.find(e.name);
        const uint8_t bits = it == kept.end() ? 0 : it->second;
        out.entries.push_back({e.name, dos_attributes(e.is_dir, e.st.st_mode, bits), e.st, e.host_name});
    }
    return DosError::none;
}

// Returns a pointer into listings_, to be used before the list changes again. Null with `error`
// none means that no directory has this hash; null with an error means that it was found but could
// not be read.
const HostDirFs::Listing* HostDirFs::search_listing(uint32_t hash, DosError& error) {
    error = DosError::none;
    for (const Listing& l : listings_) {
        if (l.hash == hash) return &l;
    }
    const std::optional<std::string> rel = find_search_dir(hash);
    if (!rel) return nullptr;
    Listing fresh{hash, *rel, {}};
    if ((error = read_listing(*rel, fresh)) != DosError::none) return nullptr;
    // New listings go in at the front, so the back holds the one read longest ago; using a listing
    // does not move it.
    if (listings_.size() >= kKeptListings) listings_.pop_back();
    listings_.push_front(std::move(fresh));
    return &listings_.front();
}

DosError HostDirFs::find_first(PathView directory, const Name83& pattern, uint8_t search_attr,
                               FindState& state, FindEntry& out) {
    RETURN_IF_ERROR(ready());
    std::string rel;
    RETURN_IF_ERROR(resolve_dir(directory, rel));
    const uint32_t hash = directory_hash(directory);
    // Remembered so that find_next in this process need not walk the tree.
    search_dirs_[hash] = rel;
    // A new search sees the directory as it is now.
    std::erase_if(listings_, [hash](const Listing& l) { return l.hash == hash; });
    begin_search(state, pattern, search_attr, hash);
    // The first match is found by the same code as later ones, so a search without a match reports
    // no_more_files.
    return find_next(state, out);
}

DosError HostDirFs::find_next(FindState& state, FindEntry& out) {
    RETURN_IF_ERROR(ready());
    if (state.next_index == kFindDone) return DosError::no_more_files;
    DosError error = DosError::none;
    const Listing* listing = search_listing(state.directory, error);
    if (!listing) {
        if (error != DosError::none) return error;
        // The directory is gone. Marking the search done makes further calls return at once
        // instead of walking the tree each time.
        state.next_index = kFindDone;
        return DosError::no_more_files;
    }
    const std::vector<Listed>& listed = listing->entries;

    // Where to go on: after the entry returned last, wherever it now is.
    size_t start = state.next_index;
    // The stored position is one past the last returned entry, and 0 means none was returned yet.
    // The listing may have been read again since, so the position counts only if the name there
    // still has the stored check value.
    if (start > 0) {
        const size_t last = start - 1;
        if (last >= listed.size() || name_check(listed[last].name) != state.check) {
            std::optional<size_t> moved;
            for (size_t i = 0; i < listed.size(); ++i) {
                if (name_check(listed[i].name) != state.check) continue;
                // Of several names with the same check value the nearest to the old place is
                // taken: with `last` 5 and matches at 2 and 6, the search goes on at 7. On a tie
                // the lower index stays.
                if (!moved ||
                    (i > last ? i - last : last - i) < (*moved > last ? *moved - last : last - *moved)) {
                    moved = i;
                }
            }
            start = moved ? *moved + 1 : last;  // gone: what followed it moved up by one
        }
    }

    const Name83 pattern = search_pattern(state);
    for (size_t i = start; i < listed.size(); ++i) {
        const Listed& l = listed[i];
        if (!search_accepts(l.attr, state.search_attr) || !match83(pattern, l.name)) continue;
        // Size and time are fetched anew, so a file changed since the listing shows its present
        // values and one deleted since is skipped. The attribute is still the listing's.
        struct stat now = l.st;
        if (!l.host_name.empty() && ::stat(absolute(join(listing->rel, l.host_name)).c_str(), &now) != 0)
            continue;
        out = to_find_entry(l.name, l.attr, now);
        search_found(state, i);
        // Must go with the new position, as the next call uses the pair to find its place again.
        state.check = name_check(l.name);
        return DosError::none;
    }
    state.next_index = kFindDone;
    return DosError::no_more_files;
}

// ---- label and space ----

DosError HostDirFs::get_label(std::string& label) {
    label.clear();
    RETURN_IF_ERROR(ready());
    std::ifstream in(root_ + "/" + kHostLabelFileName);
    std::string text;
    // Only the first line counts. A missing file or a text that is no valid label gives an empty
    // label and no error.
    std::getline(in, text);
    if (const std::optional<Name83> name = parse_label(text)) label = format_label(*name);
    return DosError::none;
}

DosError HostDirFs::set_label(std::string_view label, DosStamp now) {
    RETURN_IF_ERROR(ready());
    // An empty or blank label means removal, and having none to remove is then no error.
    if (label.find_first_not_of(' ') == std::string_view::npos) {
        const DosError e = delete_label();
        return e == DosError::file_not_found ? DosError::none : e;
    }
    const std::optional<Name83> name = parse_label(label);
    if (!name) return DosError::access_denied;
    const std::string path = root_ + "/" + kHostLabelFileName;
    RETURN_IF_ERROR(own_inode(path, false));
    {
        std::ofstream out(path, std::ios::trunc);
        out << format_label(*name) << '\n';
        if (!out.flush()) return DosError::access_denied;
    }
    // The file's modification time serves as the label's stamp; read_listing shows it in the root.
    return set_mtime(path, now);
}

DosError HostDirFs::delete_label() {
    RETURN_IF_ERROR(ready());
    if (::unlink((root_ + "/" + kHostLabelFileName).c_str()) != 0) {
        return errno == ENOENT ? DosError::file_not_found : from_errno(errno);
    }
    return DosError::none;
}

DosError HostDirFs::free_space(FreeSpace& out) {
    RETURN_IF_ERROR(ready());
    struct statvfs vfs;
    if (::statvfs(root_.c_str(), &vfs) != 0) return DosError::general_failure;
    // Clusters of 32768 bytes, matching the 64 sectors of 512 bytes reported below. Counts are
    // capped at 65535, just under 2 GiB: 1 GiB free gives 32768 clusters, 10 GiB would give 327680
    // and is reported as 65535.
    constexpr uint64_t kClusterBytes = 64 * 512;
    const uint64_t total = uint64_t{vfs.f_blocks} * vfs.f_frsize / kClusterBytes;
    const uint64_t avail = uint64_t{vfs.f_bavail} * vfs.f_frsize / kClusterBytes;
    out.sectors_per_cluster = 64;
    out.bytes_per_sector = 512;
    out.total_clusters = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFF));
    // Bounded by `total` as well, so free space never exceeds the size of the drive.
    out.free_clusters = static_cast<uint32_t>(std::min<uint64_t>(std::min(avail, total), 0xFFFF));
    return DosError::none;
}

}  // namespace pcsim::storage
