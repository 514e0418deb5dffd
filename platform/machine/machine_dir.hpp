#pragma once
// A machine is a directory: machine.toml (the profile), state (the shared state file), disk images,
// and a lock that keeps unrelated runs off it while the programs of one run share it.

#include <optional>
#include <string>

namespace pcsim {

inline constexpr const char* kMachineEnv = "PCSIM_MACHINE";
inline constexpr const char* kLockFdEnv = "PCSIM_LOCK_FD";

struct MachinePaths {
    std::string dir;
    std::string profile() const { return dir + "/machine.toml"; }
    std::string state() const { return dir + "/state"; }
    std::string lock() const { return dir + "/lock"; }
};

// The default machine: `machines/default` in the checkout when this program is the build of a
// checkout (its executable lies inside it), else the user's own, $XDG_DATA_HOME/pcsim/default
// (~/.local/share/pcsim/default without XDG_DATA_HOME).
std::string default_machine_dir();
// The machine named by `explicit_dir`, else by PCSIM_MACHINE, else the default machine.
MachinePaths resolve_machine(const std::optional<std::string>& explicit_dir);

// Makes the directory with the given profile text (the default profile when empty). Refuses a
// directory that already holds a machine.
void create_machine_dir(const MachinePaths& paths, const std::string& profile_text);

// Holds the machine's lock for this process and the programs it starts. A child of a run that holds
// it inherits the lock's descriptor (named by PCSIM_LOCK_FD) and shares it.
class MachineLock {
  public:
    explicit MachineLock(const MachinePaths& paths);
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;
    ~MachineLock();
    bool inherited() const { return inherited_; }

  private:
    int fd_ = -1;
    bool inherited_ = false;
};

}  // namespace pcsim
