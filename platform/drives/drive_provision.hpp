#pragma once
// The drives of a new machine, made from its profile's [[drive]] sections:
//
//   [[drive]]
//   letter = "A"                 # A to Z
//   dir = "diskettes/setup"      # a host directory, relative to the machine directory
//   # or: image = "hd0.img"      # a disk image file, relative to the machine directory
//   boot = true                  # the drive the machine boots from (at most one)
//
// (platform/storage/drive_media.hpp describes every key of the section; neither dir nor image is an empty
// drive.)
// A directory drive is made when it is missing; when it is empty and its path ends in
// diskettes/<name>, it is filled from the build's program diskette <name> (hard links, else
// copies). A missing image of a hard-disk drive (C: and after) is made: 20 MB, FAT16 in a
// primary partition, labelled HARDDISK, with an AUTOEXEC.BAT. Drives that exist are left alone.

#include <filesystem>
#include <string>

namespace pcsim {
struct MachinePaths;
class Profile;
}  // namespace pcsim

namespace pcsim::drives {

inline constexpr uint32_t kHardDiskMegabytes = 20;
inline constexpr const char* kHardDiskLabel = "HARDDISK";

// Where the build assembles the program diskettes, one directory each.
std::filesystem::path diskette_root();
// The build's program store beside it: the programs that the diskettes' stubs name.
std::filesystem::path program_store_root();

// Throws MachineError when a drive cannot be made or the profile's drive sections are wrong.
void provision_drives(const MachinePaths& paths, const Profile& profile);

// The AUTOEXEC.BAT of a new hard disk.
std::string default_autoexec();

}  // namespace pcsim::drives
