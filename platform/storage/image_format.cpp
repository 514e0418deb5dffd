/*
 * Builds blank disk images by writing the few sectors that need content into a file that is all
 * zeros otherwise. The two create functions check their input, then open and size the file, and
 * turn the chosen layout into a VolumeParams. format_volume writes that as boot sector, FAT copies
 * and root directory at a given LBA; for a hard disk the partition table goes to sector 0 first.
 * The data area is left alone, so the file must already read as zeros there. Helpers that return
 * an optional string report success by returning nothing.
 */
#include "platform/storage/image_format.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/storage/fat_bpb.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/name83.hpp"

namespace pcsim::storage {
namespace {

// total_sectors counts the volume alone, in 512-byte sectors, without the hidden_sectors that lie
// before it.
struct VolumeParams {
    uint32_t total_sectors;
    uint8_t sectors_per_cluster;
    uint16_t root_entries;
    uint8_t media;
    uint16_t sectors_per_track;
    uint16_t heads;
    uint32_t hidden_sectors;
    uint8_t drive_number;
};

constexpr uint16_t kReservedSectors = 1;
constexpr uint8_t kFatCount = 2;

struct DisketteParams {
    DiskGeometry geometry;
    uint8_t media;
    uint8_t sectors_per_cluster;
    uint16_t root_entries;
};

// Each geometry ends in the product of its first three numbers, as in 80 * 2 * 18 = 2880, and that
// total also sets the file size. A value outside the enum gets the 1.44 MB row.
DisketteParams diskette_params(DisketteSize size) {
    switch (size) {
        case DisketteSize::k360:
            return {{40, 2, 9, 720}, 0xFD, 2, 112};
        case DisketteSize::k720:
            return {{80, 2, 9, 1440}, 0xF9, 2, 112};
        case DisketteSize::m1_2:
            return {{80, 2, 15, 2400}, 0xF9, 1, 224};
        case DisketteSize::m1_44:
            return {{80, 2, 18, 2880}, 0xF0, 1, 224};
        case DisketteSize::m2_88:
            return {{80, 2, 36, 5760}, 0xF0, 2, 240};
    }
    return {{80, 2, 18, 2880}, 0xF0, 1, 224};
}

// Directory entries take 32 bytes and the sum rounds up to whole sectors: 112 entries fill 7
// sectors, 240 fill 15.
uint32_t root_dir_sectors(uint16_t root_entries) {
    return (uint32_t{root_entries} * 32 + 511) / 512;
}

// The cluster count and FAT size for a volume, or nothing when it does not fit `type`.
struct FatSizing {
    uint32_t clusters;
    uint16_t sectors_per_fat;
};

// FAT size and cluster count depend on each other, so this tries FAT sizes upward and returns the
// first that holds an entry for each cluster plus the two reserved ones. With 2880 sectors, 224
// root entries and one sector per cluster, 8 sectors leave 2849 clusters needing 4277 bytes, more
// than 4096; 9 leave 2847 needing 4274, which fit in 4608. The overhead test comes before the
// subtraction, which would otherwise wrap around. The result can still have too many clusters for
// `type`; callers compare it with the limits.
std::optional<FatSizing> size_fat(const VolumeParams& p, FatType type) {
    for (uint32_t spf = 1; spf <= 0xFFFF; ++spf) {
        const uint32_t overhead = kReservedSectors + kFatCount * spf + root_dir_sectors(p.root_entries);
        if (overhead >= p.total_sectors) return std::nullopt;
        const uint32_t clusters = (p.total_sectors - overhead) / p.sectors_per_cluster;
        const uint64_t entries = uint64_t{clusters} + 2;
        const uint64_t bytes = type == FatType::fat12 ? (entries * 3 + 1) / 2 : entries * 2;
        if (bytes <= uint64_t{spf} * 512) return FatSizing{clusters, static_cast<uint16_t>(spf)};
    }
    return std::nullopt;
}

// An FNV-1a hash with the sector count mixed into its start value. It uses no clock or random
// source, so the same label and size give the same serial.
uint32_t volume_serial(std::string_view label, uint32_t total_sectors) {
    uint32_t h = 2166136261u ^ total_sectors;
    for (char c : label) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

ImageResult fail(std::string why) {
    ImageResult r;
    r.error = std::move(why);
    return r;
}

// pwrite may store less than asked, so the loop goes on from what is done and retries after a
// signal. A result of zero counts as failure, since repeating it might never end.
bool write_at(int fd, uint64_t offset, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Formats the FAT volume described by `p` at `volume_lba` of the open image.
std::optional<std::string> format_volume(int fd, uint64_t volume_lba, const VolumeParams& p, FatType type,
                                         const std::optional<Name83>& label, DosStamp stamp) {
    const std::optional<FatSizing> sizing = size_fat(p, type);
    if (!sizing) return "the volume is too small";
    // Readers of a FAT volume tell its type from the cluster count, not from the fs_type text, so
    // a count on the wrong side of a limit would make them misread the table.
    const bool fat12 = sizing->clusters < kFat12ClusterLimit;
    if (fat12 != (type == FatType::fat12) || sizing->clusters >= kFat16ClusterLimit) {
        return "no FAT type fits the volume";
    }

    BootSector boot{};
    boot.jump[0] = 0xEB;
    boot.jump[1] = 0x3C;
    boot.jump[2] = 0x90;
    std::memcpy(boot.oem_name, "PCSIM1.0", 8);
    boot.bpb.bytes_per_sector = 512;
    boot.bpb.sectors_per_cluster = p.sectors_per_cluster;
    boot.bpb.reserved_sectors = kReservedSectors;
    boot.bpb.fat_count = kFatCount;
    boot.bpb.root_entries = p.root_entries;
    // One of the two fields holds the size and the other stays zero; 65535 sectors still fit the
    // 16-bit one.
    boot.bpb.total_sectors16 = p.total_sectors < 0x10000 ? static_cast<uint16_t>(p.total_sectors) : 0;
    boot.bpb.total_sectors32 = p.total_sectors < 0x10000 ? 0 : p.total_sectors;
    boot.bpb.media = p.media;
    boot.bpb.sectors_per_fat = sizing->sectors_per_fat;
    boot.bpb.sectors_per_track = p.sectors_per_track;
    boot.bpb.heads = p.heads;
    boot.bpb.hidden_sectors = p.hidden_sectors;
    boot.drive_number = p.drive_number;
    boot.extended_signature = kExtendedBootSignature;
    const Name83 label_bytes = label.value_or(Name83{'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '});
    boot.volume_serial = volume_serial(std::string_view(label_bytes.data(), 11), p.total_sectors);
    std::memcpy(boot.volume_label, label_bytes.data(), 11);
    std::memcpy(boot.fs_type, type == FatType::fat12 ? "FAT12   " : "FAT16   ", 8);
    boot.signature = kBootSignature;

    const uint64_t base = volume_lba * 512;
    if (!write_at(fd, base, &boot, sizeof boot)) return "cannot write the boot sector";

    // The first two FAT entries are reserved and hold the media byte followed by set bits: three
    // bytes for two 12-bit entries, four for two 16-bit ones. The zeros after them mark free
    // clusters.
    std::vector<uint8_t> fat(size_t{sizing->sectors_per_fat} * 512, 0);
    fat[0] = p.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
    if (type == FatType::fat16) fat[3] = 0xFF;
    for (uint8_t i = 0; i < kFatCount; ++i) {
        const uint64_t at = base + (kReservedSectors + uint64_t{i} * sizing->sectors_per_fat) * 512;
        if (!write_at(fd, at, fat.data(), fat.size())) return "cannot write the FAT";
    }

    // Without a label the directory stays all zeros, and a first name byte of zero ends it.
    std::vector<uint8_t> root(root_dir_sectors(p.root_entries) * 512, 0);
    if (label) {
        DirEntry e{};
        std::memcpy(e.name, label->data(), 11);
        e.attr = attr::volume;
        e.time = stamp.time;
        e.date = stamp.date;
        std::memcpy(root.data(), &e, sizeof e);
    }
    const uint64_t root_at = base + (kReservedSectors + uint64_t{kFatCount} * sizing->sectors_per_fat) * 512;
    if (!write_at(fd, root_at, root.data(), root.size())) return "cannot write the root directory";
    return std::nullopt;
}

struct OpenImage {
    int fd = -1;
    ~OpenImage() {
        if (fd >= 0) ::close(fd);
    }
};

// Creates the file at its full size (sparse, zero-filled).
std::optional<std::string> create_file(OpenImage& img, const std::string& path, uint64_t bytes) {
    // O_TRUNC drops old contents before the file grows again, so nothing of a replaced image
    // survives in the data area.
    img.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (img.fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
    if (::ftruncate(img.fd, static_cast<off_t>(bytes)) != 0)
        return "cannot size " + path + ": " + std::strerror(errno);
    return std::nullopt;
}

// The outer optional is empty for an invalid label, the inner one for no label at all, which
// includes a label of spaces only.
std::optional<std::optional<Name83>> label_bytes(std::string_view label) {
    if (label.find_first_not_of(' ') == std::string_view::npos) return std::optional<Name83>{};
    std::optional<Name83> parsed = parse_label(label);
    if (!parsed) return std::nullopt;
    return parsed;
}

// The cylinder has 10 bits: the low 8 fill the last byte and the top 2 share a byte with the 6-bit
// sector. Cylinder 406, head 15, sector 63 gives 0x0F, 0x7F, 0x96. Cylinders above 1023 would lose
// bits.
void encode_chs(uint8_t out[3], uint32_t cylinder, uint32_t head, uint32_t sector) {
    out[0] = static_cast<uint8_t>(head);
    out[1] = static_cast<uint8_t>((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
    out[2] = static_cast<uint8_t>(cylinder & 0xFF);
}

}  // namespace

DiskGeometry diskette_geometry(DisketteSize size) {
    return diskette_params(size).geometry;
}

// Rounds up to whole cylinders of 1008 sectors: 20 MB is 40960 sectors, which takes 41 cylinders
// or 41328 sectors.
DiskGeometry hard_disk_geometry(uint32_t megabytes) {
    constexpr uint32_t per_cylinder = 16 * 63;
    const uint64_t sectors = uint64_t{megabytes} * 2048;
    const uint32_t cylinders = static_cast<uint32_t>((sectors + per_cylinder - 1) / per_cylinder);
    return {static_cast<uint16_t>(cylinders), 16, 63, cylinders * per_cylinder};
}

ImageResult create_diskette_image(const std::string& path, DisketteSize size, std::string_view label,
                                  DosStamp stamp) {
    // Checked before create_file, so that a refused label leaves an existing file at `path`
    // untouched.
    const std::optional<std::optional<Name83>> name = label_bytes(label);
    if (!name) return fail("invalid volume label");
    const DisketteParams d = diskette_params(size);
    OpenImage img;
    if (auto err = create_file(img, path, uint64_t{d.geometry.total_sectors} * 512)) return fail(*err);
    const VolumeParams p{d.geometry.total_sectors,
                         d.sectors_per_cluster,
                         d.root_entries,
                         d.media,
                         d.geometry.sectors_per_track,
                         d.geometry.heads,
                         0,
                         0x00};
    if (auto err = format_volume(img.fd, 0, p, FatType::fat12, *name, stamp)) return fail(*err);
    ImageResult r;
    r.ok = true;
    r.geometry = d.geometry;
    return r;
}

ImageResult create_hard_disk_image(const std::string& path, uint32_t megabytes, std::string_view label,
                                   DosStamp stamp) {
    if (megabytes == 0 || megabytes > kMaxHardDiskMegabytes) return fail("hard disk size out of range");
    const std::optional<std::optional<Name83>> name = label_bytes(label);
    if (!name) return fail("invalid volume label");
    const DiskGeometry g = hard_disk_geometry(megabytes);
    const uint32_t volume_sectors = g.total_sectors - kHardDiskPartitionStart;

    VolumeParams p{volume_sectors, 1, 512, 0xF8, g.sectors_per_track, g.heads, kHardDiskPartitionStart, 0x80};
    FatType type = FatType::fat12;
    bool fits = false;
    // Takes the smallest cluster that keeps the count within FAT12. For 10 MB, 4 sectors give 5260
    // clusters, too many, and 8 give 2632. The step changes only `spc`, so p keeps the size that
    // fitted.
    for (uint8_t spc = 1; spc <= 8 && !fits; spc = static_cast<uint8_t>(spc * 2)) {
        p.sectors_per_cluster = spc;
        const std::optional<FatSizing> s = size_fat(p, FatType::fat12);
        fits = s && s->clusters < kFat12ClusterLimit;
    }
    if (!fits) {
        type = FatType::fat16;
        // Each bound is 65536 clusters of the chosen size, and the space for FATs and root
        // directory brings the real count below that: 262144 sectors at 4 per cluster leave 65399.
        p.sectors_per_cluster = volume_sectors <= 262144 ? 4 : volume_sectors <= 524288 ? 8 : 16;
    }

    OpenImage img;
    if (auto err = create_file(img, path, uint64_t{g.total_sectors} * 512)) return fail(*err);

    MasterBootRecord mbr{};
    PartitionEntry& part = mbr.partitions[0];
    part.boot_flag = 0x80;
    encode_chs(part.start_chs, 0, 1, 1);
    encode_chs(part.end_chs, g.cylinders - 1u, g.heads - 1u, g.sectors_per_track);
    // The type follows the volume's size without the first track: 20 MB leaves 41265 sectors, the
    // small kind, and 40 MB leaves 82593.
    part.type = type == FatType::fat12     ? partition_type::fat12
                : volume_sectors < 0x10000 ? partition_type::fat16_small
                                           : partition_type::fat16;
    part.start_lba = kHardDiskPartitionStart;
    part.sector_count = volume_sectors;
    mbr.signature = kBootSignature;
    if (!write_at(img.fd, 0, &mbr, sizeof mbr)) return fail("cannot write the partition table");
    if (auto err = format_volume(img.fd, kHardDiskPartitionStart, p, type, *name, stamp)) return fail(*err);

    ImageResult r;
    r.ok = true;
    r.geometry = g;
    return r;
}

}  // namespace pcsim::storage
