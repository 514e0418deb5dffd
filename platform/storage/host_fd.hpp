#pragma once
// A host file descriptor that closes itself (-1 when the open failed).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace pcsim::storage {

class HostFd {
  public:
    HostFd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
    ~HostFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads `out` from `offset` of a sparse image file; what lies past its end reads as zeros.
inline bool read_sparse_at(const std::string& path, uint64_t offset, std::span<uint8_t> out) {
    HostFd f(path, O_RDONLY);
    if (f.get() < 0) return false;
    ssize_t n = ::pread(f.get(), out.data(), out.size(), off_t(offset));
    if (n < 0) return false;
    std::fill(out.begin() + n, out.end(), uint8_t(0));
    return true;
}

// Writes `in` whole at `offset` of an image file.
inline bool write_at(const std::string& path, uint64_t offset, std::span<const uint8_t> in) {
    HostFd f(path, O_WRONLY);
    if (f.get() < 0) return false;
    return ::pwrite(f.get(), in.data(), in.size(), off_t(offset)) == ssize_t(in.size());
}

}  // namespace pcsim::storage
