// Images written by our FAT engine, judged by fsck.fat and read back by mtools.
#include "platform/storage/fat_volume.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;

// Drives one fixture over several media. For each row SetUp builds an image with `megabytes` when
// `hard_disk` is set and with `diskette` otherwise, so the other field is ignored, then checks
// that the mounted layout has `type`. The tests change the medium through the FAT engine and let
// fsck.fat judge its structure and mtools its contents, so the engine is not only checked against
// itself.
struct Medium {
    const char* name;
    bool hard_disk;
    DisketteSize diskette;
    uint32_t megabytes;
    FatType type;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the medium's name in
// failure messages instead of the struct's raw bytes.
void PrintTo(const Medium& m, std::ostream* os) {
    *os << m.name;
}

class FatEngineJudged : public ::testing::TestWithParam<Medium> {
  protected:
    // A fatal failure here keeps the test body from running, so the tests may rely on a mounted
    // volume and a nonzero `cluster_bytes_`.
    void SetUp() override {
        const Medium& m = GetParam();
        const std::string image = dir_.file("disk.img");
        const ImageResult r = m.hard_disk ? create_hard_disk_image(image, m.megabytes, "ENGINE")
                                          : create_diskette_image(image, m.diskette, "ENGINE");
        ASSERT_TRUE(r.ok) << r.error;
        // A diskette's file system starts at 0, while a hard disk's starts behind the partition
        // table, so the drive is told where the partition begins.
        drive_.insert(image, m.hard_disk ? kHardDiskPartitionStart : 0);
        // layout() mounts the medium when needed and is empty if no FAT volume is found, so this
        // is also the check that the new image can be mounted.
        const std::optional<FatLayout> layout = drive_.volume->layout();
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->type, m.type);
        cluster_bytes_ = layout->cluster_bytes();
    }

    FatVolume& fs() { return *drive_.volume; }
    // Reads the file back with mtools rather than the engine, so a mistake made alike in the
    // engine's reading and writing cannot cancel itself out. Paths use forward slashes here,
    // unlike the DOS paths given to the engine.
    void expect_mcopy(const std::string& path, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(mcopy_out(drive_, path, dir_.path()), bytes) << path;
    }
    // Returns only the tool's text, in which callers look for names. The `::` prefix stands for
    // the image passed with `-i`.
    std::string mdir(const std::string& path) {
        return run_tool({"mdir", "-i", drive_.mtools_image(), "::" + path}).output;
    }

    // Declared before `drive_` and so destroyed after it: the directory object outlives the drive
    // whose image lies in it.
    TempDir dir_;
    FatDrive drive_;
    // Taken from the mounted layout, so sizes in the tests follow each medium's own cluster
    // boundaries.
    uint32_t cluster_bytes_ = 0;
};

TEST_P(FatEngineJudged, FilesAndSubdirectoriesPassFsckAndReadBackWithMcopy) {
    const uint32_t cb = cluster_bytes_;
    // The sizes sit on and around the edges: nothing at all, one byte either side of a 512-byte
    // sector, exactly one cluster, and one byte more, which needs a second cluster in the chain.
    const std::vector<std::pair<std::string, size_t>> files = {
        {"EMPTY.TXT", 0},         {"ONE.BIN", 1},
        {"SECTOR.BIN", 511},      {"EXACT.BIN", 512},
        {"OVER.BIN", 513},        {"CLUSTER.BIN", cb},
        {"CLUSTER1.BIN", cb + 1}, {"BIG.DAT", 100000},
        {"DIR\\INNER.TXT", 3000}, {"DIR\\SUB\\DEEP.TXT", 777},
    };
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    ASSERT_EQ(fs().make_dir(path_of("DIR\\SUB"), kStamp), DosError::none);
    // Each file gets its own seed, so data that ended up in the wrong file shows as a mismatch.
    // The checking loop restarts at 1 and must go through `files` in the same order.
    uint32_t seed = 1;
    for (const auto& [name, size] : files)
        ASSERT_EQ(write_whole(fs(), name, pattern_bytes(size, seed++)), DosError::none);
    // Enough entries to make the subdirectory grow past its first cluster.
    for (int i = 0; i < 70; ++i) {
        // With `.`, `..` and DEEP.TXT the directory ends up with 73 entries of 32 bytes, 2336
        // bytes in all, which is more than a 2048-byte cluster holds.
        ASSERT_EQ(write_whole(fs(), "DIR\\SUB\\F" + std::to_string(i) + ".TXT", pattern_bytes(40, 100 + i)),
                  DosError::none);
    }

    expect_fsck_clean(drive_, dir_.path());
    seed = 1;
    // Takes each pair by value because the name is rewritten with forward slashes for mtools while
    // `files` is const.
    for (auto [name, size] : files) {
        std::replace(name.begin(), name.end(), '\\', '/');
        expect_mcopy(name, pattern_bytes(size, seed++));
    }
    // Samples files 0, 23, 46 and 69, so both the first and the last one added are compared.
    for (int i = 0; i < 70; i += 23)
        expect_mcopy("DIR/SUB/F" + std::to_string(i) + ".TXT", pattern_bytes(40, 100 + i));
    const std::string listing = mdir("DIR/SUB");
    // F69 was added last, so finding it shows that mdir followed the directory's chain into the
    // part that was grown.
    EXPECT_NE(listing.find("F69"), std::string::npos) << listing;
}

TEST_P(FatEngineJudged, DeletesRenamesAndSlotReuseStayConsistent) {
    ASSERT_EQ(fs().make_dir(path_of("KEEP"), kStamp), DosError::none);
    ASSERT_EQ(fs().make_dir(path_of("GONE"), kStamp), DosError::none);
    for (int i = 0; i < 8; ++i) {
        // Size and seed both depend on `i`, which lets a file be recognised after a rename: FILE2
        // is 5002 bytes with seed 2, FILE3 is 5003 bytes with seed 3.
        ASSERT_EQ(write_whole(fs(), "FILE" + std::to_string(i) + ".DAT", pattern_bytes(5000 + i, i)),
                  DosError::none);
    }
    ASSERT_EQ(fs().remove(path_of("FILE1.DAT")), DosError::none);
    ASSERT_EQ(fs().remove(path_of("FILE4.DAT")), DosError::none);
    ASSERT_EQ(fs().rename(path_of("FILE2.DAT"), path_of("RENAMED.DAT")), DosError::none);
    // The target lies in another directory, so the entry has to leave the root and appear in KEEP
    // while the cluster chain stays the same.
    ASSERT_EQ(fs().rename(path_of("FILE3.DAT"), path_of("KEEP\\MOVED.DAT")), DosError::none);
    ASSERT_EQ(fs().rename(path_of("GONE"), path_of("STILL")), DosError::none);
    ASSERT_EQ(fs().remove_dir(path_of("STILL")), DosError::none);
    // Counting the label as slot 0, the free root slots are now 2 (STILL), 4 (FILE1), 6 (FILE3)
    // and 7 (FILE4). First-fit picks slot 2, which the listing at the end depends on.
    ASSERT_EQ(write_whole(fs(), "NEW.DAT", pattern_bytes(9000, 42)),
              DosError::none);  // reuses a deleted slot

    expect_fsck_clean(drive_, dir_.path());
    expect_mcopy("RENAMED.DAT", pattern_bytes(5002, 2));
    expect_mcopy("KEEP/MOVED.DAT", pattern_bytes(5003, 3));
    expect_mcopy("NEW.DAT", pattern_bytes(9000, 42));
    expect_mcopy("FILE7.DAT", pattern_bytes(5007, 7));
    const std::string listing = mdir("");
    EXPECT_EQ(listing.find("FILE1"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("STILL"), std::string::npos) << listing;
    // Slot order: the label, KEEP, GONE (renamed STILL, then removed), FILE0..FILE7. NEW.DAT takes
    // the first free slot, the one STILL left; renaming in place keeps RENAMED.DAT in FILE2's slot.
    EXPECT_EQ(list_names(fs(), "*.*"),
              (std::vector<std::string>{"KEEP", "NEW.DAT", "FILE0.DAT", "RENAMED.DAT", "FILE5.DAT",
                                        "FILE6.DAT", "FILE7.DAT"}));
}

// Allocation goes on from where it stopped, yet a cluster freed below that point is taken first.
TEST_P(FatEngineJudged, ClustersAreAllocatedLowestFreeFirstAfterFrees) {
    const uint32_t cb = cluster_bytes_;
    // Opens the file just to learn where its chain starts. Later clusters are not visible this
    // way; for D.BIN they are covered by fsck and the mcopy comparison.
    auto first_cluster = [&](const char* name) {
        FileRef ref{};
        EXPECT_EQ(fs().open(path_of(name), ref), DosError::none) << name;
        return ref.first_cluster;
    };
    ASSERT_EQ(write_whole(fs(), "A.BIN", pattern_bytes(cb, 1)), DosError::none);
    ASSERT_EQ(write_whole(fs(), "B.BIN", pattern_bytes(2 * cb, 2)), DosError::none);
    ASSERT_EQ(write_whole(fs(), "C.BIN", pattern_bytes(cb, 3)), DosError::none);
    const uint32_t a = first_cluster("A.BIN"), b = first_cluster("B.BIN"), c = first_cluster("C.BIN");
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 2);
    // If A is in cluster 2, B has 3 and 4 and C has 5. Removing B frees 3 and 4, so D gets 3, 4
    // and 6, and E then gets 7, which is `c + 2`.
    ASSERT_EQ(fs().remove(path_of("B.BIN")), DosError::none);
    // Three clusters: the two B left, then on after C.
    ASSERT_EQ(write_whole(fs(), "D.BIN", pattern_bytes(3 * cb, 4)), DosError::none);
    EXPECT_EQ(first_cluster("D.BIN"), b);
    ASSERT_EQ(write_whole(fs(), "E.BIN", pattern_bytes(cb, 5)), DosError::none);
    EXPECT_EQ(first_cluster("E.BIN"), c + 2);
    expect_fsck_clean(drive_, dir_.path());
    expect_mcopy("D.BIN", pattern_bytes(3 * cb, 4));
}

// The pcsim disk verbs' volume keeps its directories; what it leaves must be what the medium holds.
TEST_P(FatEngineJudged, AVolumeThatKeepsItsDirectoriesLeavesTheMediumAsItSeesIt) {
    // Only a `Sole::yes` volume keeps loaded directories between calls, so the fixture's default
    // volume is replaced before anything is written.
    drive_.volume = std::make_unique<FatVolume>(*drive_.device, FatVolume::Sole::yes);
    ASSERT_EQ(fs().make_dir(path_of("SUB"), kStamp), DosError::none);
    std::vector<std::string> expected;
    for (int i = 0; i < 150; ++i) {  // the directory grows by several clusters
        const std::string name = "F" + std::to_string(i) + ".DAT";
        ASSERT_EQ(write_whole(fs(), "SUB\\" + name, pattern_bytes(100 + i, i)), DosError::none) << name;
        // Of every three files one is removed, one renamed and one left alone. A removed file's
        // slot goes to the next file: F0 leaves slot 2 to F1, which becomes RF1 in place, and F2
        // takes slot 3. That is why `expected` can simply be appended to in creation order.
        if (i % 3 == 0) {
            ASSERT_EQ(fs().remove(path_of("SUB\\" + name)), DosError::none);
        } else if (i % 3 == 1) {
            ASSERT_EQ(fs().rename(path_of("SUB\\" + name), path_of("SUB\\R" + name)), DosError::none);
            expected.push_back("R" + name);
        } else {
            expected.push_back(name);
        }
    }
    ASSERT_EQ(fs().remove(path_of("SUB\\F2.DAT")), DosError::none);
    expected.erase(std::find(expected.begin(), expected.end(), "F2.DAT"));
    ASSERT_EQ(write_whole(fs(), "SUB\\LAST.DAT", pattern_bytes(7, 7)), DosError::none);  // in F2's slot
    // F2.DAT stood second, after RF1.DAT, and its slot is the first free one, so LAST.DAT belongs
    // at index 1. This must come before `.` and `..` are put in front, which shifts the indexes.
    expected.insert(expected.begin() + 1, "LAST.DAT");
    expected.insert(expected.begin(), {".", ".."});
    EXPECT_EQ(list_names(fs(), "SUB\\*.*"), expected);
    std::unique_ptr<BlockDevice> device;
    // The first listing may come from the kept directories; this one goes through a second volume
    // that has none of them, so a sector changed in memory but not written would show up as a
    // difference.
    EXPECT_EQ(list_names(*drive_.another_volume(device), "SUB\\*.*"), expected);
    expect_fsck_clean(drive_, dir_.path());
    // 148 leaves remainder 1 when divided by 3, so F148 was renamed; its size is 100 + 148 = 248
    // and its seed 148.
    expect_mcopy("SUB/RF148.DAT", pattern_bytes(248, 148));
}

TEST_P(FatEngineJudged, FullMediumGivesAShortWriteAndStaysConsistent) {
    FreeSpace before;
    ASSERT_EQ(fs().free_space(before), DosError::none);
    // Widened before multiplying so that the product is computed in 64 bits.
    const uint64_t capacity = uint64_t{before.free_clusters} * cluster_bytes_;
    const std::vector<uint8_t> data = pattern_bytes(static_cast<size_t>(capacity + 3 * cluster_bytes_), 5);

    FileRef ref{};
    ASSERT_EQ(fs().create(path_of("FILL.BIN"), 0, kStamp, ref), DosError::none);
    uint32_t done = 0;
    ASSERT_EQ(fs().write(ref, 0, data, done), DosError::none);  // no error: a short count
    EXPECT_EQ(done, capacity);
    // `done` is both the position and the result. The position is passed by value, so it is taken
    // before the call sets `done` to 0.
    ASSERT_EQ(fs().write(ref, done, std::span(data).first(100), done), DosError::none);
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    FreeSpace full;
    ASSERT_EQ(fs().free_space(full), DosError::none);
    EXPECT_EQ(full.free_clusters, 0u);
    // The root still has free slots; what is lacking is the cluster that a new directory needs for
    // its own entries.
    EXPECT_EQ(fs().make_dir(path_of("NOROOM"), kStamp), DosError::access_denied);

    expect_fsck_clean(drive_, dir_.path());
    expect_mcopy("FILL.BIN", std::vector<uint8_t>(data.begin(), data.begin() + capacity));

    ASSERT_EQ(fs().remove(path_of("FILL.BIN")), DosError::none);
    FreeSpace after;
    ASSERT_EQ(fs().free_space(after), DosError::none);
    // An equal count shows that removing the file released its whole chain, with no cluster lost
    // by the writes that ran out of room.
    EXPECT_EQ(after.free_clusters, before.free_clusters);
    expect_fsck_clean(drive_, dir_.path());
}

TEST_P(FatEngineJudged, GapsTruncationAndExtensionReadBackExactly) {
    FileRef ref{};
    ASSERT_EQ(fs().create(path_of("SPARSE.BIN"), 0, kStamp, ref), DosError::none);
    const std::vector<uint8_t> head = pattern_bytes(700, 1);
    const std::vector<uint8_t> tail = pattern_bytes(300, 2);
    uint32_t done = 0;
    ASSERT_EQ(fs().write(ref, 0, head, done), DosError::none);
    // Starts well past the 700 bytes written so far. The bytes in between were never written by
    // the caller and must read back as zeros, not as whatever the clusters held before.
    ASSERT_EQ(fs().write(ref, 3 * cluster_bytes_ + 10, tail, done), DosError::none);
    std::vector<uint8_t> expected(3 * cluster_bytes_ + 10 + 300, 0);
    std::copy(head.begin(), head.end(), expected.begin());
    std::copy(tail.begin(), tail.end(), expected.begin() + 3 * cluster_bytes_ + 10);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    expect_mcopy("SPARSE.BIN", expected);

    ASSERT_EQ(fs().open(path_of("SPARSE.BIN"), ref), DosError::none);
    // 600 cuts into the first 700 bytes, so bytes 600 to 699 of the old data may remain on the
    // medium behind the new end of the file.
    ASSERT_EQ(fs().set_size(ref, 600), DosError::none);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    expected.resize(600);
    expect_mcopy("SPARSE.BIN", expected);
    expect_fsck_clean(drive_, dir_.path());

    ASSERT_EQ(fs().open(path_of("SPARSE.BIN"), ref), DosError::none);
    // Growing the file again brings that area back inside it. The expected zeros from byte 600 on
    // fail if the old data shows through.
    ASSERT_EQ(fs().set_size(ref, 2 * cluster_bytes_), DosError::none);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    expected.resize(2 * cluster_bytes_, 0);
    expect_mcopy("SPARSE.BIN", expected);
    expect_fsck_clean(drive_, dir_.path());
}

TEST_P(FatEngineJudged, LabelChangesAreSeenByMlabel) {
    const auto mlabel = [&] { return run_tool({"mlabel", "-i", drive_.mtools_image(), "-s", "::"}).output; };
    EXPECT_NE(mlabel().find("ENGINE"), std::string::npos);
    // Given in mixed case on purpose: the label must be stored in capitals, as the next check
    // expects.
    ASSERT_EQ(fs().set_label("Setup Disk", kStamp), DosError::none);
    EXPECT_NE(mlabel().find("SETUP DISK"), std::string::npos) << mlabel();
    expect_fsck_clean(drive_, dir_.path());
    ASSERT_EQ(fs().delete_label(), DosError::none);
    EXPECT_EQ(mlabel().find("SETUP"), std::string::npos) << mlabel();
    expect_fsck_clean(drive_, dir_.path());
    // With the label entry gone the root is full of files only; a new label takes a slot again.
    ASSERT_EQ(write_whole(fs(), "A.TXT", {1, 2, 3}), DosError::none);
    ASSERT_EQ(fs().set_label("AGAIN", kStamp), DosError::none);
    EXPECT_NE(mlabel().find("AGAIN"), std::string::npos) << mlabel();
    expect_fsck_clean(drive_, dir_.path());
}

TEST_P(FatEngineJudged, RootDirectoryFullIsAccessDenied) {
    std::optional<FatLayout> layout = fs().layout();
    ASSERT_TRUE(layout);
    // The label uses one root slot.
    for (uint32_t i = 0; i + 1 < layout->root_entries; ++i) {
        FileRef ref{};
        // The loop makes one file fewer than there are root entries, for instance 223 for 224. The
        // files stay empty and so take no clusters, which is why the free count at the end can be
        // compared with the whole volume.
        ASSERT_EQ(fs().create(path_of("R" + std::to_string(i)), 0, kStamp, ref), DosError::none) << i;
    }
    FileRef ref{};
    // A subdirectory would grow by a cluster here, but the root has a fixed size, so the call has
    // to fail.
    EXPECT_EQ(fs().create(path_of("ONEMORE"), 0, kStamp, ref), DosError::access_denied);
    EXPECT_EQ(fs().make_dir(path_of("ONEDIR"), kStamp), DosError::access_denied);
    FreeSpace space;
    ASSERT_EQ(fs().free_space(space), DosError::none);
    EXPECT_EQ(space.free_clusters, layout->cluster_count);  // the failed mkdir gave its cluster back
    expect_fsck_clean(drive_, dir_.path());
}

// Runs every test above on both FAT12 and FAT16, whose table entries are packed differently. The
// names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Media, FatEngineJudged,
                         ::testing::Values(Medium{"d1440K", false, DisketteSize::m1_44, 0, FatType::fat12},
                                           Medium{"d360K", false, DisketteSize::k360, 0, FatType::fat12},
                                           Medium{"hd20MB", true, DisketteSize::m1_44, 20, FatType::fat16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcsim::storage

namespace pcsim::storage {
namespace {

using namespace testing;

// E5h in the first byte of a directory entry marks it as deleted, so a name that really begins
// with E5h is stored with 05h there and translated back when read.
TEST(FatNames, LeadingE5IsStoredAs05AndReadBackAsE5) {
    TempDir dir;
    const std::string image = dir.file("e5.img");
    ASSERT_TRUE(create_diskette_image(image, DisketteSize::m1_44, "").ok);
    FatDrive drive;
    drive.insert(image);
    // The hex escape ends at X because X is not a hex digit; a letter from A to F in its place
    // would be read as part of the escape.
    const std::string name = "\xE5XAMPLE.TXT";
    ASSERT_EQ(write_whole(*drive.volume, name, pattern_bytes(10, 1)), DosError::none);
    // The root directory follows one boot sector and two FATs of nine sectors: 19 * 512 = byte
    // 9728. The 32 bytes read are its first entry.
    const std::vector<uint8_t> root = read_file_range(image, (1 + 2 * 9) * 512, 32);
    EXPECT_EQ(root[0], 0x05);
    EXPECT_EQ(list_names(*drive.volume, "*.*"), std::vector<std::string>{name});
    EXPECT_EQ(read_whole(*drive.volume, name), pattern_bytes(10, 1));
    expect_fsck_clean(drive, dir.path());
    ASSERT_EQ(drive.volume->remove(path_of(name)), DosError::none);
    // After the removal the slot must count as deleted and not be listed as a name beginning with
    // E5h.
    EXPECT_EQ(list_names(*drive.volume, "*.*"), std::vector<std::string>{});
}

}  // namespace
}  // namespace pcsim::storage
