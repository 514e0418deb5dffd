#pragma once
// A host file descriptor that closes itself (-1 when the open failed).

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace pcsim::storage
