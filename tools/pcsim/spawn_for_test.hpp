#pragma once
// Runs a built program from a test: an argv vector, no shell, stdin from /dev/null, stdout and
// stderr captured.

#include <string>
#include <utility>
#include <vector>

namespace pcsim::tool::testing {

struct SpawnResult {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// `env` entries ("NAME=value") are set on top of the test's own environment; an entry "NAME="
// with an empty value removes NAME.
SpawnResult spawn_and_wait(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// A directory made with mkdtemp, removed with everything in it at the end of the scope.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string read_host_file(const std::string& path);
void write_host_file(const std::string& path, const std::string& text);

}  // namespace pcsim::tool::testing
