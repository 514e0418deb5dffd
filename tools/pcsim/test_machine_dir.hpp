#pragma once
// A scratch machine made with `pcsim new` in virtual time, for the tests that drive the built
// programs: the pcsim binary, COMMAND.COM and the test program SAYEXIT.EXE.

#include <string>
#include <vector>

#include "tools/pcsim/spawn_for_test.hpp"

namespace pcsim::tool::testing {

class ScratchMachine {
  public:
    ScratchMachine();
    const std::string& dir() const { return dir_; }
    // A host file of a directory drive: "diskettes/test/RUN.BAT".
    std::string file(const std::string& rel) const { return dir_ + "/" + rel; }
    // Puts the test program on the test diskette (B:) under `dos_name`.
    void add_say_exit(const std::string& dos_name) const;
    // pcsim --machine DIR args...
    SpawnResult pcsim(const std::vector<std::string>& args) const;
    // The file `name` with `text` into the root of C: (hd0.img), through a host file of that name.
    SpawnResult copy_to_c(const std::string& name, const std::string& text) const;
    // The profile changed so that the machine boots from C: instead of A:.
    void boot_from_c() const;

  private:
    ScratchDir scratch_;
    std::string dir_;
};

}  // namespace pcsim::tool::testing
