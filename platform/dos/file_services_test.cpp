/*
 * Drives the DOS file services on a simulated machine and checks both results and error codes. The
 * parameterized tests run once on a FAT image at A: and once on a host directory at C:, so the two
 * file systems have to answer alike. Contents are set up and checked by helpers that pair a create
 * or open with its close, and every test builds a machine of its own. The plain tests after them
 * cover links on the host, devices, drive letters, changed diskettes and a full disk. Where the
 * on-disk format matters, fsck.fat and mtools judge the image from outside.
 */
#include "platform/dos/file_services.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos/dos_test_support.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;
using testing::DriveSpec;
namespace attr = storage::attr;

// C: carries the boot line and is the current drive when a test starts, which the checks with
// drive number 0 rely on. B: is the smallest drive, so little data is enough to fill it.
std::vector<DriveSpec> drives() {
    return {{'A', "image", "a.img", 1440, false, ""},
            {'B', "image", "b.img", 360, false, ""},
            {'C', "dir", "c", 0, false, "boot = true\n"}};
}

// Gives a view of the characters without a copy, so the text must outlive the call that uses it.
// The length comes from the view, so a literal's terminating zero is not part of the bytes.
std::span<const uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Reads from the handle's present position, up to 300 bytes at a time, until a read gives zero
// bytes, which is the end of the file. A failed read also ends the loop, after failing the test,
// so an error cannot make it spin. The handle stays open for the caller.
std::string read_all(Machine& m, uint16_t h) {
    std::string out;
    uint8_t buf[300];
    for (;;) {
        Result<uint32_t> n = read_handle(m, h, buf);
        EXPECT_TRUE(n.ok());
        if (!n.ok() || n.value == 0) return out;
        out.append(reinterpret_cast<char*>(buf), n.value);
    }
}

// A failed open is recorded as a test failure and gives an empty string, so the caller's
// comparison still runs.
std::string slurp(Machine& m, std::string_view path) {
    Result<uint16_t> h = open_file(m, path, open_mode::read);
    EXPECT_TRUE(h.ok()) << path;
    if (!h.ok()) return "";
    std::string s = read_all(m, h.value);
    close_handle(m, h.value);
    return s;
}

// An existing file is cut to nothing first, since create_file truncates. The ASSERT leaves only
// this helper when the create fails; the calling test goes on with its next line.
void put(Machine& m, std::string_view path, std::string_view text, uint8_t attributes = 0) {
    Result<uint16_t> h = create_file(m, path, attributes);
    ASSERT_TRUE(h.ok()) << path;
    EXPECT_EQ(write_handle(m, h.value, bytes(text)).value, text.size());
    EXPECT_EQ(close_handle(m, h.value), DosError::none);
}

// The same file services on a FAT image (A:) and a host directory (C:).
class Files : public ::testing::TestWithParam<char> {
  protected:
    // GoogleTest constructs the fixture again for each test and parameter. The full drive list is
    // mounted under either parameter, because the rename test needs a second drive that exists.
    Files() : dm(drives()) {}
    Machine& m() { return dm.m(); }
    // Builds a path from the root of the drive under test: "X.TXT" becomes "A:\X.TXT" for 'A'.
    // Tests that need a path relative to the current directory put the letter and colon in front
    // themselves.
    std::string p(std::string_view rest) const {
        return std::string(1, GetParam()) + ":\\" + std::string(rest);
    }
    DosMachine dm;
};

TEST_P(Files, ReadWriteSeekAndTruncate) {
    uint8_t buf3[3];
    Result<uint16_t> h = create_file(m(), p("DATA.BIN"));
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(write_handle(m(), h.value, bytes("hello, world")).value, 12u);
    EXPECT_EQ(seek_handle(m(), h.value, 0, SeekFrom::current).value, 12u);
    // Five back from the end of 12 bytes is position 7, the "w" of "world", which the next write
    // replaces without changing the size.
    EXPECT_EQ(seek_handle(m(), h.value, -5, SeekFrom::end).value, 7u);
    EXPECT_EQ(write_handle(m(), h.value, bytes("W")).value, 1u);
    EXPECT_EQ(seek_handle(m(), h.value, 5, SeekFrom::start).value, 5u);
    // The position is 5, so the empty write sets the size to 5 and drops ", World"; the seek to
    // the end then confirms it, and "hello" is what the later read finds.
    EXPECT_EQ(write_handle(m(), h.value, {}).value, 0u) << "a write of nothing cuts the file here";
    EXPECT_EQ(seek_handle(m(), h.value, 0, SeekFrom::end).value, 5u);
    EXPECT_EQ(seek_handle(m(), h.value, 0, SeekFrom::start).value, 0u);
    EXPECT_EQ(read_handle(m(), h.value, buf3).value, 3u) << "opened by create: read and write";
    close_handle(m(), h.value);
    EXPECT_EQ(slurp(m(), p("DATA.BIN")), "hello");
    Result<uint16_t> r = open_file(m(), p("data.bin"), open_mode::read);
    ASSERT_TRUE(r.ok()) << "names are matched without regard to case";
    EXPECT_EQ(write_handle(m(), r.value, bytes("x")).error, DosError::access_denied);
    // The cast gets an origin past the last enumerator (2) through the typed interface, as a
    // program could pass any number in a register.
    EXPECT_EQ(seek_handle(m(), r.value, 0, SeekFrom(3)).error, DosError::invalid_function);
    close_handle(m(), r.value);
    Result<uint16_t> w = open_file(m(), p("DATA.BIN"), open_mode::write);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(read_handle(m(), w.value, buf3).error, DosError::access_denied);
    close_handle(m(), w.value);
    // Access modes are 0 to 2, so 3 is refused although the file exists.
    EXPECT_EQ(open_file(m(), p("DATA.BIN"), 3).error, err::invalid_access);
    // The handle was closed above and the failed open took no new one, so its number refers to
    // nothing now.
    EXPECT_EQ(close_handle(m(), w.value), DosError::invalid_handle);
}

TEST_P(Files, CreateNewRefusesAnExistingFileAndCreateTruncates) {
    put(m(), p("A.TXT"), "first");
    Result<uint16_t> again = create_new_file(m(), p("A.TXT"));
    EXPECT_EQ(again.error, DosError::file_exists);
    // One byte replaces five. Without the truncation the file would read back as "2irst".
    put(m(), p("A.TXT"), "2");
    EXPECT_EQ(slurp(m(), p("A.TXT")), "2");
    Result<uint16_t> fresh = create_new_file(m(), p("B.TXT"));
    ASSERT_TRUE(fresh.ok());
    close_handle(m(), fresh.value);
    // No attributes were passed, so the archive bit seen here was added by the create itself.
    EXPECT_EQ(get_attributes(m(), p("B.TXT")).value, attr::archive);
}

TEST_P(Files, AttributesGuardReadOnlyFiles) {
    put(m(), p("RO.TXT"), "keep");
    EXPECT_EQ(get_attributes(m(), p("RO.TXT")).value, attr::archive) << "create sets the archive bit";
    // The value given replaces the attributes instead of adding to them: the archive bit is gone
    // in the next check.
    ASSERT_EQ(set_attributes(m(), p("RO.TXT"), attr::read_only), DosError::none);
    EXPECT_EQ(get_attributes(m(), p("RO.TXT")).value, attr::read_only);
    EXPECT_EQ(open_file(m(), p("RO.TXT"), open_mode::write).error, DosError::access_denied);
    EXPECT_EQ(open_file(m(), p("RO.TXT"), open_mode::read_write).error, DosError::access_denied);
    EXPECT_TRUE(open_file(m(), p("RO.TXT"), open_mode::read).ok());
    // Creating over an existing file would empty it, so the read-only attribute stops this just as
    // it stops a delete.
    EXPECT_EQ(create_file(m(), p("RO.TXT")).error, DosError::access_denied);
    EXPECT_EQ(delete_file(m(), p("RO.TXT")), DosError::access_denied);
    // The volume bit cannot be given to a file, nor can create_file make a directory; make_dir is
    // the call for that.
    EXPECT_EQ(set_attributes(m(), p("RO.TXT"), attr::volume), DosError::access_denied);
    EXPECT_EQ(create_file(m(), p("V.TXT"), attr::directory).error, DosError::access_denied);
    // The read-only bit must go before the open for read and write can succeed. It also leaves the
    // attributes at 0, so the archive bit found at the end can only come from the write.
    ASSERT_EQ(set_attributes(m(), p("RO.TXT"), 0), DosError::none);
    Result<uint16_t> h = open_file(m(), p("RO.TXT"), open_mode::read_write);
    ASSERT_TRUE(h.ok());
    write_handle(m(), h.value, bytes("K"));
    close_handle(m(), h.value);
    EXPECT_EQ(get_attributes(m(), p("RO.TXT")).value, attr::archive) << "a write sets the archive bit again";
}

TEST_P(Files, StampsDuplicatesAndHandleInfo) {
    Result<uint16_t> h = create_file(m(), p("S.TXT"));
    ASSERT_TRUE(h.ok());
    // Bit 6 (40h) marks a file not yet written and the low bits hold the drive counted from 0: 40h
    // on A:, 42h on C:. After the write below only the drive number is left.
    EXPECT_EQ(handle_info(m(), h.value).value, uint16_t(0x40 | (GetParam() - 'A'))) << "unwritten, its drive";
    Result<uint16_t> d = dup_handle(m(), h.value);
    ASSERT_TRUE(d.ok());
    write_handle(m(), h.value, bytes("abc"));
    // Both handles refer to the same open file, so the three bytes written through one have moved
    // the position seen through the other.
    EXPECT_EQ(seek_handle(m(), d.value, 0, SeekFrom::current).value, 3u) << "a duplicate shares the position";
    EXPECT_EQ(handle_info(m(), d.value).value, uint16_t(GetParam() - 'A'));
    storage::DosStamp stamp = storage::make_dos_stamp(1991, 4, 19, 10, 20, 30);
    // The order matters here: the stamp is set after the first write, one handle is closed, and
    // then more is written through the duplicate. Neither that write nor the final close may put
    // the current time in place of the stamp.
    EXPECT_EQ(set_file_stamp(m(), h.value, stamp), DosError::none);
    close_handle(m(), h.value);
    // The file is still open through the duplicate after the first close, and the shared position
    // is 3, so this byte lands after "abc".
    write_handle(m(), d.value, bytes("d"));
    close_handle(m(), d.value);
    Result<uint16_t> r = open_file(m(), p("S.TXT"), open_mode::read);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(get_file_stamp(m(), r.value).value, stamp)
        << "the stamp given survives the writes before close";
    EXPECT_EQ(read_all(m(), r.value), "abcd");
    close_handle(m(), r.value);
}

TEST_P(Files, RenameDeleteAndDirectories) {
    ASSERT_EQ(make_dir(m(), p("WORK")), DosError::none);
    EXPECT_EQ(make_dir(m(), p("WORK")), DosError::access_denied);
    put(m(), p("WORK\\ONE.TXT"), "1");
    // Old and new name are in different directories of one drive, so the rename moves the file.
    EXPECT_EQ(rename_file(m(), p("WORK\\ONE.TXT"), p("TWO.TXT")), DosError::none) << "moved to the root";
    EXPECT_EQ(slurp(m(), p("TWO.TXT")), "1");
    EXPECT_EQ(open_file(m(), p("WORK\\ONE.TXT"), 0).error, DosError::file_not_found);
    // A target drive that does not exist is a bad path, while one that exists but differs from the
    // source gives its own error. The second check picks C: when testing A: and the reverse.
    EXPECT_EQ(rename_file(m(), p("TWO.TXT"), "Q:\\TWO.TXT"), DosError::path_not_found);
    EXPECT_EQ(rename_file(m(), p("TWO.TXT"), std::string(1, GetParam() == 'A' ? 'C' : 'A') + ":\\TWO.TXT"),
              DosError::not_same_device);
    ASSERT_EQ(change_dir(m(), p("WORK")), DosError::none);
    // Drive numbers count from 1 here because 0 means the current drive: A: is 1 and C: is 3.
    EXPECT_EQ(current_dir(m(), uint8_t(GetParam() - 'A' + 1)).value, "WORK");
    put(m(), std::string(1, GetParam()) + ":REL.TXT", "r");
    EXPECT_EQ(slurp(m(), p("WORK\\REL.TXT")), "r") << "a path without a directory starts at the current one";
    // The refusals come in a fixed order: first WORK is the drive's current directory, then, after
    // stepping up with "..", it still holds REL.TXT. Only with that file deleted does the removal
    // succeed.
    EXPECT_EQ(remove_dir(m(), p("WORK")), DosError::current_directory);
    ASSERT_EQ(change_dir(m(), std::string(1, GetParam()) + ":.."), DosError::none);
    EXPECT_EQ(remove_dir(m(), p("WORK")), DosError::access_denied) << "not empty";
    EXPECT_EQ(delete_file(m(), p("WORK\\REL.TXT")), DosError::none);
    EXPECT_EQ(remove_dir(m(), p("WORK")), DosError::none);
    EXPECT_EQ(change_dir(m(), p("WORK")), DosError::path_not_found);
    EXPECT_EQ(delete_file(m(), p("TWO.TXT")), DosError::none);
    EXPECT_EQ(delete_file(m(), p("TWO.TXT")), DosError::file_not_found);
}

TEST_P(Files, PathsThatLeaveTheDriveOrBreakTheRulesAreRefused) {
    // The error tells which part of the path was bad: an invalid or wildcard last name gives file
    // not found, an invalid directory gives path not found. Climbing above the root counts as a
    // bad directory, as in A\..\..\X.TXT, which goes one level down and two up. An empty path is a
    // bad path too.
    struct Case {
        std::string path;
        DosError error;
    } cases[] = {
        {p("..\\X.TXT"), DosError::path_not_found},
        {p("A\\..\\..\\X.TXT"), DosError::path_not_found},
        {std::string(1, GetParam()) + ":..\\..\\X.TXT", DosError::path_not_found},
        {p("A<B.TXT"), DosError::file_not_found},
        {p("BAD|DIR\\X.TXT"), DosError::path_not_found},
        {p("A.B.C"), DosError::file_not_found},
        {p("*.TXT"), DosError::file_not_found},
        {"", DosError::path_not_found},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_file(m(), c.path, 0).error, c.error) << c.path;
        // Create must refuse with the same code as open, though for create a missing file would be
        // no error.
        EXPECT_EQ(create_file(m(), c.path).error, c.error) << c.path;
    }
}

// The letters must fit the drive list: 'A' is the FAT image and 'C' the host directory.
INSTANTIATE_TEST_SUITE_P(FatAndHost, Files, ::testing::Values('A', 'C'));

TEST(HostDrive, LinksOutOfTheDirectoryAreNotSeen) {
    DosMachine dm(drives());
    testing::write_host_file(dm.host("secret.txt"), "outside");
    // C: is the scratch directory's "c" folder. This link leads to a file one level above it, and
    // the next one to the scratch directory itself, so following either would leave the drive.
    ASSERT_EQ(::symlink(dm.host("secret.txt").c_str(), dm.host("c/LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink(dm.scratch().c_str(), dm.host("c/UP").c_str()), 0);
    EXPECT_FALSE(open_file(dm.m(), "C:\\LINK.TXT", 0).ok());
    EXPECT_FALSE(open_file(dm.m(), "C:\\UP\\SECRET.TXT", 0).ok());
    EXPECT_NE(create_file(dm.m(), "C:\\UP\\NEW.TXT").error, DosError::none);
    // Looks on the host side as well, since an error code alone would not show that no file was
    // made through the link.
    EXPECT_FALSE(std::filesystem::exists(dm.host("NEW.TXT")));
}

TEST(Devices, NamesReachDevicesInAnyDirectoryThatExists) {
    DosMachine dm(drives());
    Machine& m = dm.m();
    std::filesystem::create_directories(dm.host("c/SUB"));
    // Device names are matched without regard to case or extension, but a directory in front must
    // exist. The information word is compared only after a successful open, so the 0 beside NODIR
    // is not used.
    struct Case {
        const char* path;
        DosError error;
        uint16_t info;
    } cases[] = {
        {"NUL", DosError::none, 0x8084},     {"C:\\SUB\\NUL", DosError::none, 0x8084},
        {"nul.txt", DosError::none, 0x8084}, {"C:\\NODIR\\NUL", DosError::path_not_found, 0},
        {"CON", DosError::none, 0x80D3},     {"LPT2", DosError::none, 0xA0C0},
        {"CLOCK$", DosError::none, 0x80C8},
    };
    for (const Case& c : cases) {
        Result<uint16_t> h = open_file(m, c.path, open_mode::read_write);
        EXPECT_EQ(h.error, c.error) << c.path;
        if (!h.ok()) continue;
        EXPECT_EQ(handle_info(m, h.value).value, c.info) << c.path;
        close_handle(m, h.value);
    }
    uint8_t buf3[3];
    Result<uint16_t> nul = open_file(m, "NUL", open_mode::read_write);
    // NUL reports all four bytes as written and then reads as an empty file.
    EXPECT_EQ(write_handle(m, nul.value, bytes("gone")).value, 4u);
    EXPECT_EQ(read_handle(m, nul.value, buf3).value, 0u);
    EXPECT_EQ(delete_file(m, "NUL"), DosError::access_denied);
    // Handles 1 and 4 were not opened by this test; they are standard handles. Their words equal
    // those found for CON and LPT2 above.
    EXPECT_EQ(handle_info(m, 1).value, 0x80D3) << "standard output is CON";
    EXPECT_EQ(handle_info(m, 4).value, 0xA0C0) << "handle 4 is PRN";
}

TEST(Drives, IoctlTellsRemovableDrivesAndDriveMaps) {
    std::vector<DriveSpec> d = drives();
    // E: is a second letter for the same host directory as C:, and D: is left out, so the highest
    // letter is not simply the count of drives.
    d.push_back({'E', "dir", "c", 0, false, ""});
    DosMachine dm(d);
    Machine& m = dm.m();
    EXPECT_EQ(drive_is_fixed(m, 1).value, false);
    EXPECT_EQ(drive_is_fixed(m, 3).value, true);
    EXPECT_EQ(drive_is_fixed(m, 0).value, true) << "0: the current drive, C:";
    // Numbers count from 1 here, so 17 stands for Q:, which is not in the list.
    EXPECT_EQ(drive_is_fixed(m, 17).error, DosError::invalid_drive);
    EXPECT_EQ(logical_drive_map(m, 1).value, 0) << "A: and B: are two drives";
    EXPECT_EQ(logical_drive_map(m, 17).error, DosError::invalid_drive);
    // This call counts from 0, unlike the checks above: 4 is E:. The value returned is the number
    // of drive letters, not the drive before.
    EXPECT_EQ(set_current_drive(m, 4), 5) << "E: is the last drive; DOS counts at least five";
    EXPECT_EQ(current_drive(m), 4);
    set_current_drive(m, 20);
    EXPECT_EQ(current_drive(m), 4) << "a drive that does not exist is not taken";
    // The same query through INT 21h, as a program makes it: the answer comes in AX with carry
    // clear, and an invalid drive sets carry with 0Fh in AX.
    Regs r;
    r.set_ax(0x4408);
    r.set_bl(2);
    m.intr(0x21, r);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.ax(), 0) << "B: removable";
    r.set_ax(0x4408);
    r.set_bl(16);
    m.intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 0x0F);
}

TEST(Drives, OneDisketteDriveWithTwoLetters) {
    // B: has no image of its own; it is a second letter for the drive of A:.
    DosMachine dm({{'A', "image", "a.img", 1440, false, ""},
                   {'B', "", "", 0, false, "same_as = \"A\"\n"},
                   {'C', "dir", "c", 0, false, "boot = true\n"}});
    Machine& m = dm.m();
    // Both letters report 1 at first, because the one drive answers to A: until B: is used.
    EXPECT_EQ(logical_drive_map(m, 1).value, 1);
    EXPECT_EQ(logical_drive_map(m, 2).value, 1);
    put(m, "A:\\ONE.TXT", "1");
    // The key must be queued before B: is touched, because the access shows the prompt and waits
    // for a key inside the call.
    dm.keys("Space");
    EXPECT_EQ(slurp(m, "B:\\ONE.TXT"), "1") << "one diskette, two letters";
    EXPECT_EQ(logical_drive_map(m, 1).value, 2) << "the drive answers to B: now";
    EXPECT_NE(testing::screen_row(m, 1).find("Insert diskette for drive B: and press any key when ready"),
              std::string::npos);
}

TEST(Drives, MediaEventsChangeWhatTheDriveHolds) {
    DosMachine dm(drives());
    Machine& m = dm.m();
    put(m, "A:\\ON.A", "a");
    // The new diskette has only a label and lacks ON.A, so either check after the swap shows which
    // disk DOS is reading.
    ASSERT_TRUE(
        storage::create_diskette_image(dm.host("other.img"), storage::DisketteSize::m1_44, "OTHER").ok);
    input::KeyScriptEvent ev{};
    ev.kind = uint8_t(input::KeyEventKind::InsertMedia);
    // Media events count drives from 0, so this is A:.
    ev.drive = 0;
    ASSERT_TRUE(storage::apply_media_event(m, ev, dm.host("other.img")));
    EXPECT_EQ(open_file(m, "A:\\ON.A", 0).error, DosError::file_not_found)
        << "DOS dropped what it knew of the old disk";
    FindData f{};
    ASSERT_EQ(find_first(m, "A:\\*.*", attr::volume, f), DosError::none);
    EXPECT_STREQ(f.name, "OTHER");
    // Finding the file again on the first image shows that its contents had reached the image
    // before the swap.
    EXPECT_TRUE(storage::insert_media(m, 0, dm.host("a.img")));
    EXPECT_EQ(slurp(m, "A:\\ON.A"), "a");
    std::string error;
    // A missing image makes the insert fail, and the message has to name the file.
    EXPECT_FALSE(storage::insert_media(m, 0, dm.host("none.img"), &error));
    EXPECT_NE(error.find("none.img"), std::string::npos);
}

TEST(DiskFull, AWriteThatDoesNotFitWritesWhatFitsWithoutError) {
    DosMachine dm(drives());
    Machine& m = dm.m();
    Result<storage::FreeSpace> before = disk_free(m, 2);
    ASSERT_TRUE(before.ok());
    // Free bytes are clusters times sectors per cluster times bytes per sector; 354 clusters of 2
    // sectors of 512 bytes would give 362496.
    uint32_t room =
        before.value.free_clusters * before.value.sectors_per_cluster * before.value.bytes_per_sector;
    Result<uint16_t> h = create_file(m, "B:\\BIG.DAT");
    ASSERT_TRUE(h.ok());
    // 4096 bytes more than fit, so the write has to stop inside the data. The count must equal the
    // free space exactly: the file is in the root directory, whose entry takes no cluster from it.
    std::vector<uint8_t> data = storage::testing::pattern_bytes(room + 4096, 7);
    Result<uint32_t> n = write_handle(m, h.value, data);
    EXPECT_TRUE(n.ok());
    EXPECT_EQ(n.value, room);
    EXPECT_EQ(write_handle(m, h.value, bytes("more")).value, 0u);
    EXPECT_EQ(close_handle(m, h.value), DosError::none);
    EXPECT_EQ(disk_free(m, 2).value.free_clusters, 0u);
    // Function 36h gives the free clusters in BX and the sectors per cluster in AX. FFFFh in AX is
    // its mark for an invalid drive, here number 20.
    Regs r;
    r.set_ah(0x36);
    r.set_dl(2);
    m.intr(0x21, r);
    EXPECT_EQ(r.bx(), 0);
    EXPECT_EQ(r.ax(), before.value.sectors_per_cluster);
    r.set_ah(0x36);
    r.set_dl(20);
    m.intr(0x21, r);
    EXPECT_EQ(r.ax(), 0xFFFF) << "invalid drive";
    storage::testing::TempDir t;
    // With -n the tool only checks and changes nothing. Exit code 0 means it found no errors, so
    // filling the disk left the tables and the file's size in agreement.
    storage::testing::ToolRun fsck = storage::testing::run_tool({"fsck.fat", "-n", dm.host("b.img")});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
}

TEST(OutsideJudges, AnImageWrittenThroughDosIsCleanAndReadsBackWithMtools) {
    DosMachine dm(drives());
    Machine& m = dm.m();
    ASSERT_EQ(make_dir(m, "A:\\DOCS"), DosError::none);
    ASSERT_EQ(make_dir(m, "A:\\DOCS\\OLD"), DosError::none);
    std::string big(20000, '\0');
    // The letters repeat every 26 bytes, which does not divide 512, so neighbouring sectors start
    // differently: the first with "a", the second with "s". A swapped or repeated neighbour would
    // show in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    put(m, "A:\\DOCS\\BIG.TXT", big);
    put(m, "A:\\README.TXT", "read me\r\n");
    // Created only to be deleted: its cluster must be free again and OLD left as a valid empty
    // directory, or the check below complains.
    put(m, "A:\\DOCS\\OLD\\GONE.TXT", "x");
    ASSERT_EQ(delete_file(m, "A:\\DOCS\\OLD\\GONE.TXT"), DosError::none);
    put(m, "A:\\HIDDEN.SYS", "h", attr::hidden | attr::system);
    ASSERT_EQ(rename_file(m, "A:\\README.TXT", "A:\\DOCS\\README.DOC"), DosError::none);
    storage::testing::TempDir t;
    storage::testing::ToolRun fsck = storage::testing::run_tool({"fsck.fat", "-n", dm.host("a.img")});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    // The machine is still running here, so the image file must already hold what was written. In
    // mtools "::" means the image named after -i.
    storage::testing::ToolRun copy =
        storage::testing::run_tool({"mcopy", "-n", "-i", dm.host("a.img"), "::DOCS/BIG.TXT", t.file("big")});
    EXPECT_EQ(copy.exit_code, 0) << copy.output;
    EXPECT_EQ(testing::read_host_file(t.file("big")), big);
    storage::testing::ToolRun moved = storage::testing::run_tool(
        {"mcopy", "-n", "-i", dm.host("a.img"), "::DOCS/README.DOC", t.file("readme")});
    EXPECT_EQ(moved.exit_code, 0) << moved.output;
    EXPECT_EQ(testing::read_host_file(t.file("readme")), "read me\r\n");
    storage::testing::ToolRun attrs =
        storage::testing::run_tool({"mattrib", "-i", dm.host("a.img"), "::HIDDEN.SYS"});
    // Hidden and system were passed to the create, and the A is the archive bit that it adds.
    EXPECT_NE(attrs.output.find("A  SH"), std::string::npos) << attrs.output;
}

}  // namespace
}  // namespace pcsim::dos
