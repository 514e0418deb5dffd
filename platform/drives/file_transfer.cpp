/*
 * Moves whole files between the host and a DOS file system, holding each file's contents in memory
 * on the way. copy_in reads the host file and hands it to write_dos_file; copy_out takes the bytes
 * from read_dos_file and then sets the host file's time. The caller supplies the file system and
 * parsed paths, usually from parse_drive_path. DOS errors become MachineError through fail, with
 * drive_name used only for the message.
 */
#include "platform/drives/file_transfer.hpp"

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/machine/error.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::drives {

namespace {

using storage::DosError;

[[noreturn]] void fail(const std::string& drive_name, const std::string& what, DosError e) {
    throw MachineError(drive_name + ": " + what + ": " + dos_error_text(e));
}

std::string shown(const storage::DosPath& p) {
    std::string s = storage::format_dos_path(p);
    return s.size() > 2 ? s.substr(2) : s;  // without the drive letter: the image has none
}

}  // namespace

std::string dos_error_text(DosError e) {
    switch (e) {
        case DosError::none:
            return "no error";
        case DosError::file_not_found:
            return "file not found";
        case DosError::path_not_found:
            return "path not found";
        case DosError::access_denied:
            return "access denied";
        case DosError::no_more_files:
            return "no more files";
        case DosError::write_protect:
            return "write protected";
        case DosError::not_ready:
            return "drive not ready";
        case DosError::file_exists:
            return "file exists";
        case DosError::general_failure:
            return "general failure (the file system is damaged)";
        default:
            return "DOS error " + std::to_string(unsigned(e));
    }
}

storage::DosPath parse_drive_path(std::string_view text, const std::string& drive_name, bool pattern) {
    // "A:DIR" loses its "A:" and becomes "DIR", which is then rooted as "\DIR"; empty text becomes
    // "\", the root.
    if (text.size() >= 2 && text[1] == ':') text.remove_prefix(2);
    std::string rooted =
        text.empty() || (text[0] != '\\' && text[0] != '/') ? "\\" + std::string(text) : std::string(text);
    // The path is already rooted, so no current directory is needed and the callback returns an
    // empty one.
    auto r = storage::resolve_dos_path(
        rooted, 0, [](uint8_t) { return std::string(); },
        pattern ? storage::LastComponent::pattern : storage::LastComponent::name);
    if (r.error != DosError::none) fail(drive_name, "'" + std::string(text) + "'", r.error);
    return r.path;
}

void write_dos_file(storage::DriveFs& fs, const storage::DosPath& path, std::span<const uint8_t> bytes,
                    storage::DosStamp stamp, const std::string& drive_name) {
    storage::FileRef ref{};
    if (DosError e = fs.create(path.components, 0, stamp, ref); e != DosError::none)
        fail(drive_name, shown(path), e);
    // Receives the count actually written, which is compared with the request below.
    uint32_t done = 0;
    DosError e = fs.write(ref, 0, bytes, done);
    storage::set_file_stamp(ref, stamp.time, stamp.date);
    // The file is closed even after a failed write. The write's error is the one kept, and the
    // close's error counts only if the write had none.
    DosError c = fs.close(ref, stamp);
    if (e == DosError::none) e = c;
    // A short write without an error code means the space ran out: 4096 bytes written of 5000 is
    // reported as a full disk.
    if (e == DosError::none && done != bytes.size()) throw MachineError(drive_name + ": the disk is full");
    if (e != DosError::none) fail(drive_name, shown(path), e);
}

std::string read_dos_file(storage::DriveFs& fs, const storage::DosPath& path, const std::string& drive_name) {
    storage::FileRef ref{};
    if (DosError e = fs.open(path.components, ref); e != DosError::none) fail(drive_name, shown(path), e);
    // Sized from the opened file's own length, then cut to the bytes really read, so a short read
    // leaves no trailing NULs.
    std::string data(ref.size, '\0');
    uint32_t done = 0;
    DosError e = fs.read(ref, 0, {reinterpret_cast<uint8_t*>(data.data()), data.size()}, done);
    fs.close(ref, {});
    if (e != DosError::none) fail(drive_name, shown(path), e);
    data.resize(done);
    return data;
}

void copy_in(storage::DriveFs& fs, const std::string& host_file, const storage::DosPath& dir,
             const std::string& drive_name) {
    std::string base = std::filesystem::path(host_file).filename().string();
    // The name is checked before the host file is opened; a long name is refused, not shortened.
    auto name = storage::parse_name83(base, storage::NameSyntax::host);
    if (!name) throw MachineError(host_file + ": not an 8.3 file name");
    struct stat st {};
    std::ifstream in(host_file, std::ios::binary);
    // Opening alone is not enough, since a directory may open as a stream; S_ISREG refuses it and
    // other special files.
    if (!in || ::stat(host_file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw MachineError(host_file + ": cannot read the file");
    }
    std::ostringstream data;
    data << in.rdbuf();
    // The host file is read in full before the DOS file is created, so a path refused above leaves
    // the drive untouched.
    const std::string bytes = data.str();
    storage::DosPath target = dir;
    target.components.push_back(*name);
    write_dos_file(fs, target, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                   storage::stamp_from_unix_time(st.st_mtime), drive_name);
}

void copy_out(storage::DriveFs& fs, const storage::DosPath& file, const std::string& host_dir,
              const std::string& drive_name) {
    // The root has no components, and the calls to back() and pop_back() below need at least one.
    if (file.components.empty()) throw MachineError(drive_name + ": the root is not a file");
    // Read before the host file is opened, so a failed read neither creates nor truncates anything
    // on the host.
    std::string data = read_dos_file(fs, file, drive_name);
    std::string host_path = host_dir + "/" + storage::format83(file.components.back());
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out << data;
    // Closed explicitly so that errors in flushing the last bytes show in the test that follows.
    out.close();
    if (!out) throw MachineError(host_path + ": cannot write the file");

    // read_dos_file returns only the bytes, so the directory entry is looked up again for its
    // stamp.
    storage::FindState state{};
    storage::FindEntry entry;
    storage::DosPath parent = file;
    parent.components.pop_back();
    // The file's own name serves as the search pattern in its parent directory. Attributes 07h let
    // read-only, hidden and system files match too. If nothing is found, the host file simply
    // keeps its present time.
    if (fs.find_first(parent.components, file.components.back(), 0x07, state, entry) == DosError::none) {
        struct utimbuf t {};
        t.actime = t.modtime = time_t(storage::unix_time_from_stamp({entry.time, entry.date}));
        ::utime(host_path.c_str(), &t);
    }
}

}  // namespace pcsim::drives
