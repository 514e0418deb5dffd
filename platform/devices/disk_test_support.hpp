#pragma once
// Test machines with hard disks: images in a scratch directory of their own (made before the
// machine, so the disk models find them), the default profile's disks replaced by the test's.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/drives/scratch_dir.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim::testing {

// The default profile (virtual time) with `disks` in place of its [[disk]] sections; drive C:
// becomes a plain image drive unless `keep_drive_c`.
inline std::string disk_profile(const std::string& disks, const std::string& extra = "",
                                bool keep_drive_c = false) {
    std::string p = virtual_profile();
    size_t from = p.find("[[disk]]");
    size_t to = p.find("# Drives:");
    p.replace(from, to - from, disks + "\n");
    if (!keep_drive_c) {
        size_t c = p.find("disk = \"hd0\"\nboot");
        if (c != std::string::npos) p.replace(c, 12, "image = \"c.img\"");
    }
    return p + extra;
}

// The profile without the SCSI adapter of slot 1.
inline std::string without_adapter(std::string p) {
    size_t from = p.find("[[slot]]\nnumber = 1\n");
    size_t to = p.find("[[slot]]", from + 1);
    p.erase(from, to - from);
    return p;
}

// A task-file disk section.
inline std::string tf_disk(const std::string& name, const std::string& image, int unit, int cylinders,
                           int heads, int sectors, const std::string& more = "") {
    return "[[disk]]\nname = \"" + name + "\"\nimage = \"" + image +
           "\"\nkind = \"tf\"\nunit = " + std::to_string(unit) +
           "\ncylinders = " + std::to_string(cylinders) + "\nheads = " + std::to_string(heads) +
           "\nsectors = " + std::to_string(sectors) + "\n" + more + "\n";
}

class DiskMachine {
  public:
    // A sparse image of `blocks` blocks; returns its absolute path.
    std::string image(const std::string& name, uint64_t blocks) {
        std::string path = images_ / name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            if (::ftruncate(fileno(f), off_t(blocks * 512)) != 0) std::perror(path.c_str());
            std::fclose(f);
        }
        return path;
    }
    void start(const std::string& profile) { tm_ = std::make_unique<TestMachine>(profile); }
    Machine& m() { return tm_->m(); }
    TestMachine& tm() { return *tm_; }
    const std::string& image_dir() const { return images_.path(); }

  private:
    drives::ScratchDir images_{"pcsim-disks"};
    std::unique_ptr<TestMachine> tm_;
};

// A SCSI disk section on the slot-1 adapter.
inline std::string scsi_disk(const std::string& name, const std::string& image, int target,
                             const std::string& more = "") {
    return "[[disk]]\nname = \"" + name + "\"\nimage = \"" + image +
           "\"\nkind = \"scsi\"\nslot = 1\ntarget = " + std::to_string(target) + "\n" + more + "\n";
}

}  // namespace pcsim::testing
