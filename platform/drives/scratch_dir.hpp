#pragma once
// Throw-away directories for tests and benchmarks that make machines. They sit in the build tree,
// on the file system of the program diskettes, so a new machine's diskettes are hard links there
// rather than copies.

#include <string>
#include <string_view>

namespace pcsim::drives {

// Makes <build>/scratch/<prefix>-XXXXXX and returns its path; throws MachineError when it cannot.
std::string make_scratch_dir(std::string_view prefix);

// A scratch directory removed with everything in it at the end of the scope.
class ScratchDir {
  public:
    explicit ScratchDir(std::string_view prefix) : path_(make_scratch_dir(prefix)) {}
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace pcsim::drives
