#pragma once
// Runs a built program from a test: an argv vector, no shell, stdin from /dev/null, stdout and
// stderr captured.

#include <string>
#include <utility>
#include <vector>

#include "platform/drives/scratch_dir.hpp"

namespace pcsim::tool::testing {

struct SpawnResult {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// `env` entries ("NAME=value") are set on top of the test's own environment; an entry "NAME="
// with an empty value removes NAME. `cwd`, when given, is the child's working directory.
SpawnResult spawn_and_wait(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           const std::string& cwd = {});

// A scratch directory of the build, removed with everything in it at the end of the scope.
class ScratchDir : public drives::ScratchDir {
  public:
    ScratchDir() : drives::ScratchDir("pcsim-tooltest") {}
};

std::string read_host_file(const std::string& path);
void write_host_file(const std::string& path, const std::string& text);

}  // namespace pcsim::tool::testing
