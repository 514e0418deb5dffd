// Damaged FAT structures are reported, never followed: the call fails with general failure, the
// volume says it is corrupt and writes nothing more until the medium changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/fat_table.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;

// Raw access to the image file behind a volume, bypassing the engine (and its generation count).
class ImagePoker {
  public:
    ImagePoker(std::string image, FatLayout layout) : image_(std::move(image)), layout_(layout) {}

    // Patches one FAT entry on disk. The first copy is loaded whole so that FatTable does the 12-
    // or 16-bit packing, then the result goes over every copy, so the damage is the same whichever
    // copy is read.
    void set_fat(uint32_t cluster, uint32_t value) {
        const uint64_t fat_at = uint64_t{layout_.volume_start + layout_.reserved_sectors} * 512;
        const size_t fat_size = size_t{layout_.sectors_per_fat} * 512;
        FatTable fat(layout_, read_file_range(image_, fat_at, fat_size));
        fat.set(cluster, value);
        std::vector<uint8_t> bytes(fat.sector(0).begin(), fat.sector(0).end());
        for (uint32_t s = 1; s < layout_.sectors_per_fat; ++s) {
            bytes.insert(bytes.end(), fat.sector(s).begin(), fat.sector(s).end());
        }
        for (uint32_t copy = 0; copy < layout_.fat_count; ++copy)
            write_file_range(image_, fat_at + copy * fat_size, bytes);
    }

    // Edits the directory entry at (sector, index), sector relative to the volume.
    void edit_entry(uint32_t sector, uint16_t index, const std::function<void(DirEntry&)>& edit) {
        // A partition's volume does not start at sector 0 of the image, so volume_start has to be
        // added before scaling to bytes.
        const uint64_t at = uint64_t{layout_.volume_start + sector} * 512 + index * sizeof(DirEntry);
        std::vector<uint8_t> bytes = read_file_range(image_, at, sizeof(DirEntry));
        DirEntry e;
        std::memcpy(&e, bytes.data(), sizeof e);
        edit(e);
        std::memcpy(bytes.data(), &e, sizeof e);
        write_file_range(image_, at, bytes);
    }

    // The root slot of `name` (11-byte form).
    uint16_t root_slot(const char* name) { return static_cast<uint16_t>(root_entry(name).second); }
    uint16_t root_first_cluster(const char* name) { return root_entry(name).first.first_cluster; }

    const FatLayout& layout() const { return layout_; }

  private:
    // Compares the 11 raw name bytes, so callers pass names padded with blanks and without a dot.
    // A miss is recorded as a test failure but does not stop the test: the caller goes on with a
    // zeroed entry and slot 0.
    std::pair<DirEntry, size_t> root_entry(const char* name) {
        const uint64_t at = uint64_t{layout_.volume_start + layout_.root_dir_sector} * 512;
        const std::vector<uint8_t> root = read_file_range(image_, at, size_t{layout_.root_entries} * 32);
        for (size_t i = 0; i < layout_.root_entries; ++i) {
            if (std::memcmp(root.data() + i * 32, name, 11) == 0) {
                DirEntry e;
                std::memcpy(&e, root.data() + i * 32, sizeof e);
                return {e, i};
            }
        }
        ADD_FAILURE() << "no root entry " << name;
        return {DirEntry{}, 0};
    }

    std::string image_;
    FatLayout layout_;
};

// One row of the test table. The damage is made on the image file, and `detect` must then return
// general failure through the engine.
struct Damage {
    const char* name;
    // Breaks the image; `a` is DATA.BIN (three clusters or more), `dir_cluster` the first cluster of DIR.
    std::function<void(ImagePoker&, const FileRef& a, uint32_t dir_cluster)> apply;
    // The call that meets the damage.
    std::function<DosError(FatVolume&)> detect;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
// struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// Asks for the full size recorded in the directory entry, so the read has to walk the whole chain.
// An error from open is passed on, so damage may show up in either call.
DosError read_data(FatVolume& fs) {
    FileRef ref{};
    if (DosError e = fs.open(path_of("DATA.BIN"), ref); e != DosError::none) return e;
    std::vector<uint8_t> buf(ref.size);
    uint32_t done = 0;
    return fs.read(ref, 0, buf, done);
}

// Walks DIR until a call returns something other than none. The guard bounds the walk: if a
// looping directory were followed, the helper would return none after 100000 steps and the test
// would fail instead of hanging.
DosError list_dir(FatVolume& fs) {
    FindState state{};
    FindEntry e;
    const SearchSpec s = search_of("DIR\\*.*");
    DosError err = fs.find_first(s.directory, s.pattern, 0x16, state, e);
    for (int guard = 0; err == DosError::none && guard < 100000; ++guard) err = fs.find_next(state, e);
    return err;
}

// Runs each damage on a hard disk image (true) and on a diskette (false). SetUp fills the volume
// through the engine while it is still intact.
class FatCorruption : public ::testing::TestWithParam<std::tuple<bool, Damage>> {
  protected:
    void SetUp() override {
        const bool hard_disk = std::get<0>(GetParam());
        image_ = dir_.file("disk.img");
        const ImageResult r = hard_disk ? create_hard_disk_image(image_, 20, "DAMAGED")
                                        : create_diskette_image(image_, DisketteSize::m1_44, "DAMAGED");
        ASSERT_TRUE(r.ok) << r.error;
        drive_.insert(image_, hard_disk ? kHardDiskPartitionStart : 0);
        layout_ = *drive_.volume->layout();
        ASSERT_EQ(drive_.volume->make_dir(path_of("DIR"), kStamp), DosError::none);
        ASSERT_EQ(write_whole(*drive_.volume, "DIR\\IN.TXT", pattern_bytes(100, 1)), DosError::none);
        // Seven bytes short of four clusters, so the chain has four links and a partly used last
        // one; with 512-byte clusters that is 2041 bytes. The damages below rely on those clusters
        // being consecutive.
        ASSERT_EQ(write_whole(*drive_.volume, "DATA.BIN", pattern_bytes(4 * layout_.cluster_bytes() - 7, 2)),
                  DosError::none);
        ASSERT_EQ(write_whole(*drive_.volume, "OK.TXT", pattern_bytes(900, 3)), DosError::none);
        // Taken before the damage, so it still tells where the entry lies and which cluster came
        // first.
        ASSERT_EQ(drive_.volume->open(path_of("DATA.BIN"), data_), DosError::none);
    }

    TempDir dir_;
    std::string image_;
    FatDrive drive_;
    FatLayout layout_;
    FileRef data_{};
};

TEST_P(FatCorruption, IsReportedAndStopsEveryWrite) {
    const Damage& damage = std::get<1>(GetParam());
    ImagePoker poker(image_, layout_);
    damage.apply(poker, data_, poker.root_first_cluster("DIR        "));
    // Without this the volume could go on answering from its cached FAT and miss the change made
    // directly in the file.
    bump_media_generation(drive_.media);  // as any other writer does
    FatVolume& fs = *drive_.volume;

    EXPECT_EQ(damage.detect(fs), DosError::general_failure);
    EXPECT_TRUE(fs.corrupt());
    EXPECT_FALSE(fs.corruption().empty());

    // Taken after the damage, so any later difference would come from one of the refused calls.
    const std::vector<uint8_t> frozen = read_file(image_);
    FileRef ref{};
    EXPECT_EQ(fs.create(path_of("NEW.TXT"), 0, kStamp, ref), DosError::general_failure);
    EXPECT_EQ(fs.make_dir(path_of("NEWDIR"), kStamp), DosError::general_failure);
    EXPECT_EQ(fs.remove(path_of("OK.TXT")), DosError::general_failure);
    EXPECT_EQ(fs.set_label("X", kStamp), DosError::general_failure);
    EXPECT_EQ(fs.set_attributes(path_of("OK.TXT"), attr::read_only), DosError::general_failure);
    uint32_t done = 0;
    EXPECT_EQ(fs.write(data_, 0, pattern_bytes(10, 4), done), DosError::general_failure);
    EXPECT_EQ(read_file(image_), frozen);
    EXPECT_EQ(read_whole(fs, "OK.TXT"), pattern_bytes(900, 3));  // intact files still read

    // Another medium is a fresh start.
    const std::string fresh = dir_.file("fresh.img");
    ASSERT_TRUE(create_diskette_image(fresh, DisketteSize::m1_44, "").ok);
    // The same FatVolume object is kept; the media change alone has to clear its corrupt state.
    ASSERT_TRUE(insert_medium(drive_.media, fresh, diskette_geometry(DisketteSize::m1_44)));
    EXPECT_EQ(fs.create(path_of("NEW.TXT"), 0, kStamp, ref), DosError::none);
    EXPECT_FALSE(fs.corrupt());
}

// With c as the first cluster, DATA.BIN's chain is c, c+1, c+2, c+3. The loop case points c+3 back
// to c+1 in place of the end mark; the short case ends the chain at c+1, two clusters for a size
// that needs four.
const Damage kDamages[] = {
    {"chain_loops",
     [](ImagePoker& p, const FileRef& a, uint32_t) { p.set_fat(a.first_cluster + 3, a.first_cluster + 1); },
     read_data},
    {"chain_past_end",
     [](ImagePoker& p, const FileRef& a, uint32_t) {
         // On the diskette this is 2848 + 5 = 2853, beyond the last cluster yet well below the
         // FAT12 reserved and end marks, so it cannot pass for a normal end of chain.
         p.set_fat(a.first_cluster + 1, p.layout().max_cluster() + 5);
     },
     read_data},
    {"chain_into_free_cluster",
     [](ImagePoker& p, const FileRef& a, uint32_t) { p.set_fat(a.first_cluster + 1, 0); }, read_data},
    {"file_shorter_chain_than_size",
     [](ImagePoker& p, const FileRef& a, uint32_t) { p.set_fat(a.first_cluster + 1, 0xFFFF); }, read_data},
    {"first_cluster_one",
     [](ImagePoker& p, const FileRef& a, uint32_t) {
         // Data clusters start at 2. Put through cluster_sector, 1 would land one cluster before
         // the data area, which on the diskette is the last root directory sector.
         p.edit_entry(a.entry_sector, a.entry_index, [](DirEntry& e) { e.first_cluster = 1; });
     },
     read_data},
    {"first_cluster_past_end",
     [](ImagePoker& p, const FileRef& a, uint32_t) {
         // The lowest number that does not exist, which tests the exact edge of the range check.
         const uint32_t past = p.layout().max_cluster() + 1;
         p.edit_entry(a.entry_sector, a.entry_index,
                      [&](DirEntry& e) { e.first_cluster = static_cast<uint16_t>(past); });
     },
     read_data},
    {"data_without_first_cluster",
     [](ImagePoker& p, const FileRef& a, uint32_t) {
         // A first cluster of 0 is normal for an empty file; here the size stays nonzero, and that
         // is the contradiction.
         p.edit_entry(a.entry_sector, a.entry_index, [](DirEntry& e) { e.first_cluster = 0; });
     },
     read_data},
    {"directory_chain_loops", [](ImagePoker& p, const FileRef&, uint32_t dir) { p.set_fat(dir, dir); },
     list_dir},
    {"directory_cluster_past_end",
     [](ImagePoker& p, const FileRef&, uint32_t) {
         const uint16_t slot = p.root_slot("DIR        ");
         const uint32_t past = p.layout().max_cluster() + 1;
         // A 512-byte sector holds 16 entries of 32 bytes, so slot 17 would be index 1 in the
         // second root sector.
         p.edit_entry(p.layout().root_dir_sector + slot / 16, slot % 16,
                      [&](DirEntry& e) { e.first_cluster = static_cast<uint16_t>(past); });
     },
     [](FatVolume& fs) { return fs.check_dir(path_of("DIR")); }},
};

INSTANTIATE_TEST_SUITE_P(Damages, FatCorruption,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kDamages)),
                         [](const auto& info) {
                             // Parameter names must be unique and may hold only letters, digits
                             // and underscores, hence the form "fat12_chain_loops".
                             return std::string(std::get<0>(info.param) ? "fat16_" : "fat12_") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace pcsim::storage
