// Helpers for the storage tests: a fresh temporary directory, outside tools run without a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/media_state.hpp"

namespace pcsim::storage::testing {

// A directory made with mkdtemp, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct ToolRun {
    int exit_code = -1;
    std::string output;  // stdout and stderr together
};

// The full path of an outside tool (PATH, then /usr/sbin and /sbin), or "" when it is missing.
std::string find_tool(const std::string& name);

// Runs argv[0] (looked up with find_tool) with MTOOLS_SKIP_CHECK=1 set. A missing tool fails the
// current test with a message that names it, and returns exit code -1.
ToolRun run_tool(const std::vector<std::string>& argv);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// `size` bytes at `offset` of a file; and the reverse, in place.
std::vector<uint8_t> read_file_range(const std::string& path, uint64_t offset, size_t size);
void write_file_range(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);

// Bytes that differ from file to file, so a misplaced sector shows.
std::vector<uint8_t> pattern_bytes(size_t size, uint32_t seed);

// Copies `count` sectors from sector `first` of `image` into a new file (a partition for fsck).
void extract_sectors(const std::string& image, uint32_t first, uint32_t count, const std::string& out);

}  // namespace pcsim::storage::testing
