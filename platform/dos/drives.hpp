// This process's file systems for the machine's drives: a FAT volume over the medium of an image
// drive, a host-directory file system (behind the drive's write-protect tab and its present flag)
// for a directory drive. The media themselves are shared (platform/storage/drive_media.hpp); these objects
// only cache.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/storage/block_device.hpp"
#include "platform/storage/drive_fs.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/host_dir_fs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

class Drives {
  public:
    explicit Drives(Machine& m);
    Drives(const Drives&) = delete;
    Drives& operator=(const Drives&) = delete;
    ~Drives();

    bool exists(uint8_t drive) const;
    // The drive's file system; nullptr when the letter names no drive.
    storage::DriveFs* fs(uint8_t drive);
    // A host-directory drive's root on the host, canonical; empty for other drives or an empty drive.
    std::string host_root(uint8_t drive);

  private:
    struct Local;
    Machine& m_;
    std::array<std::unique_ptr<Local>, 26> local_{};
};

}  // namespace pcsim::dos
