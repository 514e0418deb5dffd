// What is particular to host-directory drives: which host names DOS sees, case, links that lead out,
// and where the DOS-only attributes and the label live.
#include "platform/storage/host_dir_fs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/storage/drive_test_support.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/host_attr_store.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Each test gets a fresh temporary directory with a drive on top. Tests change the directory
// behind the drive with plain host calls, then check what the DOS calls report, or the other way
// round.
class HostDir : public ::testing::Test {
  protected:
    std::string host(const std::string& rel) const { return dir_.file(rel); }
    void host_file(const std::string& rel, const std::vector<uint8_t>& bytes) {
        write_file(host(rel), bytes);
    }
    // Dot files such as ".dosattr" are included, since directory_iterator skips just "." and "..".
    // It gives no fixed order, so the names are sorted bytewise: '.' comes before capitals and
    // capitals before small letters.
    std::vector<std::string> host_names(const std::string& rel = "") const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(rel.empty() ? dir_.path() : host(rel))) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Uses EXPECT because an ASSERT cannot return from a function that yields a value. On failure
    // the test goes on with whatever `a` holds, 0xFF if the call left it alone.
    uint8_t attributes(std::string_view path) {
        uint8_t a = 0xFF;
        EXPECT_EQ(drive_.get_attributes(path_of(path), a), DosError::none) << path;
        return a;
    }

    // Must stay declared before drive_: members are built in declaration order and drive_ takes
    // its path from here. They are destroyed in reverse, so the drive goes before its directory.
    TempDir dir_;
    HostDirFs drive_{dir_.path()};
};

TEST_F(HostDir, OnlyExactAsciiEightDotThreeNamesAreVisible) {
    // Six of the nine names break the 8.3 form: a base over eight characters (two of them), an
    // empty base, two dots, a non-ASCII letter and a four-letter extension. The other three must
    // show up in upper case.
    for (const char* name : {"Long File Name.txt", ".hidden", "a.b.c", "\xC3\xA9.txt", "readme.txt",
                             "DATA.BIN", "NoExt", "TOOLONGNAME", "X.LONG"}) {
        host_file(name, pattern_bytes(5, 1));
    }
    // The name is a valid 8.3 name, so the file type alone must hide it. Opening a FIFO for
    // reading could also block until a writer came.
    ASSERT_EQ(::mkfifo(host("PIPE").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(host("missing").c_str(), host("DANGLING").c_str()), 0);
    EXPECT_EQ(list_names(drive_, "*.*"), (std::vector<std::string>{"DATA.BIN", "NOEXT", "README.TXT"}));
    EXPECT_EQ(read_whole(drive_, "ReadMe.Txt"), pattern_bytes(5, 1));
    FileRef ref{};
    EXPECT_EQ(drive_.open(path_of("PIPE"), ref), DosError::file_not_found);
    // An entry DOS cannot see is still not overwritten.
    EXPECT_EQ(drive_.rename(path_of("DATA.BIN"), path_of("PIPE")), DosError::access_denied);
    // A plain O_CREAT open would follow the dangling link and make the file "missing" at its
    // target, so the drive has to notice the link first.
    EXPECT_EQ(drive_.create(path_of("DANGLING"), 0, kStamp, ref), DosError::access_denied);
    EXPECT_EQ(drive_.make_dir(path_of("PIPE"), kStamp), DosError::access_denied);
    // The first eight characters of TOOLONGNAME do not find it: long host names are left out, not
    // cut to fit.
    EXPECT_EQ(drive_.open(path_of("TOOLONGN"), ref), DosError::file_not_found);
}

TEST_F(HostDir, OrderIsByEightDotThreeNameAndCaseVariantsShowOnce) {
    host_file("zeta.txt", {1});
    host_file("a.txt", {2});
    // Needs a host file system that tells case apart; otherwise this would write into the "a.txt"
    // made above.
    host_file("A.TXT", {3});
    host_file("m", {4});
    ASSERT_EQ(::mkdir(host("B").c_str(), 0755), 0);
    // The directory B sorts among the files by name instead of coming first, and the lower-case
    // "m" takes its place as M.
    EXPECT_EQ(list_names(drive_, "*.*"), (std::vector<std::string>{"A.TXT", "B", "M", "ZETA.TXT"}));
    EXPECT_EQ(read_whole(drive_, "a.txt"), std::vector<uint8_t>{3});  // "A.TXT" sorts before "a.txt"
}

TEST_F(HostDir, NewNamesAreCreatedUpperCaseAndExistingOnesKeepTheirs) {
    host_file("readme.txt", pattern_bytes(50, 1));
    ASSERT_EQ(write_whole(drive_, "new.txt", {1}), DosError::none);
    // Creates over the existing "readme.txt", found without regard to case, so no second host file
    // called README.TXT may appear.
    ASSERT_EQ(write_whole(drive_, "README.TXT", {2}), DosError::none);
    ASSERT_EQ(drive_.make_dir(path_of("sub"), kStamp), DosError::none);
    ASSERT_EQ(drive_.rename(path_of("new.txt"), path_of("sub\\moved.txt")), DosError::none);
    EXPECT_EQ(host_names(), (std::vector<std::string>{".dosattr", "SUB", "readme.txt"}));
    // SUB has its own ".dosattr" after nothing but the move into it, so a rename to another
    // directory takes the file's attribute bits along.
    EXPECT_EQ(host_names("SUB"), (std::vector<std::string>{".dosattr", "MOVED.TXT"}));
    // One byte is left of the former 50: creating over a file cuts it to nothing before the new
    // data goes in.
    EXPECT_EQ(read_file(host("readme.txt")), std::vector<uint8_t>{2});
    FileRef ref{};
    // Bytes above 0x7F have no ASCII host name. Creating the file anyway would leave one that the
    // drive itself could not list.
    EXPECT_EQ(drive_.create(path_of("\xE9T\xE9.TXT"), 0, kStamp, ref), DosError::access_denied);
}

TEST_F(HostDir, LinksThatLeadOutOfTheRootAreRefused) {
    TempDir outside;
    write_file(outside.file("SECRET.TXT"), pattern_bytes(20, 9));
    ASSERT_EQ(::mkdir(host("SUB").c_str(), 0755), 0);
    host_file("SUB/INNER.TXT", {7});
    ASSERT_EQ(::symlink(outside.path().c_str(), host("OUT").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("SECRET.TXT").c_str(), host("OUTF.TXT").c_str()), 0);
    // An absolute link whose target lies below the root. Whether a link is allowed depends on
    // where it ends up, not on how it is written.
    ASSERT_EQ(::symlink(host("SUB").c_str(), host("IN").c_str()), 0);
    ASSERT_EQ(::symlink("../SUB/INNER.TXT", host("SUB/REL.TXT").c_str()), 0);
    // Seen from SUB, the first ".." is the root and the second its parent, so this relative link
    // leaves the tree by one level.
    ASSERT_EQ(::symlink("../../", host("SUB/UP").c_str()), 0);

    FileRef ref{};
    FindState state{};
    FindEntry e;
    EXPECT_EQ(drive_.open(path_of("OUT\\SECRET.TXT"), ref), DosError::path_not_found);
    EXPECT_EQ(drive_.open(path_of("OUTF.TXT"), ref), DosError::path_not_found);
    EXPECT_EQ(drive_.check_dir(path_of("OUT")), DosError::path_not_found);
    EXPECT_EQ(drive_.check_dir(path_of("SUB\\UP")), DosError::path_not_found);
    // Here the link is a directory on the way to a name that does not exist yet, so the check has
    // to cover the parent path too. The missing NEW.TXT outside is verified below.
    EXPECT_EQ(drive_.create(path_of("OUT\\NEW.TXT"), 0, kStamp, ref), DosError::path_not_found);
    // Unlinking would take away just the link and not its target, yet remove and the rename below
    // refuse it like any other access.
    EXPECT_EQ(drive_.remove(path_of("OUTF.TXT")), DosError::path_not_found);
    EXPECT_EQ(drive_.rename(path_of("OUTF.TXT"), path_of("MINE.TXT")), DosError::path_not_found);
    EXPECT_EQ(drive_.set_attributes(path_of("OUTF.TXT"), 0), DosError::path_not_found);
    EXPECT_EQ(
        drive_.find_first(path_of("OUT"), *parse_name83("*.*", NameSyntax::dos_pattern), 0x16, state, e),
        DosError::path_not_found);
    // Find-first on the root succeeds and simply leaves out OUT and OUTF.TXT, while naming them
    // directly gives path_not_found.
    EXPECT_EQ(list_names(drive_, "*.*"), (std::vector<std::string>{"IN", "SUB"}));
    EXPECT_EQ(list_names(drive_, "SUB\\*.*"), (std::vector<std::string>{".", "..", "INNER.TXT", "REL.TXT"}));
    EXPECT_FALSE(fs::exists(outside.file("NEW.TXT")));
    EXPECT_EQ(read_file(outside.file("SECRET.TXT")), pattern_bytes(20, 9));
    // Links that stay inside are ordinary entries.
    EXPECT_EQ(read_whole(drive_, "IN\\INNER.TXT"), std::vector<uint8_t>{7});
    EXPECT_EQ(read_whole(drive_, "SUB\\REL.TXT"), std::vector<uint8_t>{7});
}

TEST_F(HostDir, CraftedComponentsAndFileRefsCannotEscape) {
    TempDir outside;
    write_file(outside.file("SECRET.TXT"), pattern_bytes(20, 9));
    ASSERT_EQ(::symlink(outside.file("SECRET.TXT").c_str(), host("OUTF.TXT").c_str()), 0);
    FileRef ref{};
    // Built by hand from Name83 values, so that a ".." at the root reaches the drive itself.
    // Followed on the host, it would lead to the root's parent.
    const std::vector<Name83> up = {dotdot_name(), *parse_name83("X")};
    EXPECT_EQ(drive_.open(up, ref), DosError::path_not_found);
    EXPECT_EQ(drive_.check_dir(std::vector<Name83>{dotdot_name()}), DosError::path_not_found);

    // Three ways for a FileRef to point at the same outside file: climbing with ".." to a
    // neighbouring temporary directory, an absolute path, and a link in the root whose own name
    // looks harmless.
    for (const std::string& bad :
         {std::string("../") + fs::path(outside.path()).filename().string() + "/SECRET.TXT",
          outside.file("SECRET.TXT"), std::string("OUTF.TXT")}) {
        std::memset(&ref, 0, sizeof ref);
        ref.backend = static_cast<uint8_t>(FileBackend::host);
        ref.size = 20;
        // Copies at most one byte less than the field holds; after the memset above, the last byte
        // stays zero and ends the string.
        std::memcpy(ref.host_path, bad.data(), std::min(bad.size(), sizeof ref.host_path - 1));
        std::vector<uint8_t> buf(20);
        uint32_t done = 0;
        EXPECT_EQ(drive_.read(ref, 0, buf, done), DosError::path_not_found) << bad;
        EXPECT_EQ(drive_.write(ref, 0, buf, done), DosError::path_not_found) << bad;
        EXPECT_EQ(drive_.set_size(ref, 0), DosError::path_not_found) << bad;
    }
    // The buffer written above is all zeros, so a write or a cut to size 0 that got through would
    // show up here.
    EXPECT_EQ(read_file(outside.file("SECRET.TXT")), pattern_bytes(20, 9));
}

TEST_F(HostDir, AnOpenFileFollowsWhatTheHostPutsInItsPlace) {
    TempDir outside;
    write_file(outside.file("SECRET.TXT"), pattern_bytes(8, 9));
    host_file("A.TXT", pattern_bytes(8, 1));
    FileRef ref{};
    ASSERT_EQ(drive_.open(path_of("A.TXT"), ref), DosError::none);
    std::vector<uint8_t> buf(8);
    uint32_t done = 0;
    // This read leaves the drive holding a descriptor for the present A.TXT, which the replacement
    // below makes out of date.
    ASSERT_EQ(drive_.read(ref, 0, buf, done), DosError::none);
    EXPECT_EQ(buf, pattern_bytes(8, 1));

    host_file("A.NEW", pattern_bytes(8, 2));
    // rename() puts a different inode under the same name. The old file lives on behind the kept
    // descriptor, so reusing that without comparing device and inode would still return pattern 1.
    ASSERT_EQ(::rename(host("A.NEW").c_str(), host("A.TXT").c_str()), 0);
    ASSERT_EQ(drive_.read(ref, 0, buf, done), DosError::none);
    EXPECT_EQ(buf, pattern_bytes(8, 2));
    // Writing needs a descriptor opened with other flags than the read, so it has to find the new
    // file in its own right.
    ASSERT_EQ(drive_.write(ref, 0, pattern_bytes(4, 3), done), DosError::none);
    EXPECT_EQ(read_file(host("A.TXT")).front(), pattern_bytes(4, 3).front());

    ASSERT_EQ(::unlink(host("A.TXT").c_str()), 0);
    // The kept descriptors would still work after the unlink. The path now leads out of the root,
    // though, and that decides the answer for both calls.
    ASSERT_EQ(::symlink(outside.file("SECRET.TXT").c_str(), host("A.TXT").c_str()), 0);
    EXPECT_EQ(drive_.read(ref, 0, buf, done), DosError::path_not_found);
    EXPECT_EQ(drive_.write(ref, 0, buf, done), DosError::path_not_found);
    EXPECT_EQ(read_file(outside.file("SECRET.TXT")), pattern_bytes(8, 9));
}

TEST_F(HostDir, DosOnlyAttributesLiveInTheSidecarAndReadOnlyIsTheWriteBit) {
    host_file("A.TXT", {1});
    host_file("B.TXT", {2});
    EXPECT_EQ(attributes("A.TXT"), 0);  // a host file has no archive bit of its own
    // One call, two places: read_only becomes the file mode, while hidden and archive go to
    // ".dosattr".
    ASSERT_EQ(drive_.set_attributes(path_of("A.TXT"), attr::hidden | attr::archive | attr::read_only),
              DosError::none);
    struct stat st {};
    ASSERT_EQ(::stat(host("A.TXT").c_str(), &st), 0);
    // All three write bits are gone, not just the owner's, although the owner's bit alone decides
    // what is reported as read-only.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // A second drive object has none of the first one's state, so whatever it reports must come
    // from the host directory.
    HostDirFs again(dir_.path());  // another process
    uint8_t a = 0;
    ASSERT_EQ(again.get_attributes(path_of("A.TXT"), a), DosError::none);
    EXPECT_EQ(a, attr::hidden | attr::archive | attr::read_only);
    // The read-only bit is absent from the sidecar, so a chmod by the host, as done next for
    // B.TXT, cannot contradict a stored copy.
    EXPECT_EQ(host_attr_bits(dir_.path(), *parse_name83("A.TXT")), attr::hidden | attr::archive);

    ASSERT_EQ(::chmod(host("B.TXT").c_str(), 0444), 0);
    EXPECT_EQ(attributes("B.TXT"), attr::read_only);
    // Search attribute 0x16 takes in hidden, system and directory entries, which is why the hidden
    // A.TXT is listed.
    EXPECT_EQ(list_names(drive_, "*.*", 0x16), (std::vector<std::string>{"A.TXT", "B.TXT"}));

    // Setting attributes replaces the whole set: hidden, archive and read-only must all be gone
    // when C.TXT is checked for exactly system.
    ASSERT_EQ(drive_.set_attributes(path_of("A.TXT"), attr::system), DosError::none);
    ASSERT_EQ(drive_.rename(path_of("A.TXT"), path_of("C.TXT")), DosError::none);
    EXPECT_EQ(attributes("C.TXT"), attr::system);
    ASSERT_EQ(drive_.remove(path_of("C.TXT")), DosError::none);
    EXPECT_FALSE(fs::exists(host(kHostAttrFileName)));  // no bits left to keep
}

TEST_F(HostDir, ASearchWalksWhatFindFirstReadAndTheNextSearchSeesChanges) {
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) host_file(n, {1});
    const SearchSpec s = search_of("*.TXT");
    FindState state{};
    FindEntry e;
    ASSERT_EQ(drive_.find_first(s.directory, s.pattern, 0, state, e), DosError::none);
    EXPECT_EQ(e.name, "A.TXT");
    fs::remove(host("B.TXT"));
    host_file("D.TXT", {2});
    host_file("C.TXT", {3, 3, 3});
    std::vector<std::string> rest;
    std::vector<uint32_t> sizes;
    // Find-next walks the A, B, C listing kept by find-first. B is passed over because it is gone
    // from the host, and D is not in the listing.
    while (drive_.find_next(state, e) == DosError::none) {
        rest.push_back(e.name);
        sizes.push_back(e.size);
    }
    EXPECT_EQ(rest, std::vector<std::string>{"C.TXT"});  // B went away; D came after find-first
    // C had one byte at find-first and three now, so the size is looked up when the entry is
    // returned, not taken from the kept listing.
    EXPECT_EQ(sizes, std::vector<uint32_t>{3});
    EXPECT_EQ(list_names(drive_, "*.TXT"), (std::vector<std::string>{"A.TXT", "C.TXT", "D.TXT"}));
}

TEST_F(HostDir, LabelIsTheTextOfTheLabelFile) {
    // Lower case with a line end, as a text editor would leave it; get_label drops the newline and
    // returns upper case.
    std::ofstream(host(kHostLabelFileName)) << "exam\n";
    std::string label;
    ASSERT_EQ(drive_.get_label(label), DosError::none);
    EXPECT_EQ(label, "EXAM");
    host_file("A.TXT", {});
    // 0x3F includes the volume bit 0x08, so the label is returned as well, ahead of A.TXT although
    // it sorts after it.
    EXPECT_EQ(list_names(drive_, "*.*", 0x3F), (std::vector<std::string>{"EXAM", "A.TXT"}));
    ASSERT_EQ(drive_.set_label("SETUPDISK", kStamp), DosError::none);
    std::ifstream in(host(kHostLabelFileName));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "SETUPDISK");
    // In a directory entry a label fills the 8+3 name field: the nine letters of SETUPDISK split
    // into SETUPDIS and K, which this pattern matches.
    const std::vector<FindEntry> found = list_entries(drive_, "SETUPDIS.K", attr::volume);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ((DosStamp{found[0].time, found[0].date}), kStamp);
}

// Leaves the enclosing function, here a lambda, with the first error. It stands in for ASSERT,
// which cannot return a DosError. The do/while makes it a single statement, and `expr` is
// evaluated once.
#define RETURN_ON_ERROR(expr)                                      \
    do {                                                           \
        if (DosError e_ = (expr); e_ != DosError::none) return e_; \
    } while (0)

// A file with another name elsewhere (the build's file that a machine's diskette file links to).
class LinkedFile : public HostDir {
  protected:
    void SetUp() override {
        write_file(outside_.file("X.BIN"), pattern_bytes(100000, 7));
        ASSERT_EQ(::chmod(outside_.file("X.BIN").c_str(), 0755), 0);
        // UTIME_OMIT leaves the access time alone. The modification time is set far in the past,
        // so any touch of the file stands out.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {699685568, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, outside_.file("X.BIN").c_str(), times, 0), 0);
        // A hard link, so both names share one inode: bytes, mode and times changed through one
        // name change under the other. Both temporary directories must be on the same file system,
        // or link() fails.
        ASSERT_EQ(::link(outside_.file("X.BIN").c_str(), host("X.BIN").c_str()), 0);
        ASSERT_EQ(::stat(outside_.file("X.BIN").c_str(), &before_), 0);
    }
    void expect_outside_unchanged() {
        EXPECT_EQ(read_file(outside_.file("X.BIN")), pattern_bytes(100000, 7));
        struct stat st {};
        ASSERT_EQ(::stat(outside_.file("X.BIN").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode, before_.st_mode);
        EXPECT_EQ(st.st_mtime, before_.st_mtime);
        // A count of one means the drive's X.BIN no longer shares this inode: the drive put a
        // separate file under its name.
        EXPECT_EQ(st.st_nlink, 1u);
    }
    // rfind with position 0 tests for a prefix. A file in the drive's root starting with ".pcsim"
    // counts as a working copy that was not cleared away.
    bool copy_left_over() const {
        std::vector<std::string> names = host_names();
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& n) { return n.rfind(".pcsim", 0) == 0; });
    }
    TempDir outside_;
    struct stat before_ {};
};

TEST_F(LinkedFile, EveryWriteGoesToACopyOfItsOwnAndTheOtherNameKeepsItsBytes) {
    struct Case {
        const char* what;
        std::function<DosError(HostDirFs&)> write;
        size_t size_after;
    };
    const std::vector<Case> cases = {
        {"write",
         [](HostDirFs& d) {
             FileRef ref{};
             RETURN_ON_ERROR(d.open(path_of("X.BIN"), ref));
             uint32_t done = 0;
             // An array instead of a string literal, which would add a fourth, zero byte to the
             // write.
             const uint8_t abc[] = {'a', 'b', 'c'};
             RETURN_ON_ERROR(d.write(ref, 10, abc, done));
             return d.close(ref, kStamp);
         },
         100000},
        {"create over it",
         [](HostDirFs& d) {
             return write_whole(d, "X.BIN", {1, 2});
         },
         2},
        {"set its size",
         [](HostDirFs& d) {
             FileRef ref{};
             RETURN_ON_ERROR(d.open(path_of("X.BIN"), ref));
             RETURN_ON_ERROR(d.set_size(ref, 5));
             return d.close(ref, kStamp);
         },
         5},
        {"make it read-only",
         [](HostDirFs& d) { return d.set_attributes(path_of("X.BIN"), attr::read_only); }, 100000},
        {"set its stamp",
         [](HostDirFs& d) {
             FileRef ref{};
             RETURN_ON_ERROR(d.open(path_of("X.BIN"), ref));
             // This call gets the FileRef and no drive, so the host time can change no earlier
             // than the close below. Times belong to the inode, so even this needs a copy first.
             set_file_stamp(ref, kStamp.time, kStamp.date);
             return d.close(ref, kStamp);
         },
         100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left a separate file under this name. Linking anew restores the shared
        // inode, along with its mode 0755, so the cases do not depend on each other.
        fs::remove(host("X.BIN"));
        ASSERT_EQ(::link(outside_.file("X.BIN").c_str(), host("X.BIN").c_str()), 0);
        ASSERT_EQ(c.write(drive_), DosError::none);
        expect_outside_unchanged();
        EXPECT_EQ(fs::file_size(host("X.BIN")), c.size_after);
        EXPECT_FALSE(copy_left_over());
    }
    // What the copy keeps: the bytes not written, the mode, and the time while nothing is written.
    fs::remove(host("X.BIN"));
    ASSERT_EQ(::link(outside_.file("X.BIN").c_str(), host("X.BIN").c_str()), 0);
    ASSERT_EQ(drive_.set_attributes(path_of("X.BIN"), attr::read_only), DosError::none);
    struct stat st {};
    ASSERT_EQ(::stat(host("X.BIN").c_str(), &st), 0);
    // 0755 without its three write bits is 0555: the copy took over the execute bits of the linked
    // file.
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_EQ(st.st_mtime, 699685568);
    EXPECT_EQ(read_file(host("X.BIN")), pattern_bytes(100000, 7));
    ASSERT_EQ(drive_.set_attributes(path_of("X.BIN"), 0), DosError::none);
    fs::remove(host("X.BIN"));
    ASSERT_EQ(::link(outside_.file("X.BIN").c_str(), host("X.BIN").c_str()), 0);
    ASSERT_EQ(cases[0].write(drive_), DosError::none);
    std::vector<uint8_t> want = pattern_bytes(100000, 7);
    // The write went to offset 10, so bytes 10 to 12 differ and the other 99997 must have been
    // copied from the linked file.
    std::copy_n("abc", 3, want.begin() + 10);
    EXPECT_EQ(read_file(host("X.BIN")), want);
}

TEST_F(LinkedFile, ALabelFileLinkedElsewhereIsReplacedNotWrittenThrough) {
    std::ofstream(outside_.file("label")) << "EXAM\n";
    ASSERT_EQ(::link(outside_.file("label").c_str(), host(kHostLabelFileName).c_str()), 0);
    // Writing into the existing label file would change the outside name too, so the drive has to
    // put a new file in its place.
    ASSERT_EQ(drive_.set_label("OTHER", kStamp), DosError::none);
    std::string label;
    ASSERT_EQ(drive_.get_label(label), DosError::none);
    EXPECT_EQ(label, "OTHER");
    std::ifstream in(outside_.file("label"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "EXAM");
}

TEST_F(LinkedFile, ACopyThatCannotBeMadeRefusesTheWriteAndChangesNothing) {
    // The host's disk "full" for this process: no file may grow past 4 KB.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error the drive can report.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Starts from the old limits so that just the soft one drops; with the hard limit untouched,
    // the process may raise it again without privileges.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FileRef ref{};
    // Results are gathered here and checked after the limit is lifted. A failing ASSERT in between
    // would return with the limit still in force for later tests.
    DosError opened = drive_.open(path_of("X.BIN"), ref);
    uint32_t done = 0;
    const uint8_t abc[] = {'a', 'b', 'c'};
    // Three bytes at offset 0 fit within 4096, so what fails is the copy of the 100000 bytes that
    // has to come first.
    DosError written = drive_.write(ref, 0, abc, done);
    DosError created = drive_.create(path_of("X.BIN"), 0, kStamp, ref);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(opened, DosError::none);
    EXPECT_EQ(written, DosError::access_denied);
    EXPECT_EQ(done, 0u);
    // Creating over it needs no bytes copied: that one goes through.
    EXPECT_EQ(created, DosError::none);
    expect_outside_unchanged();
    // The half-made copy from the refused write has to be removed as well.
    EXPECT_FALSE(copy_left_over());
}

TEST_F(HostDir, HostTimesAreDosStampsReadAsUtc) {
    host_file("A.TXT", {});
    // The seconds are even because a DOS stamp counts them in steps of two; an odd value would not
    // survive the round trip.
    const DosStamp s = make_dos_stamp(1992, 3, 4, 5, 6, 8);
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unix_time_from_stamp(s)), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host("A.TXT").c_str(), times, 0), 0);
    const std::vector<FindEntry> found = list_entries(drive_, "A.TXT");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ((DosStamp{found[0].time, found[0].date}), s);
    EXPECT_EQ(unix_time_from_stamp(s), 699685568);  // 1992-03-04 05:06:08 UTC
}

TEST_F(HostDir, MissingRootIsNotReadyAndSpaceFitsDosCounts) {
    // Constructing a drive on a missing directory does not fail; the error comes from the calls,
    // as with an empty disk drive.
    HostDirFs missing(dir_.file("no-such-dir"));
    FileRef ref{};
    FreeSpace space;
    EXPECT_EQ(missing.open(path_of("A"), ref), DosError::not_ready);
    EXPECT_EQ(missing.free_space(space), DosError::not_ready);
    ASSERT_EQ(::mkdir(dir_.file("no-such-dir").c_str(), 0755), 0);
    // The same object works once the directory exists, so the failed calls above must not be
    // remembered. The empty path means the root.
    EXPECT_EQ(missing.check_dir({}), DosError::none);  // the drive became ready

    ASSERT_EQ(drive_.free_space(space), DosError::none);
    EXPECT_EQ(space.sectors_per_cluster, 64);
    EXPECT_EQ(space.bytes_per_sector, 512);
    // 65535 clusters of 32 KiB come to just under 2 GiB, so a larger host disk is reported at the
    // cap.
    EXPECT_LE(space.total_clusters, 0xFFFFu);
    EXPECT_LE(space.free_clusters, space.total_clusters);
}

TEST(DosStampTable, PacksAndClamps) {
    // Date is (year-1980)<<9 | month<<5 | day, time is hour<<11 | minute<<5 | seconds/2. For
    // 1993-06-15 10:30:08 that is 13<<9 | 6<<5 | 15 = 0x1ACF and 10<<11 | 30<<5 | 4 = 0x53C4.
    // Second 9 gives the same time, as the odd second is dropped. Dates before 1980 or after 2107
    // become the first or last stamp.
    const struct {
        int y, mo, d, h, mi, s;
        uint16_t time, date;
    } cases[] = {
        {1980, 1, 1, 0, 0, 0, 0x0000, 0x0021},      {1993, 6, 15, 10, 30, 8, 0x53C4, 0x1ACF},
        {1993, 6, 15, 10, 30, 9, 0x53C4, 0x1ACF},   {2107, 12, 31, 23, 59, 58, 0xBF7D, 0xFF9F},
        {1979, 12, 31, 23, 59, 59, 0x0000, 0x0021}, {2200, 1, 1, 0, 0, 0, 0xBF7D, 0xFF9F},
    };
    for (const auto& c : cases) {
        const DosStamp s = make_dos_stamp(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(s.time, c.time) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(s.date, c.date) << c.y << "-" << c.mo << "-" << c.d;
        // The round trip starts from the packed stamp, so rounding and clamping have already
        // happened and the result must match exactly.
        EXPECT_EQ(stamp_from_unix_time(unix_time_from_stamp(s)), s);
    }
    // A time before 1970 is negative and lies below the DOS range, so it too becomes the first
    // stamp.
    EXPECT_EQ(stamp_from_unix_time(-1000), make_dos_stamp(1980, 1, 1, 0, 0, 0));
}

}  // namespace
}  // namespace pcsim::storage
