#pragma once
// A disk image file opened as a DOS drive, outside any machine: for the pcsim disk verbs and for
// filling a new machine's hard disk.

#include <memory>
#include <string>

#include "platform/storage/block_device.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/media_state.hpp"

namespace pcsim::drives {

// The geometry of an image by its size: a standard diskette size, else a hard disk of 16 heads
// and 63 sectors a track.
storage::DiskGeometry geometry_of_image_size(uint64_t bytes);

class ImageDrive {
  public:
    // Throws MachineError when the file cannot be read or holds no FAT volume.
    explicit ImageDrive(const std::string& path);
    ImageDrive(const ImageDrive&) = delete;
    ImageDrive& operator=(const ImageDrive&) = delete;

    storage::FatVolume& fs() { return *volume_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    storage::MediaState media_{};
    std::unique_ptr<storage::BlockDevice> device_;
    std::unique_ptr<storage::FatVolume> volume_;
};

}  // namespace pcsim::drives
