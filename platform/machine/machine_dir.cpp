/*
 * Finds a machine's directory, writes the profile that makes a directory a machine, and takes the
 * flock that keeps other runs out. The first process of a run opens and locks the file, then
 * publishes the descriptor's number in its environment; a child finds the number there and adopts
 * the descriptor. The directory has to exist before the lock is taken, as opening the lock file
 * creates only the file.
 */
#include "platform/machine/machine_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/machine/error.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace fs = std::filesystem;

namespace {

// The checkout this program was built in, when its executable lies inside it.
std::optional<fs::path> checkout_of_executable() {
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const fs::path checkout = fs::canonical(PCSIM_CHECKOUT_DIR, ec);
    if (ec) return std::nullopt;
    // Compares whole path components, so /src/pc is not taken for a parent of /src/pcsim. Both
    // paths are canonical, so symbolic links cannot hide a match.
    auto mismatch = std::mismatch(checkout.begin(), checkout.end(), exe.begin(), exe.end());
    if (mismatch.first != checkout.end()) return std::nullopt;
    return checkout;
}

}  // namespace

std::string default_machine_dir() {
    if (std::optional<fs::path> checkout = checkout_of_executable())
        return (*checkout / "machines" / "default").string();
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        throw MachineError("no machine: set PCSIM_MACHINE to a machine directory");
    }
    return base + "/pcsim/default";
}

MachinePaths resolve_machine(const std::optional<std::string>& explicit_dir) {
    if (explicit_dir && !explicit_dir->empty()) return {*explicit_dir};
    if (const char* env = std::getenv(kMachineEnv); env && *env) return {env};
    return {default_machine_dir()};
}

void create_machine_dir(const MachinePaths& paths, const std::string& profile_text) {
    std::error_code ec;
    // Only the profile counts: an existing directory without machine.toml is accepted.
    if (fs::exists(paths.profile(), ec)) throw MachineError(paths.dir + ": already holds a machine");
    fs::create_directories(paths.dir, ec);
    if (ec) throw MachineError(paths.dir + ": cannot create the machine directory: " + ec.message());
    std::string text = profile_text.empty() ? std::string(Profile::default_text()) : profile_text;
    Profile::parse(text, paths.profile());  // refuse a bad profile before anything is written
    std::ofstream out(paths.profile(), std::ios::binary);
    out << text;
    if (!out) throw MachineError(paths.profile() + ": cannot write the machine profile");
}

MachineLock::MachineLock(const MachinePaths& paths) {
    if (const char* env = std::getenv(kLockFdEnv); env && *env) {
        int fd = std::atoi(env);
        struct stat a {
        }, b{};
        // Descriptors 0 to 2 are ruled out, and with them the 0 that atoi gives for text. Matching
        // inode and device show that the number still names this lock file and not something
        // opened since.
        if (fd > 2 && fstat(fd, &a) == 0 && stat(paths.lock().c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev) {
            fd_ = fd;
            inherited_ = true;
            return;
        }
    }
    int fd = ::open(paths.lock().c_str(), O_RDWR | O_CREAT, 0644);  // inherited by the run's children
    if (fd < 0) throw MachineError(paths.lock() + ": cannot open the machine lock: " + std::strerror(errno));
    // A flock belongs to the open file description: inherited descriptors share it, a separate
    // open conflicts.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw MachineError(paths.dir + ": the machine is in use by another run");
    }
    fd_ = fd;
    setenv(kLockFdEnv, std::to_string(fd).c_str(), 1);
}

MachineLock::~MachineLock() {
    // An adopted descriptor stays open. The lock itself lasts until the last inherited copy is
    // closed, so a child that outlives this process still holds it.
    if (fd_ >= 0 && !inherited_) {
        unsetenv(kLockFdEnv);
        ::close(fd_);
    }
}

}  // namespace pcsim
