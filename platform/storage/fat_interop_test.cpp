// Images made by mkfs.fat and filled by mtools (long names included), read and changed through our
// engine; fsck.fat judges what our changes leave behind.
#include <gtest/gtest.h>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/fat_volume.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;

// One kind of volume for mkfs.fat to make, with what the engine should then report about it.
struct MkfsCase {
    const char* name;
    std::vector<std::string> mkfs_args;  // after "mkfs.fat -C image"
    std::string blocks;                  // size in KiB
    const char* label;
    // Find-first splits the 11 label characters after the eighth, as in a file name, so SETUPDISK
    // comes back as SETUPDIS.K.
    const char* label_search;  // the label as find-first names it
    FatType type;
};

void PrintTo(const MkfsCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the image entirely with outside tools and inserts it into the drive only afterwards, so
// the volume starts out with nothing cached from an earlier state.
class MtoolsImage : public ::testing::TestWithParam<MkfsCase> {
  protected:
    void SetUp() override {
        const MkfsCase& c = GetParam();
        image_ = dir_.file("mkfs.img");
        std::vector<std::string> args = {"mkfs.fat", "-C"};
        args.insert(args.end(), c.mkfs_args.begin(), c.mkfs_args.end());
        args.insert(args.end(), {"-n", c.label, image_, c.blocks});
        const ToolRun mkfs = run_tool(args);
        ASSERT_EQ(mkfs.exit_code, 0) << mkfs.output;

        // Host files, copied in one by one so that the directory order is known.
        put("Long File Name.txt", pattern_bytes(5000, 1), "::");
        // The lower-case host name checks that the engine finds the file under its upper-case
        // short name, README.TXT.
        put("readme.txt", pattern_bytes(1, 2), "::");
        // Longer than 65535 bytes, so sizes and offsets that were cut to 16 bits would show.
        put("DATA.BIN", pattern_bytes(70000, 3), "::");
        put("empty.txt", {}, "::");
        mtools({"mmd", "-i", image_, "::Sub Dir"});
        put("Inner File.dat", pattern_bytes(3000, 4), "::Sub Dir/");
        put("X.CFG", pattern_bytes(600, 5), "::Sub Dir/");
        mtools({"mmd", "-i", image_, "::Sub Dir/Deeper"});
        put("z.txt", pattern_bytes(12345, 6), "::Sub Dir/Deeper/");
        put("HID.TXT", pattern_bytes(10, 7), "::");
        mtools({"mattrib", "-i", image_, "+h", "::HID.TXT"});

        drive_.insert(image_);
    }

    // ASSERT_EQ returns from this helper only. The failure is recorded, but SetUp itself carries
    // on with its next step.
    void mtools(const std::vector<std::string>& args) {
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.exit_code, 0) << args[0] << ": " << r.output;
    }
    // The host file's own name becomes the name in the image, and `target` is just the directory
    // it goes into.
    void put(const std::string& host_name, const std::vector<uint8_t>& bytes, const std::string& target) {
        const std::string host = dir_.file(host_name);
        write_file(host, bytes);
        mtools({"mcopy", "-i", image_, host, target});
    }
    FatVolume& fs() { return *drive_.volume; }

    TempDir dir_;
    std::string image_;
    FatDrive drive_;
};

TEST_P(MtoolsImage, ReadsBackExactlyWithLongNamesSkipped) {
    const MkfsCase& c = GetParam();
    const std::optional<FatLayout> layout = fs().layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->type, c.type);

    std::string label;
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, c.label);
    // Searching with the volume attribute alone must give the label and nothing else, which is why
    // exactly one entry is expected.
    const std::vector<FindEntry> labels = list_entries(fs(), c.label_search, attr::volume);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].name, c.label_search);
    EXPECT_EQ(labels[0].attr, attr::volume);

    // 10h lets directories in but not hidden files, so HID.TXT is absent here and appears once 02h
    // is added (12h). Neither mask has the volume bit, so the label stays out of both lists.
    EXPECT_EQ(list_names(fs(), "*.*", 0x10),
              (std::vector<std::string>{"LONGFI~1.TXT", "README.TXT", "DATA.BIN", "EMPTY.TXT", "SUBDIR~1"}));
    EXPECT_EQ(list_names(fs(), "*.*", 0x12),
              (std::vector<std::string>{"LONGFI~1.TXT", "README.TXT", "DATA.BIN", "EMPTY.TXT", "SUBDIR~1",
                                        "HID.TXT"}));
    EXPECT_EQ(list_names(fs(), "SUBDIR~1\\*.*", 0x10),
              (std::vector<std::string>{".", "..", "INNERF~1.DAT", "X.CFG", "DEEPER"}));
    // With no attribute bits, directories and hidden files drop out, and the pattern then removes
    // DATA.BIN.
    EXPECT_EQ(list_names(fs(), "*.TXT", 0),
              (std::vector<std::string>{"LONGFI~1.TXT", "README.TXT", "EMPTY.TXT"}));

    EXPECT_EQ(read_whole(fs(), "LONGFI~1.TXT"), pattern_bytes(5000, 1));
    EXPECT_EQ(read_whole(fs(), "README.TXT"), pattern_bytes(1, 2));
    EXPECT_EQ(read_whole(fs(), "DATA.BIN"), pattern_bytes(70000, 3));
    EXPECT_EQ(read_whole(fs(), "EMPTY.TXT"), std::vector<uint8_t>{});
    EXPECT_EQ(read_whole(fs(), "SUBDIR~1\\INNERF~1.DAT"), pattern_bytes(3000, 4));
    EXPECT_EQ(read_whole(fs(), "SUBDIR~1\\X.CFG"), pattern_bytes(600, 5));
    EXPECT_EQ(read_whole(fs(), "SUBDIR~1\\DEEPER\\Z.TXT"), pattern_bytes(12345, 6));
    uint8_t a = 0;
    ASSERT_EQ(fs().get_attributes(path_of("HID.TXT"), a), DosError::none);
    EXPECT_TRUE(a & attr::hidden);
    EXPECT_FALSE(fs().corrupt());
}

TEST_P(MtoolsImage, ChangesThroughTheEngineLeaveNoOrphanedLongNames) {
    // The file has long-name slots in front of its short entry. If only the short entry were
    // deleted, those slots would be left without an owner.
    ASSERT_EQ(fs().remove(path_of("LONGFI~1.TXT")), DosError::none);
    ASSERT_EQ(fs().rename(path_of("SUBDIR~1\\INNERF~1.DAT"), path_of("SUBDIR~1\\INNER.DAT")), DosError::none);
    // Moves the only file out of DEEPER across directories, which leaves just the dot entries, so
    // the remove_dir below can succeed.
    ASSERT_EQ(fs().rename(path_of("SUBDIR~1\\DEEPER\\Z.TXT"), path_of("Z.TXT")), DosError::none);
    ASSERT_EQ(fs().remove_dir(path_of("SUBDIR~1\\DEEPER")), DosError::none);
    ASSERT_EQ(write_whole(fs(), "NEW.DAT", pattern_bytes(20000, 9)), DosError::none);
    ASSERT_EQ(fs().set_label("RELABELED", kStamp), DosError::none);

    expect_fsck_clean(drive_, dir_.path());
    EXPECT_EQ(mcopy_out(drive_, "NEW.DAT", dir_.path()), pattern_bytes(20000, 9));
    EXPECT_EQ(mcopy_out(drive_, "Z.TXT", dir_.path()), pattern_bytes(12345, 6));
    // Reached through the long name of the directory, which must have survived the changes made
    // inside it.
    EXPECT_EQ(mcopy_out(drive_, "Sub Dir/INNER.DAT", dir_.path()), pattern_bytes(3000, 4));
    // mdir prints long names, so parts of the removed file that were still attached to some entry
    // could show up here.
    const std::string listing = run_tool({"mdir", "-i", image_, "::"}).output;
    EXPECT_EQ(listing.find("Long File Name"), std::string::npos) << listing;
    const std::string label = run_tool({"mlabel", "-i", image_, "-s", "::"}).output;
    EXPECT_NE(label.find("RELABELED"), std::string::npos) << label;
}

// The sizes are in KiB: 1440 is a 1.44M diskette and 20480 is a 20 MiB volume. Neither has a
// partition table, so the fixture inserts both with a volume start of 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MtoolsImage,
    ::testing::Values(MkfsCase{"fat12", {"-F", "12"}, "1440", "SETUPDISK", "SETUPDIS.K", FatType::fat12},
                      MkfsCase{"fat16", {"-F", "16"}, "20480", "SYSCONFIG", "SYSCONFI.G", FatType::fat16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcsim::storage
