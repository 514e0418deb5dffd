// The media area keeps paths in the machine directory relative to it, and only those.

#include "platform/storage/media_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/storage/test_support.hpp"

namespace pcsim::storage {
namespace {

namespace fs = std::filesystem;

TEST(MediaPath, KeptRelativeInsideTheMachineDirectoryOnly) {
    testing::TempDir tmp;
    const fs::path root = fs::canonical(tmp.path());
    fs::create_directories(root / "m" / "disks");
    fs::create_directories(root / "other");
    fs::create_directory_symlink(root / "m", root / "link");
    const std::string dir = (root / "m").string();
    struct Case {
        std::string given, kept;
    };
    const Case cases[] = {
        {"disks/a.img", "disks/a.img"},                                  // relative: from the machine dir
        {"./disks//a.img", "disks/a.img"},                               //
        {dir + "/disks/a.img", "disks/a.img"},                           // absolute, inside
        {(root / "link" / "disks" / "a.img").string(), "disks/a.img"},   // inside through a link
        {dir + "/../other/b.img", (root / "other" / "b.img").string()},  // outside stays absolute
        {(root / "other" / "b.img").string(), (root / "other" / "b.img").string()},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kept_media_path(dir, c.given), c.kept) << c.given;
        EXPECT_EQ(kept_media_path((root / "link").string(), c.given).empty(), c.kept.empty()) << c.given;
    }
    EXPECT_EQ(media_host_path(dir, "disks/a.img"), dir + "/disks/a.img");
    EXPECT_EQ(media_host_path(dir, "/x/b.img"), "/x/b.img");
    EXPECT_EQ(media_host_path("", "disks/a.img"), "disks/a.img");
}

}  // namespace
}  // namespace pcsim::storage
