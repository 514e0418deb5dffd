/*
 * Makes what a new machine's profile names and the host does not have yet: disk images, tape
 * cartridges, drive directories, and copies of the build's diskettes and programs.
 * provision_drives is the entry point and runs the steps in order after checking the drive
 * sections. Existing images and filled directories are kept, so it can run again on a machine
 * already in use. Failures to make or fill something are thrown as MachineError with the host
 * path.
 */
#include "platform/drives/drive_provision.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/devices/disk_spec.hpp"
#include "platform/devices/floppy_tape.hpp"
#include "platform/devices/scsi_tape.hpp"
#include "platform/drives/disk_sides.hpp"
#include "platform/drives/file_transfer.hpp"
#include "platform/drives/image_drive.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/machine_dir.hpp"
#include "platform/machine/profile.hpp"
#include "platform/storage/cartridge_image.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/tape_image.hpp"

namespace pcsim::drives {

namespace {

namespace fs = std::filesystem;

// Profile paths are relative to the machine directory, so "diskettes/setup" lands under paths.dir;
// an absolute path is used as it stands.
fs::path below(const MachinePaths& paths, const std::string& p) {
    fs::path path(p);
    return path.is_absolute() ? path : fs::path(paths.dir) / path;
}

// Hard links where the file system allows them (a machine in the build tree), else copies; the
// diskette's directories are made and filled alike.
void fill_from(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // With the error code given, a source that cannot be opened yields an empty walk, and nothing
    // is filled.
    for (const auto& e : fs::directory_iterator(source, ec)) {
        fs::path to = target / e.path().filename();
        if (e.is_directory()) {
            fs::create_directory(to, ec);
            if (ec)
                throw MachineError(to.string() + ": cannot make the diskette's directory: " + ec.message());
            fill_from(e.path(), to);
            continue;
        }
        // Entries that are neither directories nor regular files are left out.
        if (!e.is_regular_file()) continue;
        std::error_code link_ec;
        fs::create_hard_link(e.path(), to, link_ec);
        // Any link failure leads to a copy, including a target on another file system; only a
        // failed copy is fatal.
        if (link_ec) {
            fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing, ec);
            if (ec) throw MachineError(to.string() + ": cannot copy the diskette's file: " + ec.message());
        }
    }
}

void provision_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw MachineError(dir.string() + ": cannot make the drive's directory: " + ec.message());
    // Only an empty directory directly under one named "diskettes" is filled. "diskettes/setup"
    // qualifies, while "work/setup" is made but stays empty. Because a filled directory returns
    // here, a user's changed diskette is not overwritten on a later run.
    if (!fs::is_empty(dir, ec) || dir.parent_path().filename() != "diskettes") return;
    fs::path source = diskette_root() / dir.filename();
    if (fs::is_directory(source, ec)) fill_from(source, dir);
}

// Every diskette of the build under diskettes/<name>, a drive of the profile or not, so that a
// diskette can be inserted later.
void provision_build_diskettes(const MachinePaths& paths) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(diskette_root(), ec)) {
        if (e.is_directory()) provision_dir(fs::path(paths.dir) / "diskettes" / e.path().filename());
    }
}

// The build's program store (the programs that stubs on the diskettes name), as the diskettes are
// brought: no drive maps it, so no program writes into the build through it.
void provision_program_store(const MachinePaths& paths) {
    std::error_code ec;
    fs::path store = program_store_root();
    // A build without a program store is accepted: the machine then gets no programs directory.
    if (!fs::is_directory(store, ec)) return;
    fs::path dir = fs::path(paths.dir) / "programs";
    fs::create_directories(dir, ec);
    if (ec) throw MachineError(dir.string() + ": cannot make the program store: " + ec.message());
    // Filled only while empty, so a store brought earlier is not refreshed.
    if (fs::is_empty(dir, ec)) fill_from(store, dir);
}

void provision_hard_disk(const fs::path& image) {
    storage::DosStamp now = storage::stamp_from_unix_time(std::time(nullptr));
    std::error_code ec;
    // The error code is not examined here: if the directory could not be made, creating the image
    // fails next and reports it.
    fs::create_directories(image.parent_path(), ec);
    storage::ImageResult r =
        storage::create_hard_disk_image(image.string(), kHardDiskMegabytes, kHardDiskLabel, now);
    if (!r.ok) throw MachineError(image.string() + ": cannot make the hard-disk image: " + r.error);
    // The image must be complete with its file system before it is opened as a drive, since
    // AUTOEXEC.BAT is written through that file system and not by host file calls.
    ImageDrive drive(image.string());
    // Kept in a named string because the write below is given only a view of its bytes.
    std::string text = default_autoexec();
    write_dos_file(drive.fs(), parse_drive_path("\\AUTOEXEC.BAT", image.string()),
                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, now, image.string());
}

// A blank disk: a sparse file of the disk's blocks.
void provision_blank_disk(const fs::path& image, uint64_t blocks) {
    std::error_code ec;
    fs::create_directories(image.parent_path(), ec);
    FILE* f = std::fopen(image.c_str(), "wb");
    if (!f) throw MachineError(image.string() + ": cannot make the disk image");
    // Extending the empty file sets its length without writing data: 1000 blocks give 512000 bytes
    // that read as zeros. Zero blocks leave the file empty.
    bool ok = blocks == 0 || ::ftruncate(fileno(f), off_t(blocks * 512)) == 0;
    // fclose stands first in the test so that the file is closed even when ftruncate failed.
    if (std::fclose(f) != 0 || !ok) throw MachineError(image.string() + ": cannot make the disk image");
}

// The [[disk]] images: a disk that a drive names gets the hard disk of a new machine, the others
// are blank.
void provision_disks(const MachinePaths& paths, const Profile& profile) {
    DiskConfig disks = read_disk_config(profile);
    // Names of the disks that [[drive]] sections refer to by their "disk" key; these must hold a
    // DOS file system, not blank blocks.
    std::vector<std::string> on_drives;
    for (const ProfileTable& d : profile.root().tables("drive")) {
        if (auto disk = d.find_string("disk")) on_drives.push_back(*disk);
    }
    for (const DiskSpec& d : disks.disks) {
        fs::path path = below(paths, d.image);
        std::error_code ec;
        // An existing image is skipped together with its side record, which make_new_disk_side
        // would otherwise delete.
        if (fs::exists(path, ec)) continue;
        if (std::find(on_drives.begin(), on_drives.end(), d.name) != on_drives.end()) {
            provision_hard_disk(path);
            make_new_disk_side(path.string(), d);
        } else if (d.kind == DiskKind::scsi && d.last_lba < 0) {
            // Reached only for a SCSI disk that no drive names. A negative last_lba gives no size
            // for a blank image, so the profile has to state it.
            throw MachineError(path.string() + ": the disk \"" + d.name + "\" has no image: give last_lba");
        } else {
            provision_blank_disk(path, d.blocks());
            // The image comes first and its side record second, so any record left from a former
            // image of that name is cleared.
            make_new_disk_side(path.string(), d);
        }
    }
}

// The [[scsi_tape]] images: a missing one is a blank cartridge; one there is checked.
void provision_tapes(const MachinePaths& paths, const Profile& profile) {
    // The floppy tape is optional and has its own section; its missing cartridge is created
    // already formatted, unlike the SCSI tapes below.
    if (std::optional<FloppyTapeSpec> ft = read_floppy_tape(profile)) {
        fs::path path = below(paths, ft->cartridge);
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        // Constructing the object is the whole check: it is discarded at once, and nothing else is
        // done with the existing cartridge.
        if (fs::exists(path, ec))
            storage::CartridgeImage check(path.string());
        else
            storage::CartridgeImage::create(path.string(), storage::CartridgeKind::dc2000, 2,
                                            storage::CartridgeMake::formatted, 0, false, false);
    }
    DiskConfig disks = read_disk_config(profile);
    // The slot and target pairs that SCSI disks occupy, and below them the adapters' slots, are
    // what read_scsi_tapes needs beside the profile to read the tape sections.
    std::vector<std::pair<int, int>> targets;
    for (const DiskSpec& d : disks.disks) {
        if (d.kind == DiskKind::scsi) targets.emplace_back(d.slot, d.target);
    }
    std::vector<int> slots;
    for (const ScsiAdapterSpec& a : disks.adapters) slots.push_back(a.slot);
    for (const ScsiTapeSpec& t : read_scsi_tapes(profile, targets, slots)) {
        fs::path path = below(paths, t.image);
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (fs::exists(path, ec))
            storage::TapeImage check(path.string());
        else
            storage::TapeImage::create(path.string(), t.medium_type, false);
    }
}

}  // namespace

fs::path diskette_root() {
    // A path fixed when the program is built, through a macro the build must define.
    return PCSIM_DISKETTE_ROOT;
}

fs::path program_store_root() {
    // A sibling of the diskettes: a root of /build/diskettes gives /build/programs.
    return diskette_root().parent_path() / "programs";
}

std::string default_autoexec() {
    // DOS batch files end their lines with CR LF, hence the explicit \r\n.
    return "@ECHO OFF\r\n"
           "PATH A:\\;B:\\\r\n"
           "ECHO Set-up diskette in drive A:, test diskette in drive B:\r\n";
}

void provision_drives(const MachinePaths& paths, const Profile& profile) {
    // Must come before anything is made, so that wrong drive sections leave no half-built machine
    // behind.
    storage::check_drive_sections(profile);
    provision_disks(paths, profile);
    provision_tapes(paths, profile);
    for (const ProfileTable& d : profile.root().tables("drive")) {
        std::string letter = d.get_string("letter", "");
        auto dir = d.find_string("dir");
        auto image = d.find_string("image");
        // A directory takes precedence over an image. A missing image is made only for C: and
        // after: "c" is raised to 'C' and passes, while "B" does not, so a missing diskette image
        // is not created here.
        if (dir) {
            provision_dir(below(paths, *dir));
        } else if (image && std::toupper(static_cast<unsigned char>(letter[0])) >= 'C') {
            std::error_code ec;
            fs::path path = below(paths, *image);
            if (!fs::exists(path, ec)) provision_hard_disk(path);
        }
    }
    // Runs after the drives, whose own diskette directories are by now filled and so are passed
    // over.
    provision_build_diskettes(paths);
    provision_program_store(paths);
}

}  // namespace pcsim::drives
