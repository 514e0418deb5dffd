/*
 * Opens a disk image as a FAT volume. The constructor checks the file, works out a geometry from
 * its size, then stacks medium, block device and volume, each built on the one before; a failed
 * step throws.
 */
#include "platform/drives/image_drive.hpp"

#include <sys/stat.h>

#include "platform/machine/error.hpp"
#include "platform/storage/image_format.hpp"

namespace pcsim::drives {

storage::DiskGeometry geometry_of_image_size(uint64_t bytes) {
    using storage::DisketteSize;
    for (DisketteSize s : {DisketteSize::k360, DisketteSize::k720, DisketteSize::m1_2, DisketteSize::m1_44,
                           DisketteSize::m2_88}) {
        storage::DiskGeometry g = storage::diskette_geometry(s);
        // The match must be exact: one sector more or less falls through to the hard disk case.
        if (uint64_t{g.total_sectors} * storage::kSectorSize == bytes) return g;
    }
    constexpr uint32_t per_cylinder = 16 * 63;
    uint32_t sectors = uint32_t(bytes / storage::kSectorSize);
    // 20200 sectors give 20 cylinders of 1008, and the 40 left over still count in the total.
    return {uint16_t(sectors / per_cylinder), 16, 63, sectors};
}

ImageDrive::ImageDrive(const std::string& path) : path_(path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw MachineError(path + ": no such image file");
    if (!storage::insert_medium(media_, path, geometry_of_image_size(uint64_t(st.st_size)))) {
        throw MachineError(path + ": the image's path is too long");
    }
    device_ = std::make_unique<storage::BlockDevice>(media_, "");
    volume_ = std::make_unique<storage::FatVolume>(*device_, storage::FatVolume::Sole::yes);
    if (!volume_->layout()) throw MachineError(path + ": the image holds no FAT file system");
}

}  // namespace pcsim::drives
