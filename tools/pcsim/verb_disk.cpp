// pcsim disk: make disk images, copy files in and out of them, list them.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/devices/diskette_faults.hpp"
#include "platform/drives/file_transfer.hpp"
#include "platform/drives/image_drive.hpp"
#include "platform/machine/error.hpp"
#include "platform/storage/cartridge_image.hpp"
#include "platform/storage/disk_side.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/name83.hpp"
#include "tools/pcsim/disk_media.hpp"
#include "tools/pcsim/number.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

using storage::DisketteSize;

// Makes disk images and works on their contents; run_disk takes the first argument as the action
// and hands the rest to the function for it, or to run_media_action when a machine's drive is to
// change. Copying and listing share one path: open the image as an ImageDrive, split the DOS path
// with parse_drive_path, then work on the drive's file system. The new, show and fault actions do
// without that drive and deal with the image file or its side record. Failures leave as
// exceptions, UsageError for the command line and MachineError for an image.
constexpr OptionSpec kNewOptions[] = {{"size", true}, {"hd", true}, {"label", true}, {"unformatted", false}};

// Each size has two spellings, and case does not matter: 1440k and 1.44m both give m1_44. The
// whole text must match, so a bare 1440 is refused.
DisketteSize diskette_size(const std::string& text) {
    struct Named {
        const char* k;
        const char* m;
        DisketteSize size;
    };
    static constexpr Named kSizes[] = {{"360K", "0.36M", DisketteSize::k360},
                                       {"720K", "0.72M", DisketteSize::k720},
                                       {"1200K", "1.2M", DisketteSize::m1_2},
                                       {"1440K", "1.44M", DisketteSize::m1_44},
                                       {"2880K", "2.88M", DisketteSize::m2_88}};
    std::string t;
    // The cast matters for bytes above 7Fh: toupper is undefined for the negative values that a
    // signed char would give.
    for (char c : text) t += char(std::toupper(static_cast<unsigned char>(c)));
    for (const Named& n : kSizes) {
        if (t == n.k || t == n.m) return n.size;
    }
    throw UsageError("bad diskette size '" + text + "' (360K, 720K, 1200K, 1440K or 2880K)");
}

// Takes its own copy of the text because it strips one trailing M, so 20M and 20 both mean 20
// megabytes. The upper limit goes to parse_number; zero is refused here.
uint32_t hard_disk_megabytes(std::string text) {
    if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) text.pop_back();
    auto mb = parse_number(text, storage::kMaxHardDiskMegabytes);
    if (!mb || *mb == 0) {
        throw UsageError("bad hard-disk size '" + text + "' (1M to " +
                         std::to_string(storage::kMaxHardDiskMegabytes) + "M)");
    }
    return *mb;
}

storage::DosStamp now_stamp() {
    return storage::stamp_from_unix_time(std::time(nullptr));
}

// An unformatted diskette is built here, as a file of zeros plus a side record; formatted images
// come from the storage functions, which get the label and the current time.
int disk_new(Invocation& inv, std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, kNewOptions);
    if (a.operands.size() != 1) throw UsageError("disk new takes one image file");
    // The two answers are equal when both options are given and when neither is, so one comparison
    // demands exactly one of them.
    if (a.has("size") == a.has("hd")) throw UsageError("give either --size or --hd");
    if (a.has("unformatted")) {
        // Exactly one of --size and --hd is present by now, so the missing --size also rules out
        // --hd.
        if (!a.has("size") || a.has("label")) throw UsageError("--unformatted takes --size and no --label");
        storage::DiskGeometry g = storage::diskette_geometry(diskette_size(*a.value("size")));
        std::FILE* f = std::fopen(a.operands[0].c_str(), "wb");
        // Opening with "wb" has emptied any old file, so extending it gives zeros throughout; for
        // 1440K that is 1474560 bytes. The test of f comes first because fileno needs an open
        // file.
        bool ok = f && ::ftruncate(fileno(f), off_t(uint64_t(g.total_sectors) * storage::kSectorSize)) == 0;
        if (f) std::fclose(f);
        if (!ok) throw MachineError(a.operands[0] + ": cannot be written");
        std::error_code ec;
        // A side record left by an earlier image of this name would describe that image, so it
        // goes before make_unformatted sets up the new state. Having no such record is normal,
        // hence the error code that is not looked at.
        std::filesystem::remove(storage::side_path(a.operands[0]), ec);
        storage::make_unformatted(a.operands[0], g.cylinders);
        return kExitOk;
    }
    std::string label = a.value("label").value_or("");
    storage::ImageResult r =
        a.has("size") ? storage::create_diskette_image(a.operands[0], diskette_size(*a.value("size")), label,
                                                       now_stamp())
                      : storage::create_hard_disk_image(a.operands[0], hard_disk_megabytes(*a.value("hd")),
                                                        label, now_stamp());
    if (!r.ok) throw MachineError(a.operands[0] + ": " + r.error);
    (void)inv;
    return kExitOk;
}

int disk_copy_in(std::span<const std::string> ops) {
    // The first operand is the image and the last the directory, so three is the least that leaves
    // a file to copy.
    if (ops.size() < 3) throw UsageError("disk copy-in takes an image, files and a DOS directory");
    drives::ImageDrive drive(ops[0]);
    storage::DosPath dir = drives::parse_drive_path(ops.back(), ops[0]);
    // Checked once ahead of the loop, so a wrong directory stops the command before the first file
    // is copied.
    if (auto e = drive.fs().check_dir(dir.components); e != storage::DosError::none) {
        throw MachineError(ops[0] + ": " + ops.back() + ": " + drives::dos_error_text(e));
    }
    for (size_t i = 1; i + 1 < ops.size(); ++i) drives::copy_in(drive.fs(), ops[i], dir, ops[0]);
    return kExitOk;
}

int disk_copy_out(std::span<const std::string> ops) {
    if (ops.size() < 3) throw UsageError("disk copy-out takes an image, DOS files and a host directory");
    drives::ImageDrive drive(ops[0]);
    // The last operand is the host directory here. Each DOS path is parsed only when its turn
    // comes, after the files before it have been copied.
    for (size_t i = 1; i + 1 < ops.size(); ++i) {
        drives::copy_out(drive.fs(), drives::parse_drive_path(ops[i], ops[0]), ops.back(), ops[0]);
    }
    return kExitOk;
}

std::string entry_line(const storage::FindEntry& e) {
    storage::Name83 n = e.name83;
    char line[80];
    // The FAT date word holds years since 1980 in its top seven bits, then four bits of month and
    // five of day: 5A21h is 45, 1 and 1, so 2025-01-01. The time word has five bits of hour and
    // six of minute, then the seconds, which are not shown: 6DA0h is 13:45.
    unsigned year = 1980 + (e.date >> 9), month = (e.date >> 5) & 15, day = e.date & 31;
    unsigned hour = e.time >> 11, minute = (e.time >> 5) & 63;
    char size[16];
    // Bit 10h marks a directory. Both forms fill nine columns, one padded on the right and the
    // other on the left, so the dates line up.
    if (e.attr & 0x10) {
        std::snprintf(size, sizeof size, "%-9s", "<DIR>");
    } else {
        std::snprintf(size, sizeof size, "%9u", unsigned(e.size));
    }
    // The name is eight characters with three of extension right behind them and no terminator
    // between; the precisions %.8s and %.3s keep each part to its own characters.
    std::snprintf(line, sizeof line, "%.8s %.3s %s  %04u-%02u-%02u %02u:%02u", n.data(), n.data() + 8, size,
                  year, month, day, hour, minute);
    return line;
}

// Splits the path into a directory and a search pattern, prints the heading, then walks the
// matches with find_first and find_next while adding up the totals. Without a path it lists the
// root.
int disk_dir(Invocation& inv, std::span<const std::string> ops) {
    if (ops.empty() || ops.size() > 2) throw UsageError("disk dir takes an image and at most one DOS path");
    drives::ImageDrive drive(ops[0]);
    storage::DriveFs& fs = drive.fs();
    // The extra true is passed only here, for the one action whose path may end in a pattern.
    storage::DosPath dir = drives::parse_drive_path(ops.size() == 2 ? ops[1] : "\\", ops[0], true);
    storage::Name83 pattern = *storage::parse_name83("*.*", storage::NameSyntax::dos_pattern);
    bool wild = !dir.components.empty() &&
                std::string(dir.components.back().begin(), dir.components.back().end()).find('?') !=
                    std::string::npos;
    // The last component becomes the pattern when it has a wildcard or when the path is no
    // directory. So \UTIL\*.BAT searches \UTIL for the batch files, and \AUTOEXEC.BAT searches the
    // root for that one name, while \UTIL as a directory keeps the pattern for everything. The
    // root has no component to take off, hence the test for empty.
    if (!dir.components.empty() && (wild || fs.check_dir(dir.components) != storage::DosError::none)) {
        pattern = dir.components.back();
        dir.components.pop_back();
    }
    std::string label;
    fs.get_label(label);
    inv.out << " Volume in " << ops[0] << (label.empty() ? " has no label" : " is " + label) << "\n";
    // Formatted after the pattern was taken off, so the heading names the directory that is
    // searched. The first two characters, the drive part, are dropped when it is printed.
    std::string shown = storage::format_dos_path(dir);
    inv.out << " Directory of " << shown.substr(2) << "\n\n";

    storage::FindState state{};
    storage::FindEntry e;
    unsigned files = 0;
    uint64_t bytes = 0;
    // The attribute mask 16h lets hidden (02h), system (04h) and directory (10h) entries through
    // besides plain files. The volume label bit (08h) is left out; the label is in the heading.
    storage::DosError r = fs.find_first(dir.components, pattern, 0x16, state, e);
    // A search that ends at once with no_more_files is still a listing, with 0 files; other errors
    // stop the command.
    if (r != storage::DosError::none && r != storage::DosError::no_more_files) {
        throw MachineError(ops[0] + ": " + shown.substr(2) + ": " + drives::dos_error_text(r));
    }
    for (; r == storage::DosError::none; r = fs.find_next(state, e)) {
        inv.out << entry_line(e) << '\n';
        ++files;
        bytes += e.size;
    }
    storage::FreeSpace free{};
    fs.free_space(free);
    inv.out << files << " file(s), " << bytes << " bytes; "
            << uint64_t(free.free_clusters) * free.sectors_per_cluster * free.bytes_per_sector
            << " bytes free\n";
    return kExitOk;
}

int disk_show(Invocation& inv, std::span<const std::string> ops) {
    if (ops.size() != 1) throw UsageError("disk show takes one image file");
    // Opened for any medium, because the kind is what has to be learned from it. An image without
    // a side record, or with one of another kind, goes to describe_disk_side.
    storage::SideRecord probe(ops[0], storage::SideMedium::any);
    bool diskette = probe.exists() && probe.medium() == uint16_t(storage::SideMedium::diskette);
    for (const std::string& line :
         diskette ? storage::describe_diskette_side(ops[0]) : storage::describe_disk_side(ops[0]))
        inv.out << line << '\n';
    return kExitOk;
}

// Medium faults of a diskette image, kept in its side record.
int disk_fault(std::span<const std::string> ops) {
    if (ops.size() != 2) throw UsageError("disk fault takes an image and a fault line or --clear");
    // Asked before the size check below, which accepts diskette sizes only.
    if (storage::CartridgeImage::is_cartridge(ops[0])) {  // a floppy tape's bad sectors
        storage::CartridgeImage img(ops[0]);
        if (ops[1] == "--clear")
            img.clear_faults();
        else
            img.add_fault(ops[1]);
        return kExitOk;
    }
    std::error_code ec;
    uintmax_t bytes = std::filesystem::file_size(ops[0], ec);
    if (ec) throw MachineError(ops[0] + ": no such image");
    // The five sizes that diskette_size accepts, in bytes: 360 * 1024 is 368640 and 2880 * 1024 is
    // 2949120.
    if (bytes != 368640 && bytes != 737280 && bytes != 1228800 && bytes != 1474560 && bytes != 2949120)
        throw MachineError(ops[0] + ": not a diskette image (its size fits no diskette)");
    // Of the five formats only 360K has 40 cylinders; the others have 80.
    storage::DisketteSide side(ops[0], bytes == 368640 ? 40 : 80);
    if (ops[1] == "--clear") {
        side.clear_faults();
        return kExitOk;
    }
    std::string error;
    std::optional<DisketteFault> f = parse_diskette_fault_text(ops[1], &error);
    if (!f) throw UsageError("bad fault '" + ops[1] + "': " + error);
    // Only a fault tied to a place on the medium can be kept with the image, so other places the
    // parser accepts are refused.
    if (f->where != DisketteWhere::chs && f->where != DisketteWhere::track)
        throw UsageError("a medium fault is at chs C H S or track C H");
    // The line is stored as typed; the parsed form serves to check it and to supply the repeat
    // count.
    side.add_fault(ops[1], f->times);
    return kExitOk;
}

int run_disk(Invocation& inv) {
    if (inv.args.empty())
        throw UsageError(
            "missing action: new, copy-in, copy-out, dir, show, fault, insert, eject or protect");
    const std::string& action = inv.args[0];
    // A view into inv.args, as action is a reference into it, so both hold only while that list is
    // left alone. With one argument the view is empty.
    std::span<const std::string> rest(inv.args.begin() + 1, inv.args.end());
    // Looks through all the arguments ahead of the dispatch, because disk_new and disk_fault do
    // not look for help themselves.
    bool help = std::any_of(inv.args.begin(), inv.args.end(),
                            [](const std::string& a) { return a == "-h" || a == "--help"; });
    if (help) {
        inv.out << kDiskVerb.usage;
        return kExitOk;
    }
    if (action == "new") return disk_new(inv, rest);
    if (is_media_action(action)) return run_media_action(inv, action, rest);
    // Gets the raw words, since --clear is an operand here and parsing against an empty option
    // list would not fit it.
    if (action == "fault") return disk_fault(rest);
    // The remaining actions have no options of their own, hence the empty list. An unknown action
    // passes through here too and is refused at the end.
    ParsedArgs a = parse_args(rest, std::span<const OptionSpec>());
    if (action == "copy-in") return disk_copy_in(a.operands);
    if (action == "copy-out") return disk_copy_out(a.operands);
    if (action == "dir") return disk_dir(inv, a.operands);
    if (action == "show") return disk_show(inv, a.operands);
    throw UsageError("unknown action '" + action + "'");
}

}  // namespace

const Verb kDiskVerb{"disk", "make disk images, copy files in and out, list them, change a drive's medium",
                     R"(Usage: pcsim disk new --size SIZE [--label TEXT | --unformatted] IMG
       pcsim disk new --hd SIZE [--label TEXT] IMG
       pcsim disk copy-in IMG FILE... DOSDIR
       pcsim disk copy-out IMG DOSFILE... HOSTDIR
       pcsim disk dir IMG [DOSPATH]
       pcsim disk show IMG
       pcsim disk fault IMG LINE|--clear
       pcsim disk insert [--machine DIR] DRIVE: PATH
       pcsim disk eject [--machine DIR] DRIVE:
       pcsim disk protect [--machine DIR] DRIVE: on|off

new, copy-in, copy-out and dir work on FAT disk image files, the images that a machine's
profile names as drives; show works on any disk image; insert, eject and protect change
what a machine's drive holds.

  new        a blank formatted image: a diskette (--size 360K, 720K, 1200K, 1440K or 2880K)
             or a hard disk with a partition table (--hd 1M to 504M: FAT12 when small,
             FAT16 otherwise); --label gives the volume label; --unformatted makes a
             diskette whose every track is unformatted (in its side record)
  copy-in    host files into the directory DOSDIR of the image (\ is the root); each file
             keeps its name, which must be an 8.3 name, and its modification time
  copy-out   files of the image into the host directory HOSTDIR
  dir        the entries of a directory of the image, or those a pattern matches (\*.BAT)
  fault      a medium fault of a diskette image, kept in its side record: LINE in the words of
             [[faults.diskette]] at chs C H S or track C H ("chs 3 1 5 read unc times 2"), or a
             floppy-tape cartridge's bad sector ("track 2 segment 5 sector 3 crc"); --clear
             removes them all
  show       what the image's side record (IMG.side) holds beyond the plain image: the
             medium's kind, its geometries, the grown list, the places a reassign or a
             format healed, the ID tables of tracks not laid out 1:1, sector data kept
  insert     puts PATH into the drive: an image file into an image drive, a host directory
             into a directory drive; the write-protect tab stays as it was
  eject      takes the medium out: the drive is not ready until one is inserted
  protect    sets (on) or clears (off) the write-protect tab of the medium in the drive

A machine keeps a media change for its later runs until it powers on again (pcsim boot),
which takes the profile's media. While a program runs, its key script changes media
(insert, eject and protect events).

DOS paths use \ or /; a drive letter in front of them is ignored.

Options:
  -h, --help   show this help

Exit status:
  0  done
  1  an image or a file could not be made, read or written
  2  a usage error
)",
                     run_disk};

}  // namespace pcsim::tool
