// Directory searches: find-next reads a directory from the search position on, sector by sector.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;

TEST(FatSearch, ListsAcrossSectorsAndClustersAndResumesFromASavedState) {
    TempDir dir;
    const std::string image = dir.file("a.img");
    ASSERT_TRUE(create_diskette_image(image, DisketteSize::k720, "").ok);  // two sectors a cluster
    FatDrive drive;
    drive.insert(image);
    FatVolume& fs = *drive.volume;
    ASSERT_EQ(fs.make_dir(path_of("SUB"), kStamp), DosError::none);
    std::vector<std::string> expected = {".", ".."};
    for (int i = 0; i < 70; ++i) {  // 72 slots: five sectors in three clusters
        const std::string name = "F" + std::to_string(i) + ".DAT";
        ASSERT_EQ(write_whole(fs, "SUB\\" + name, {}), DosError::none);
        if (i % 7 == 3) {
            ASSERT_EQ(fs.remove(path_of("SUB\\" + name)), DosError::none);
        } else {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(list_names(fs, "SUB\\*.*"), expected);
    EXPECT_EQ(list_names(fs, "SUB\\F6?.DAT"),
              (std::vector<std::string>{"F6.DAT", "F60.DAT", "F61.DAT", "F62.DAT", "F63.DAT", "F64.DAT",
                                        "F65.DAT", "F67.DAT", "F68.DAT", "F69.DAT"}));

    // A saved search state (as a program keeps it in its DTA) goes on where it stopped.
    const SearchSpec all = search_of("SUB\\*.*");
    FindState state{};
    FindEntry e;
    ASSERT_EQ(fs.find_first(all.directory, all.pattern, 0x16, state, e), DosError::none);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(fs.find_next(state, e), DosError::none);
    const FindState saved = state;
    FindState resumed = saved;
    for (size_t i = 17; i < expected.size(); ++i) {
        ASSERT_EQ(fs.find_next(resumed, e), DosError::none);
        EXPECT_EQ(e.name, expected[i]);
    }
    EXPECT_EQ(fs.find_next(resumed, e), DosError::no_more_files);
}

TEST(FatSearch, ReadsNoFurtherThanTheEndOfTheDirectory) {
    TempDir dir;
    const std::string image = dir.file("a.img");
    ASSERT_TRUE(create_diskette_image(image, DisketteSize::m1_44, "").ok);
    {
        FatDrive writer;
        writer.insert(image);
        for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"})
            ASSERT_EQ(write_whole(*writer.volume, name, {}), DosError::none);
    }
    // The medium claims its full size but ends after the root directory's first sector (19), so
    // reading any later root sector fails.
    FatDrive drive;
    drive.insert(image);
    ASSERT_EQ(::truncate(image.c_str(), 20 * 512), 0);
    EXPECT_EQ(list_names(*drive.volume, "*.*"),
              (std::vector<std::string>{"ONE.TXT", "TWO.TXT", "THREE.TXT"}));
    EXPECT_FALSE(drive.volume->corrupt());
}

}  // namespace
}  // namespace pcsim::storage
