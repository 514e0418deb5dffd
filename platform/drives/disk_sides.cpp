/*
 * Translates a profile's disk into the medium and geometry its side record needs, and starts the
 * side record of a new image. make_new_disk_side uses both translations, but only for a disk that
 * has defects to flag.
 */
#include "platform/drives/disk_sides.hpp"

#include <filesystem>
#include <vector>

namespace pcsim::drives {

storage::SideMedium side_medium(DiskKind kind) {
    switch (kind) {
        case DiskKind::tf:
            return storage::SideMedium::tf_disk;
        case DiskKind::tf_esdi:
            return storage::SideMedium::tf_esdi_disk;
        case DiskKind::mca_esdi:
            return storage::SideMedium::mca_esdi_disk;
        case DiskKind::scsi:
            break;
    }
    return storage::SideMedium::scsi_disk;
}

storage::SideDiskGeometry side_geometry(const DiskSpec& disk) {
    storage::SideDiskGeometry g{};
    g.blocks = uint32_t(disk.blocks());
    if (disk.kind == DiskKind::scsi) {
        // The BIOS geometry is worked out from the last block's number, not the count: a disk of
        // 1000 blocks passes 999. The physical fields stay zero from the initialiser.
        Fdpt bios = scsi_bios_geometry(uint32_t(disk.blocks() - 1));
        g.bios_cylinders = bios.cylinders;
        g.bios_heads = bios.heads;
        g.bios_sectors = bios.sectors;
        return g;
    }
    g.cylinders = disk.cylinders;
    g.heads = disk.heads;
    g.sectors = disk.sectors;
    // A tf_esdi track has one slot more than its sectors: 35 sectors give 36 slots.
    g.slots = uint8_t(disk.sectors + (disk.kind == DiskKind::tf_esdi ? 1 : 0));
    g.raw_sector_bytes = uint16_t(disk.raw_sector_bytes);
    g.raw_track_bytes = uint16_t(disk.raw_track_bytes);
    g.bios_cylinders = disk.fdpt.cylinders;
    g.bios_heads = disk.fdpt.heads;
    g.bios_sectors = disk.fdpt.sectors;
    return g;
}

void make_new_disk_side(const std::string& image_path, const DiskSpec& disk) {
    std::error_code ec;
    // A missing side record is no error here, so the result is ignored.
    std::filesystem::remove(storage::side_path(image_path), ec);
    if (disk.kind != DiskKind::tf_esdi || disk.mfr_list.empty()) return;
    storage::DiskSide side(image_path, side_medium(disk.kind), side_geometry(disk));
    std::vector<storage::DiskSide::Defect> mfr;
    for (const DefectPlace& p : disk.mfr_list)
        mfr.push_back({p.cylinder, p.head, bfi_slot(p.bfi, disk.raw_sector_bytes)});
    side.factory_format(mfr);
}

}  // namespace pcsim::drives
