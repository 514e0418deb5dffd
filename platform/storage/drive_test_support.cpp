/*
 * Gives file system tests short ways to work on a DriveFs and to compare the result with outside
 * tools. Text paths become name components, which the helpers use to write, read and list files
 * through the DriveFs calls. FatDrive::insert must run first for a drive, as it sets up the
 * medium, the block device and the volume in turn. fsck.fat and mcopy then look at the same image
 * independently of the code under test.
 */
#include "platform/storage/drive_test_support.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/storage/dos_path.hpp"
#include "platform/storage/test_support.hpp"

namespace pcsim::storage::testing {
namespace {

// Answers the resolver's question for a current directory with the root; the paths built below
// start with a backslash anyway.
std::string root_dir(uint8_t) {
    return "";
}

}  // namespace

std::vector<Name83> path_of(std::string_view text) {
    const DosPathResult r = resolve_dos_path(std::string("\\") + std::string(text), 0, root_dir);
    EXPECT_EQ(r.error, DosError::none) << "bad test path " << text;
    return r.path.components;
}

// Splits off the last component as the pattern: "SUB\*.TXT" gives directory SUB and pattern *.TXT.
// An empty text leaves both at their defaults.
SearchSpec search_of(std::string_view text) {
    const DosPathResult r =
        resolve_dos_path(std::string("\\") + std::string(text), 0, root_dir, LastComponent::pattern);
    EXPECT_EQ(r.error, DosError::none) << "bad test pattern " << text;
    SearchSpec s;
    s.directory = r.path.components;
    if (!s.directory.empty()) {
        s.pattern = s.directory.back();
        s.directory.pop_back();
    }
    return s;
}

// File system errors are returned for the caller to judge, while a short write that reports
// success fails the test here.
DosError write_whole(DriveFs& fs, std::string_view path, const std::vector<uint8_t>& bytes, DosStamp now) {
    FileRef ref{};
    const std::vector<Name83> p = path_of(path);
    if (DosError e = fs.create(p, 0, now, ref); e != DosError::none) return e;
    uint32_t done = 0;
    if (DosError e = fs.write(ref, 0, bytes, done); e != DosError::none) return e;
    EXPECT_EQ(done, bytes.size()) << "short write of " << path;
    return fs.close(ref, now);
}

std::vector<uint8_t> read_whole(DriveFs& fs, std::string_view path) {
    FileRef ref{};
    const std::vector<Name83> p = path_of(path);
    const DosError e = fs.open(p, ref);
    EXPECT_EQ(e, DosError::none) << "open " << path;
    // EXPECT_EQ does not leave the function, so a failed open needs its own return.
    if (e != DosError::none) return {};
    std::vector<uint8_t> out(ref.size);
    uint32_t done = 0;
    EXPECT_EQ(fs.read(ref, 0, out, done), DosError::none) << "read " << path;
    // Cut to the bytes really read, so a short read shows as a shorter result, not as trailing
    // zeros.
    out.resize(done);
    return out;
}

std::vector<FindEntry> list_entries(DriveFs& fs, std::string_view pattern, uint8_t search_attr) {
    const SearchSpec s = search_of(pattern);
    std::vector<FindEntry> out;
    FindState state{};
    FindEntry e;
    DosError err = fs.find_first(s.directory, s.pattern, search_attr, state, e);
    // Any error ends the loop; the check after it accepts only no_more_files, so a search broken
    // off midway fails the test.
    while (err == DosError::none) {
        out.push_back(e);
        err = fs.find_next(state, e);
    }
    EXPECT_EQ(err, DosError::no_more_files) << "search " << pattern;
    return out;
}

std::vector<std::string> list_names(DriveFs& fs, std::string_view pattern, uint8_t search_attr) {
    std::vector<std::string> out;
    for (const FindEntry& e : list_entries(fs, pattern, search_attr)) out.push_back(e.name);
    return out;
}

void FatDrive::insert(const std::string& path, uint32_t volume_start) {
    image = path;
    partition_start = volume_start;
    struct stat st {};
    ::stat(path.c_str(), &st);
    DiskGeometry g;
    g.total_sectors = static_cast<uint32_t>(st.st_size / 512);
    g.heads = 2;
    g.sectors_per_track = 18;
    // Two heads of 18 sectors make 36 per cylinder: 1474560 bytes are 2880 sectors and 80
    // cylinders.
    g.cylinders = static_cast<uint16_t>(g.total_sectors / 36);
    // On failure this returns from insert alone, without building the device and volume; the
    // caller goes on.
    ASSERT_TRUE(insert_medium(media, path, g));
    device = std::make_unique<BlockDevice>(media, "");
    volume = std::make_unique<FatVolume>(*device);
}

std::unique_ptr<FatVolume> FatDrive::another_volume(std::unique_ptr<BlockDevice>& device_out) {
    // The device goes to the caller because the returned volume is built on it and a local one
    // would be destroyed on return.
    device_out = std::make_unique<BlockDevice>(media, "");
    return std::make_unique<FatVolume>(*device_out);
}

std::string FatDrive::mtools_image() const {
    // mtools takes the partition's byte offset after "@@": start sector 63 gives 63 * 512 = 32256.
    // The product is 64-bit, as sectors from 8388608 on would overflow 32 bits.
    return partition_start ? image + "@@" + std::to_string(uint64_t{partition_start} * 512) : image;
}

void expect_fsck_clean(const FatDrive& drive, const std::string& scratch_dir) {
    std::string target = drive.image;
    if (drive.partition_start) {
        struct stat st {};
        ::stat(drive.image.c_str(), &st);
        target = scratch_dir + "/partition.img";
        // fsck.fat expects the volume at the start of its file, so all sectors from the
        // partition's start to the image's end are copied out: 20160 in total and a start of 63
        // give 20097.
        extract_sectors(drive.image, drive.partition_start,
                        static_cast<uint32_t>(st.st_size / 512) - drive.partition_start, target);
    }
    // With -n the tool only reports and leaves the image unchanged.
    const ToolRun r = run_tool({"fsck.fat", "-n", target});
    EXPECT_EQ(r.exit_code, 0) << "fsck.fat -n found problems:\n" << r.output;
}

std::vector<uint8_t> mcopy_out(const FatDrive& drive, const std::string& dos_path,
                               const std::string& scratch_dir) {
    // The name is the same for each call, so an old file is removed before the run; otherwise a
    // failed mcopy could hand back earlier bytes.
    const std::string out = scratch_dir + "/mcopy.out";
    ::unlink(out.c_str());
    const ToolRun r = run_tool({"mcopy", "-n", "-i", drive.mtools_image(), "::" + dos_path, out});
    EXPECT_EQ(r.exit_code, 0) << "mcopy ::" << dos_path << ":\n" << r.output;
    return read_file(out);
}

}  // namespace pcsim::storage::testing
