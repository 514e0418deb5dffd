// Helpers for the DOS tests: a machine in virtual time whose drives are host directories and
// images in a scratch directory, with the test process running as a DOS program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/exec.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim::dos::testing {

struct DriveSpec {
    DriveSpec(char l, std::string k, std::string p, uint32_t kb = 0, bool wp = false, std::string more = "",
              std::string name = "")
        : letter(l),
          kind(std::move(k)),
          path(std::move(p)),
          image_kb(kb),
          protect(wp),
          extra(std::move(more)),
          label(std::move(name)) {}
    char letter;
    std::string kind;   // "dir", "image", or "" for neither
    std::string path;   // below the scratch directory
    uint32_t image_kb;  // an image of this size is made (360, 1440, or more for a hard disk); 0: none
    bool protect;
    std::string extra;  // more TOML keys of the [[drive]] section
    std::string label;  // of a new image
};

// The default profile in virtual time, its drives replaced by `drives`, `extra` appended.
std::string dos_profile(const std::string& scratch, const std::vector<DriveSpec>& drives,
                        const std::string& extra = "");

class DosMachine {
  public:
    // Drives C: (host directory "c", the boot drive) and D: (host directory "d", write-protected)
    // unless others are given.
    explicit DosMachine(std::vector<DriveSpec> drives = {}, const std::string& extra_profile = "");
    ~DosMachine();

    Machine& m() { return tm_->m(); }
    const std::string& scratch() const { return scratch_; }
    std::string host(const std::string& rel) const { return scratch_ + "/" + rel; }
    // Copies the test child program into a host directory as `name` (e.g. "c/CHILD.EXE").
    void install_child(const std::string& rel_path) const;
    // Loads a key script and makes the run headless.
    void keys(std::string_view script);

  private:
    std::string scratch_;
    std::unique_ptr<pcsim::testing::TestMachine> tm_;
};

// Runs a program with its standard output (handle 1) redirected to a file of the C: drive, and
// returns what it wrote.
std::string run_capturing(Machine& m, std::string_view program, std::vector<std::string> args,
                          ExecResult& result, const ExecOptions& options = {});

std::string read_host_file(const std::string& path);
void write_host_file(const std::string& path, std::string_view bytes);

// The text of row `row` of the text screen (80 columns, trailing blanks dropped).
std::string screen_row(Machine& m, int row);

}  // namespace pcsim::dos::testing
