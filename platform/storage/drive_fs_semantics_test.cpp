// The DOS semantics every drive shares, run against a FAT image and a host directory alike.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/host_dir_fs.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;

// A drive with two file system instances on the same storage. The tests see both through DriveFs
// alone, so one test body serves the FAT image and the host directory.
class DriveUnderTest {
  public:
    virtual ~DriveUnderTest() = default;
    virtual DriveFs& fs() = 0;
    // A second, independent instance on the same drive, as another process has.
    virtual DriveFs& another() = 0;
};

// Puts a fresh 1.44 MB diskette image into the test's directory and opens it twice, as drive_'s
// own volume and as a second volume beside it.
class FatUnderTest : public DriveUnderTest {
  public:
    explicit FatUnderTest(const std::string& dir) {
        const std::string image = dir + "/drive.img";
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(create_diskette_image(image, DisketteSize::m1_44, "").ok);
        drive_.insert(image);
        other_ = drive_.another_volume(other_device_);
    }
    DriveFs& fs() override { return *drive_.volume; }
    DriveFs& another() override { return *other_; }

  private:
    FatDrive drive_;
    // Declared before other_, so that it is destroyed after the volume that was created together
    // with it.
    std::unique_ptr<BlockDevice> other_device_;
    std::unique_ptr<FatVolume> other_;
};

// Both instances are built on the same host directory and are given nothing else in common, so
// what one sees of the other's work has to come through that directory.
class HostUnderTest : public DriveUnderTest {
  public:
    explicit HostUnderTest(const std::string& dir) : fs_(dir), other_(dir) {}
    DriveFs& fs() override { return fs_; }
    DriveFs& another() override { return other_; }

  private:
    HostDirFs fs_;
    HostDirFs other_;
};

// A name for the test report and a factory that builds the drive inside a given directory.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<DriveUnderTest>(const std::string&)> make;
};

// Makes GoogleTest print the backend's name in its messages; it has no useful way to print a
// struct holding a std::function.
void PrintTo(const Backend& b, std::ostream* os) {
    *os << b.name;
}

// GoogleTest builds a new fixture for each test and backend, so every test starts with its own
// directory and a new drive, and no test depends on files left by another.
class DriveSemantics : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override { drive_ = GetParam().make(dir_.path()); }
    DriveFs& fs() { return drive_->fs(); }
    uint8_t attributes(std::string_view path) {
        // Starts at a value that no test here expects, so a call that reported success without
        // setting it could not pass for attribute 0.
        uint8_t a = 0xFF;
        EXPECT_EQ(fs().get_attributes(path_of(path), a), DosError::none) << path;
        return a;
    }
    // Expects exactly one match and returns it. The default 0x16 is hidden, system and directory
    // (02h + 04h + 10h), so files and directories are found whatever their attributes, but not the
    // volume label.
    FindEntry entry(std::string_view pattern, uint8_t search_attr = 0x16) {
        const std::vector<FindEntry> found = list_entries(fs(), pattern, search_attr);
        EXPECT_EQ(found.size(), 1u) << pattern;
        // The expectation above does not stop the test, so an empty result must not be indexed.
        return found.empty() ? FindEntry{} : found[0];
    }

    // Declared before drive_, so the drive is destroyed while the directory object still exists.
    TempDir dir_;
    std::unique_ptr<DriveUnderTest> drive_;
};

TEST_P(DriveSemantics, ReadsAndWritesAtPositionsWithGapsAndResizing) {
    FileRef ref{};
    ASSERT_EQ(fs().create(path_of("A.TXT"), 0, kStamp, ref), DosError::none);
    const std::vector<uint8_t> data = pattern_bytes(1000, 1);
    uint32_t done = 0;
    ASSERT_EQ(fs().write(ref, 0, data, done), DosError::none);
    EXPECT_EQ(done, 1000u);
    std::vector<uint8_t> buf(100);
    // Only 10 of the 100 bytes asked for lie before the end at 1000. The short count is the sole
    // sign of the end; the call still reports success.
    ASSERT_EQ(fs().read(ref, 990, buf, done), DosError::none);
    EXPECT_EQ(done, 10u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 10, data.begin() + 990));
    // Starting beyond the end is no error either: it reads 0 bytes.
    ASSERT_EQ(fs().read(ref, 2000, buf, done), DosError::none);
    EXPECT_EQ(done, 0u);

    // Leaves a gap from 1000 to 1499 that must read as zeros. The ref's size is already 1500 + 100
    // = 1600 before the close.
    ASSERT_EQ(fs().write(ref, 1500, std::span(data).first(100), done), DosError::none);
    EXPECT_EQ(ref.size, 1600u);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    std::vector<uint8_t> expected(1600, 0);
    std::copy(data.begin(), data.end(), expected.begin());
    std::copy(data.begin(), data.begin() + 100, expected.begin() + 1500);
    EXPECT_EQ(read_whole(fs(), "A.TXT"), expected);

    ASSERT_EQ(fs().open(path_of("A.TXT"), ref), DosError::none);
    // Shrinking and growing again through one ref shows that the bytes cut off do not come back:
    // 200 to 299 must be zeros and not the old data.
    ASSERT_EQ(fs().set_size(ref, 200), DosError::none);
    ASSERT_EQ(fs().set_size(ref, 300), DosError::none);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    // The expected data goes through the same two steps; a single resize to 300 would keep the old
    // bytes.
    expected.resize(200);
    expected.resize(300, 0);
    EXPECT_EQ(read_whole(fs(), "A.TXT"), expected);
    EXPECT_EQ(entry("A.TXT").size, 300u);
}

TEST_P(DriveSemantics, CreateSetsTheArchiveBitAndTruncates) {
    FileRef ref{};
    ASSERT_EQ(fs().create(path_of("A.TXT"), 0, kStamp, ref), DosError::none);
    EXPECT_EQ(ref.attr, attr::archive);
    // Asked by path while the file is still open, so the attribute must be in the directory at
    // create and not wait for the close.
    EXPECT_EQ(attributes("A.TXT"), attr::archive);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    ASSERT_EQ(write_whole(fs(), "A.TXT", pattern_bytes(50, 1)), DosError::none);
    // Creating over the 50-byte file replaces the attribute as well as the contents: the result is
    // the new hidden and system bits plus archive.
    ASSERT_EQ(fs().create(path_of("A.TXT"), attr::hidden | attr::system, kStamp, ref), DosError::none);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    EXPECT_EQ(read_whole(fs(), "A.TXT"), std::vector<uint8_t>{});
    EXPECT_EQ(attributes("A.TXT"), attr::hidden | attr::system | attr::archive);
    // V.TXT and D.TXT do not exist yet, so the refusal comes from the attribute and not from a
    // name already taken.
    EXPECT_EQ(fs().create(path_of("V.TXT"), attr::volume, kStamp, ref), DosError::access_denied);
    EXPECT_EQ(fs().create(path_of("D.TXT"), attr::directory, kStamp, ref), DosError::access_denied);
}

TEST_P(DriveSemantics, CreateNewRefusesTakenNames) {
    FileRef ref{};
    ASSERT_EQ(fs().create_new(path_of("NEW.CFG"), 0, kStamp, ref), DosError::none);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    EXPECT_EQ(fs().create_new(path_of("NEW.CFG"), 0, kStamp, ref), DosError::file_exists);
    // The same name in lower case is taken too, since names are compared in their 8.3 form.
    EXPECT_EQ(fs().create_new(path_of("new.cfg"), 0, kStamp, ref), DosError::file_exists);
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    // A directory takes up the name as a file does. create_new reports it as existing, while plain
    // create, which may replace files, answers access denied.
    EXPECT_EQ(fs().create_new(path_of("DIR"), 0, kStamp, ref), DosError::file_exists);
    EXPECT_EQ(fs().create(path_of("DIR"), 0, kStamp, ref), DosError::access_denied);
}

TEST_P(DriveSemantics, ReadOnlyFilesCannotBeReplacedOrDeleted) {
    ASSERT_EQ(write_whole(fs(), "RO.TXT", pattern_bytes(10, 1)), DosError::none);
    // Setting the attribute replaces the old value, so the archive bit from the write is gone and
    // the ref below shows read-only alone.
    ASSERT_EQ(fs().set_attributes(path_of("RO.TXT"), attr::read_only), DosError::none);
    FileRef ref{};
    EXPECT_EQ(fs().create(path_of("RO.TXT"), 0, kStamp, ref), DosError::access_denied);
    EXPECT_EQ(fs().remove(path_of("RO.TXT")), DosError::access_denied);
    // Opening succeeds, because the check of the access mode against read-only is left to DOS.
    ASSERT_EQ(fs().open(path_of("RO.TXT"), ref), DosError::none);
    EXPECT_EQ(ref.attr, attr::read_only);
    // Renaming is allowed although replacing and deleting are not. The attribute goes with the
    // file, so it is cleared under the new name before the remove.
    EXPECT_EQ(fs().rename(path_of("RO.TXT"), path_of("RO2.TXT")), DosError::none);
    ASSERT_EQ(fs().set_attributes(path_of("RO2.TXT"), 0), DosError::none);
    EXPECT_EQ(fs().remove(path_of("RO2.TXT")), DosError::none);
}

// The read-only attribute given to create applies to later users of the name. The ref that create
// returned must still accept writes, or a program could not fill a read-only file it has just
// made.
TEST_P(DriveSemantics, CreatedReadOnlyFileIsWritableThroughItsOwnRef) {
    FileRef ref{};
    ASSERT_EQ(fs().create(path_of("RO.TXT"), attr::read_only, kStamp, ref), DosError::none);
    uint32_t done = 0;
    ASSERT_EQ(fs().write(ref, 0, pattern_bytes(30, 1), done), DosError::none);
    EXPECT_EQ(done, 30u);
    ASSERT_EQ(fs().close(ref, kStamp), DosError::none);
    EXPECT_EQ(attributes("RO.TXT"), attr::read_only | attr::archive);
    EXPECT_EQ(read_whole(fs(), "RO.TXT"), pattern_bytes(30, 1));
}

// One call and the error it must give. The lambdas capture locals of the test by reference, so a
// table has to be run inside the test that builds it.
struct ErrorCase {
    const char* what;
    std::function<DosError(DriveFs&)> call;
    DosError expected;
};

TEST_P(DriveSemantics, MissingAndWrongThingsGiveDosErrors) {
    ASSERT_EQ(write_whole(fs(), "A.TXT", pattern_bytes(10, 1)), DosError::none);
    ASSERT_EQ(write_whole(fs(), "B.TXT", pattern_bytes(10, 2)), DosError::none);
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    ASSERT_EQ(write_whole(fs(), "DIR\\IN.TXT", pattern_bytes(10, 3)), DosError::none);
    FileRef ref{};
    uint8_t a = 0;
    // A path without components stands for the root directory.
    const std::vector<Name83> root;
    // A missing last name gives file_not_found and a missing or unusable directory before it
    // path_not_found. Removing or checking a directory differs: there the last name is itself a
    // directory, so a missing one, or a file in its place, gives path_not_found.
    const ErrorCase cases[] = {
        {"open missing", [&](DriveFs& f) { return f.open(path_of("NONE.TXT"), ref); },
         DosError::file_not_found},
        {"open in missing dir", [&](DriveFs& f) { return f.open(path_of("NODIR\\A.TXT"), ref); },
         DosError::path_not_found},
        {"file used as dir", [&](DriveFs& f) { return f.open(path_of("A.TXT\\X"), ref); },
         DosError::path_not_found},
        {"open dir", [&](DriveFs& f) { return f.open(path_of("DIR"), ref); }, DosError::access_denied},
        {"open root", [&](DriveFs& f) { return f.open(root, ref); }, DosError::access_denied},
        {"remove missing", [&](DriveFs& f) { return f.remove(path_of("NONE.TXT")); },
         DosError::file_not_found},
        {"remove dir", [&](DriveFs& f) { return f.remove(path_of("DIR")); }, DosError::access_denied},
        {"attributes of missing", [&](DriveFs& f) { return f.get_attributes(path_of("NONE"), a); },
         DosError::file_not_found},
        {"rename missing", [&](DriveFs& f) { return f.rename(path_of("NONE"), path_of("X")); },
         DosError::file_not_found},
        {"rename onto existing", [&](DriveFs& f) { return f.rename(path_of("A.TXT"), path_of("B.TXT")); },
         DosError::access_denied},
        {"rename onto itself", [&](DriveFs& f) { return f.rename(path_of("A.TXT"), path_of("a.txt")); },
         DosError::access_denied},
        {"rename into missing dir",
         [&](DriveFs& f) { return f.rename(path_of("A.TXT"), path_of("NODIR\\A.TXT")); },
         DosError::path_not_found},
        {"rename through a file", [&](DriveFs& f) { return f.rename(path_of("DIR"), path_of("B.TXT\\DIR")); },
         DosError::path_not_found},
        {"mkdir existing", [&](DriveFs& f) { return f.make_dir(path_of("DIR"), kStamp); },
         DosError::access_denied},
        {"mkdir over file", [&](DriveFs& f) { return f.make_dir(path_of("A.TXT"), kStamp); },
         DosError::access_denied},
        {"mkdir in missing dir", [&](DriveFs& f) { return f.make_dir(path_of("NODIR\\SUB"), kStamp); },
         DosError::path_not_found},
        {"mkdir root", [&](DriveFs& f) { return f.make_dir(root, kStamp); }, DosError::access_denied},
        {"rmdir non-empty", [&](DriveFs& f) { return f.remove_dir(path_of("DIR")); },
         DosError::access_denied},
        {"rmdir missing", [&](DriveFs& f) { return f.remove_dir(path_of("NODIR")); },
         DosError::path_not_found},
        {"rmdir file", [&](DriveFs& f) { return f.remove_dir(path_of("A.TXT")); }, DosError::path_not_found},
        {"rmdir root", [&](DriveFs& f) { return f.remove_dir(root); }, DosError::access_denied},
        {"check file as dir", [&](DriveFs& f) { return f.check_dir(path_of("A.TXT")); },
         DosError::path_not_found},
        {"check root", [&](DriveFs& f) { return f.check_dir(root); }, DosError::none},
        {"check dir", [&](DriveFs& f) { return f.check_dir(path_of("dir")); }, DosError::none},
        {"set volume bit", [&](DriveFs& f) { return f.set_attributes(path_of("A.TXT"), attr::volume); },
         DosError::access_denied},
        {"set directory bit on file",
         [&](DriveFs& f) { return f.set_attributes(path_of("A.TXT"), attr::directory); },
         DosError::access_denied},
        {"set unknown bit", [&](DriveFs& f) { return f.set_attributes(path_of("A.TXT"), 0x40); },
         DosError::access_denied},
        {"find in missing dir",
         [&](DriveFs& f) {
             FindState s{};
             FindEntry e;
             return f.find_first(path_of("NODIR"), *parse_name83("*.*", NameSyntax::dos_pattern), 0, s, e);
         },
         DosError::path_not_found},
        {"find nothing",
         [&](DriveFs& f) {
             FindState s{};
             FindEntry e;
             return f.find_first(root, *parse_name83("*.XYZ", NameSyntax::dos_pattern), 0, s, e);
         },
         DosError::no_more_files},
    };
    // The cases share one drive and run in table order, so a call that wrongly succeeded could
    // upset later ones. EXPECT lets the rest run, and the text names the case that failed.
    for (const ErrorCase& c : cases) EXPECT_EQ(c.call(fs()), c.expected) << c.what;
    EXPECT_EQ(read_whole(fs(), "A.TXT"), pattern_bytes(10, 1));  // nothing above changed it
}

// The root is not an entry: each call that names one refuses it with its own error, before it
// looks at the rest of its arguments or walks any directory.
TEST_P(DriveSemantics, RootPathsAndBadArgumentsAreJudgedBeforeTheWalk) {
    ASSERT_EQ(write_whole(fs(), "A.TXT", pattern_bytes(10, 1)), DosError::none);
    FileRef ref{};
    uint8_t a = 0;
    const std::vector<Name83> root;
    // Several cases are wrong in two ways, and the error shows which check comes first. Create
    // with bit 40h in a missing directory gives access_denied, so the attribute is judged before
    // the walk. Setting 40h on a missing file gives file_not_found, so there the lookup comes
    // first. For rename, a root source is refused first, then a root target, then a missing
    // source, and last a missing target directory.
    const ErrorCase cases[] = {
        {"create root", [&](DriveFs& f) { return f.create(root, 0, kStamp, ref); }, DosError::access_denied},
        {"create new root", [&](DriveFs& f) { return f.create_new(root, 0, kStamp, ref); },
         DosError::access_denied},
        {"create with unknown bit in missing dir",
         [&](DriveFs& f) { return f.create(path_of("NODIR\\X"), 0x40, kStamp, ref); },
         DosError::access_denied},
        {"create in missing dir", [&](DriveFs& f) { return f.create(path_of("NODIR\\X"), 0, kStamp, ref); },
         DosError::path_not_found},
        {"remove root", [&](DriveFs& f) { return f.remove(root); }, DosError::file_not_found},
        {"remove in missing dir", [&](DriveFs& f) { return f.remove(path_of("NODIR\\A.TXT")); },
         DosError::path_not_found},
        {"attributes of root", [&](DriveFs& f) { return f.get_attributes(root, a); },
         DosError::file_not_found},
        {"set attributes of root", [&](DriveFs& f) { return f.set_attributes(root, 0); },
         DosError::file_not_found},
        {"set attributes of missing", [&](DriveFs& f) { return f.set_attributes(path_of("NONE"), 0x40); },
         DosError::file_not_found},
        {"rename root", [&](DriveFs& f) { return f.rename(root, path_of("X")); }, DosError::file_not_found},
        {"rename root onto root", [&](DriveFs& f) { return f.rename(root, root); }, DosError::file_not_found},
        {"rename onto root", [&](DriveFs& f) { return f.rename(path_of("A.TXT"), root); },
         DosError::access_denied},
        {"rename missing onto root", [&](DriveFs& f) { return f.rename(path_of("NONE"), root); },
         DosError::access_denied},
        {"rename missing into missing dir",
         [&](DriveFs& f) { return f.rename(path_of("NONE"), path_of("NODIR\\X")); },
         DosError::file_not_found},
        {"rmdir in missing dir", [&](DriveFs& f) { return f.remove_dir(path_of("NODIR\\SUB")); },
         DosError::path_not_found},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(c.call(fs()), c.expected) << c.what;
    // The listing shows that no refused call left a new entry behind, such as the X that several
    // cases name.
    EXPECT_EQ(list_names(fs(), "*.*"), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(read_whole(fs(), "A.TXT"), pattern_bytes(10, 1));
}

TEST_P(DriveSemantics, RenameWithinAndAcrossDirectories) {
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    ASSERT_EQ(fs().make_dir(path_of("OTHER"), kStamp), DosError::none);
    // 700 bytes are more than one 512-byte sector, so the check after the renames also covers data
    // beyond the first sector.
    ASSERT_EQ(write_whole(fs(), "A.TXT", pattern_bytes(700, 1)), DosError::none);
    ASSERT_EQ(fs().rename(path_of("A.TXT"), path_of("B.TXT")), DosError::none);
    // A file may change its directory and its name in one call.
    ASSERT_EQ(fs().rename(path_of("B.TXT"), path_of("DIR\\C.TXT")), DosError::none);
    EXPECT_EQ(read_whole(fs(), "DIR\\C.TXT"), pattern_bytes(700, 1));
    FileRef ref{};
    EXPECT_EQ(fs().open(path_of("B.TXT"), ref), DosError::file_not_found);
    // A directory has to keep its parent, so this move is refused although OTHER exists and the
    // name is free there. The rename below stays in the root and succeeds.
    EXPECT_EQ(fs().rename(path_of("DIR"), path_of("OTHER\\DIR")), DosError::access_denied);
    ASSERT_EQ(fs().rename(path_of("DIR"), path_of("NEWDIR")), DosError::none);
    // What the directory holds must be reachable through the new name, and the old name must be
    // gone.
    EXPECT_EQ(read_whole(fs(), "NEWDIR\\C.TXT"), pattern_bytes(700, 1));
    EXPECT_EQ(fs().check_dir(path_of("DIR")), DosError::path_not_found);
}

TEST_P(DriveSemantics, AttributesRoundTrip) {
    ASSERT_EQ(write_whole(fs(), "A.TXT", {}), DosError::none);
    // 0x27 is read-only, hidden, system and archive together (01h + 02h + 04h + 20h). The 0x06
    // after it shows that bits left out are cleared and not merged with the old ones.
    for (uint8_t a : {0x00, 0x01, 0x02, 0x04, 0x20, 0x27, 0x06}) {
        ASSERT_EQ(fs().set_attributes(path_of("A.TXT"), a), DosError::none) << int{a};
        EXPECT_EQ(attributes("A.TXT"), a) << int{a};
    }
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    EXPECT_EQ(attributes("DIR"), attr::directory);
    // The directory bit is not passed here, yet it must still be there afterwards.
    ASSERT_EQ(fs().set_attributes(path_of("DIR"), attr::hidden), DosError::none);
    EXPECT_EQ(attributes("DIR"), attr::directory | attr::hidden);
    // Naming the directory bit is accepted on a directory, though it is refused on a file. Hidden
    // is left out this time and so goes away.
    ASSERT_EQ(fs().set_attributes(path_of("DIR"), attr::directory | attr::read_only), DosError::none);
    EXPECT_EQ(attributes("DIR"), attr::directory | attr::read_only);
    // A read-only directory still takes new files, as on DOS.
    EXPECT_EQ(write_whole(fs(), "DIR\\IN.TXT", {1}), DosError::none);
}

TEST_P(DriveSemantics, WritingSetsTheArchiveBitAgain) {
    ASSERT_EQ(write_whole(fs(), "A.TXT", pattern_bytes(10, 1)), DosError::none);
    // Clears the bit that write_whole left, so that finding it set later proves the last write set
    // it.
    ASSERT_EQ(fs().set_attributes(path_of("A.TXT"), 0), DosError::none);
    FileRef ref{};
    ASSERT_EQ(fs().open(path_of("A.TXT"), ref), DosError::none);
    std::vector<uint8_t> buf(10);
    uint32_t done = 0;
    // Also fills buf with the 10 bytes that are appended further down.
    ASSERT_EQ(fs().read(ref, 0, buf, done), DosError::none);
    ASSERT_EQ(fs().close(ref, kLaterStamp), DosError::none);
    EXPECT_EQ(attributes("A.TXT"), 0);  // reading changes nothing
    ASSERT_EQ(fs().open(path_of("A.TXT"), ref), DosError::none);
    // Appends at the old end, position 10. The bit is looked at after the close, which is when a
    // write has to have set it.
    ASSERT_EQ(fs().write(ref, 10, buf, done), DosError::none);
    ASSERT_EQ(fs().close(ref, kLaterStamp), DosError::none);
    EXPECT_EQ(attributes("A.TXT"), attr::archive);
}

TEST_P(DriveSemantics, CloseStampsModifiedFilesUnlessStampedExplicitly) {
    ASSERT_EQ(write_whole(fs(), "A.TXT", pattern_bytes(10, 1), kStamp), DosError::none);
    FindEntry e = entry("A.TXT");
    EXPECT_EQ((DosStamp{e.time, e.date}), kStamp);

    FileRef ref{};
    ASSERT_EQ(fs().open(path_of("A.TXT"), ref), DosError::none);
    ASSERT_EQ(fs().close(ref, kLaterStamp), DosError::none);  // untouched: no new stamp
    e = entry("A.TXT");
    EXPECT_EQ((DosStamp{e.time, e.date}), kStamp);

    ASSERT_EQ(fs().open(path_of("A.TXT"), ref), DosError::none);
    uint32_t done = 0;
    // Five bytes over the start of ten: the file counts as modified and takes the close's stamp,
    // but does not get shorter.
    ASSERT_EQ(fs().write(ref, 0, pattern_bytes(5, 2), done), DosError::none);
    ASSERT_EQ(fs().close(ref, kLaterStamp), DosError::none);
    e = entry("A.TXT");
    EXPECT_EQ((DosStamp{e.time, e.date}), kLaterStamp);

    ASSERT_EQ(fs().open(path_of("A.TXT"), ref), DosError::none);
    ASSERT_EQ(fs().write(ref, 0, pattern_bytes(5, 3), done), DosError::none);
    // Comes after the write and before the close. The file carries kLaterStamp by now and the
    // close passes it again, so finding kStamp afterwards shows that the explicit stamp won.
    set_file_stamp(ref, kStamp.time, kStamp.date);
    ASSERT_EQ(fs().close(ref, kLaterStamp), DosError::none);
    e = entry("A.TXT");
    EXPECT_EQ((DosStamp{e.time, e.date}), kStamp);
    // Neither of the 5-byte writes changed the length of 10.
    EXPECT_EQ(e.size, 10u);
    EXPECT_EQ(e.attr, attr::archive);
}

// A search attribute and the names it must list, in order.
struct FilterCase {
    uint8_t search_attr;
    std::vector<std::string> names;
};

// The entries are made in alphabetical order, D included, so the expected lists are the same for a
// drive that lists by creation and one that sorts.
TEST_P(DriveSemantics, FindListsDotsFirstAndFiltersByAttribute) {
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    ASSERT_EQ(write_whole(fs(), "DIR\\A.TXT", pattern_bytes(123, 1)), DosError::none);
    ASSERT_EQ(write_whole(fs(), "DIR\\B.SYS", {}), DosError::none);
    ASSERT_EQ(write_whole(fs(), "DIR\\C.HID", {}), DosError::none);
    ASSERT_EQ(fs().make_dir(path_of("DIR\\D"), kStamp), DosError::none);
    ASSERT_EQ(write_whole(fs(), "DIR\\E.RO", {}), DosError::none);
    // Each of these replaces the archive bit from the write, so the three files carry just the one
    // attribute under test.
    ASSERT_EQ(fs().set_attributes(path_of("DIR\\B.SYS"), attr::system), DosError::none);
    ASSERT_EQ(fs().set_attributes(path_of("DIR\\C.HID"), attr::hidden), DosError::none);
    ASSERT_EQ(fs().set_attributes(path_of("DIR\\E.RO"), attr::read_only), DosError::none);

    // A file with no hidden or system bit shows up whatever else is asked for, which is why A.TXT
    // and E.RO are in every list but that of 08h. That value asks for labels alone. 0x21,
    // read-only plus archive, gives the same list as 0x00, because those two bits do not filter.
    const FilterCase cases[] = {
        {0x00, {"A.TXT", "E.RO"}},
        {0x02, {"A.TXT", "C.HID", "E.RO"}},
        {0x04, {"A.TXT", "B.SYS", "E.RO"}},
        {0x10, {".", "..", "A.TXT", "D", "E.RO"}},
        {0x16, {".", "..", "A.TXT", "B.SYS", "C.HID", "D", "E.RO"}},
        {0x08, {}},
        {0x21, {"A.TXT", "E.RO"}},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(list_names(fs(), "DIR\\*.*", c.search_attr), c.names) << "attr " << int{c.search_attr};
    }
    // '?' matches any byte, so "?.*" finds "." too, as on DOS.
    EXPECT_EQ(list_names(fs(), "DIR\\?.*", 0x16),
              (std::vector<std::string>{".", "A.TXT", "B.SYS", "C.HID", "D", "E.RO"}));
    // Without a dot the pattern has a blank extension, so A.TXT and the others with one drop out,
    // and the two dot entries and D remain.
    EXPECT_EQ(list_names(fs(), "DIR\\*", 0x16), (std::vector<std::string>{".", "..", "D"}));
    // A final ".." is looked up as the name of an entry and does not lead to the parent directory.
    EXPECT_EQ(list_names(fs(), "DIR\\..", 0x10), (std::vector<std::string>{".."}));
    const FindEntry a = entry("DIR\\A.TXT");
    EXPECT_EQ(a.size, 123u);
    EXPECT_EQ(a.attr, attr::archive);
    EXPECT_EQ((DosStamp{a.time, a.date}), kStamp);
    const FindEntry d = entry("DIR\\D");
    // The exact comparison shows that a new directory has no archive bit, unlike a new file.
    EXPECT_EQ(d.attr, attr::directory);
    EXPECT_EQ(d.size, 0u);
}

TEST_P(DriveSemantics, VolumeLabelIsFoundOnlyByALabelSearch) {
    // Starts with some text, so that the check below fails if get_label leaves the string alone.
    std::string label = "unset";
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, "");
    EXPECT_EQ(list_names(fs(), "*.*", attr::volume), std::vector<std::string>{});

    // Given in lower case and read back in upper case. Its nine characters fill the 8-byte name
    // and one byte of the extension, hence "SETUPDIS.K" when a search returns it.
    ASSERT_EQ(fs().set_label("setupdisk", kStamp), DosError::none);
    ASSERT_EQ(write_whole(fs(), "FILE.TXT", {}), DosError::none);
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, "SETUPDISK");
    const FindEntry e = entry("SETUPDIS.K", attr::volume);
    EXPECT_EQ(e.name, "SETUPDIS.K");
    EXPECT_EQ(e.attr, attr::volume);
    // The pattern counts in a label search too; a label that does not match it is not returned.
    EXPECT_EQ(list_names(fs(), "EXAM", attr::volume), std::vector<std::string>{});
    EXPECT_EQ(list_names(fs(), "*.*", attr::volume), (std::vector<std::string>{"SETUPDIS.K"}));
    EXPECT_EQ(list_names(fs(), "*.*", 0x16), (std::vector<std::string>{"FILE.TXT"}));
    // 0x3F includes the volume bit but is not exactly 08h, so label and files come back together.
    // The label was set before the file was written and is listed first.
    EXPECT_EQ(list_names(fs(), "*.*", 0x3F), (std::vector<std::string>{"SETUPDIS.K", "FILE.TXT"}));

    // Replaces the old label without a delete in between, and the blank inside the text is kept.
    ASSERT_EQ(fs().set_label("SYS CONFIG", kStamp), DosError::none);
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, "SYS CONFIG");
    EXPECT_EQ(fs().set_label("BAD*LABEL", kStamp), DosError::access_denied);
    ASSERT_EQ(fs().delete_label(), DosError::none);
    ASSERT_EQ(fs().get_label(label), DosError::none);
    EXPECT_EQ(label, "");
    // With the label gone there is nothing to delete, and that is reported as an error.
    EXPECT_EQ(fs().delete_label(), DosError::file_not_found);
}

TEST_P(DriveSemantics, SearchStateIsPlainBytesThatAnotherInstanceContinues) {
    ASSERT_EQ(fs().make_dir(path_of("DIR"), kStamp), DosError::none);
    ASSERT_EQ(fs().make_dir(path_of("DIR\\SUB"), kStamp), DosError::none);
    // C.TXT lies between the matches, so the continued search has to step over an entry that does
    // not fit the pattern.
    for (const char* n : {"A.CFG", "B.CFG", "C.TXT", "D.CFG", "E.CFG"}) {
        ASSERT_EQ(write_whole(fs(), std::string("DIR\\SUB\\") + n, {}), DosError::none);
    }
    const SearchSpec s = search_of("DIR\\SUB\\*.CFG");
    FindState state{};
    // A value for the search to carry along: it must survive find_first here and the find_next
    // calls on the other instance.
    state.owner = 0x42;
    FindEntry e;
    ASSERT_EQ(fs().find_first(s.directory, s.pattern, 0, state, e), DosError::none);
    EXPECT_EQ(e.name, "A.CFG");
    // 21 bytes is the part of a DOS disk transfer area reserved for continuing a search. The
    // copies use sizeof dta one way and sizeof resumed the other, so FindState must be exactly
    // that size.
    uint8_t dta[21];
    std::memcpy(dta, &state, sizeof dta);  // lives in simulated memory between the calls

    FindState resumed;
    std::memcpy(&resumed, dta, sizeof resumed);
    std::vector<std::string> rest;
    while (drive_->another().find_next(resumed, e) == DosError::none) rest.push_back(e.name);
    // The other instance did not see find_first, so directory, pattern and position must all come
    // from the copied bytes. A.CFG was returned before the copy and must not appear again.
    EXPECT_EQ(rest, (std::vector<std::string>{"B.CFG", "D.CFG", "E.CFG"}));
    EXPECT_EQ(resumed.owner, 0x42);
    // Asking again after the end gives the same answer and does not start over.
    EXPECT_EQ(drive_->another().find_next(resumed, e), DosError::no_more_files);
}

// A program that deletes files by pattern removes each one between two find calls. If the position
// were a count of the remaining files, removing A.DAT would move B.DAT into its place and the
// search would skip it.
TEST_P(DriveSemantics, DeletingEachFoundFileMissesNone) {
    const std::vector<std::string> names = {"A.DAT", "B.DAT", "C.DAT", "D.DAT", "E.DAT", "F.DAT"};
    for (const std::string& n : names) ASSERT_EQ(write_whole(fs(), n, {1}), DosError::none);
    const SearchSpec s = search_of("*.DAT");
    FindState state{};
    FindEntry e;
    std::vector<std::string> seen;
    // The state is used again after the entry it last returned has been removed.
    for (DosError err = fs().find_first(s.directory, s.pattern, 0, state, e); err == DosError::none;
         err = fs().find_next(state, e)) {
        seen.push_back(e.name);
        ASSERT_EQ(fs().remove(path_of(e.name)), DosError::none);
    }
    EXPECT_EQ(seen, names);
    EXPECT_EQ(list_names(fs(), "*.*"), std::vector<std::string>{});
}

TEST_P(DriveSemantics, FileRefIsPlainBytesThatAnotherInstanceUses) {
    ASSERT_EQ(write_whole(fs(), "SHARED.TXT", pattern_bytes(100, 1)), DosError::none);
    FileRef ref{};
    ASSERT_EQ(fs().open(path_of("SHARED.TXT"), ref), DosError::none);
    // Sized by the type itself, so the whole ref goes through plain bytes; it must hold nothing
    // that is valid in one instance only, such as a pointer into it.
    uint8_t shared[sizeof(FileRef)];
    std::memcpy(shared, &ref, sizeof shared);

    FileRef theirs;
    std::memcpy(&theirs, shared, sizeof theirs);
    uint32_t done = 0;
    // The other instance did not open the file, so the copied ref must be enough to find it and
    // extend it from 100 to 150 bytes.
    ASSERT_EQ(drive_->another().write(theirs, 100, pattern_bytes(50, 2), done), DosError::none);
    ASSERT_EQ(drive_->another().close(theirs, kLaterStamp), DosError::none);
    std::vector<uint8_t> expected = pattern_bytes(100, 1);
    const std::vector<uint8_t> more = pattern_bytes(50, 2);
    expected.insert(expected.end(), more.begin(), more.end());
    // Read through the first instance, which must see the new size and data and not what it knew
    // from its own open.
    EXPECT_EQ(read_whole(fs(), "SHARED.TXT"), expected);
}

// Runs each test above once per backend. The last argument uses the backend's name as the test's
// suffix, so a report says "fat" or "host" and not a number.
INSTANTIATE_TEST_SUITE_P(
    Backends, DriveSemantics,
    ::testing::Values(Backend{"fat", [](const std::string& d) { return std::make_unique<FatUnderTest>(d); }},
                      Backend{"host",
                              [](const std::string& d) { return std::make_unique<HostUnderTest>(d); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcsim::storage
