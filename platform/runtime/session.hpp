#pragma once
// Opening the machine for one process: find the directory (making the default machine on first use),
// take or share the lock, map the state, install the device models, BIOS and DOS, and power the
// machine on when its state is new.

#include <memory>
#include <optional>
#include <string>

#include "platform/machine/machine.hpp"
#include "platform/machine/machine_dir.hpp"
#include "platform/machine/program_io.hpp"

namespace pcsim {

struct SessionOptions {
    std::optional<std::string> machine_dir;  // else PCSIM_MACHINE, else the default machine
    std::optional<ClockMode> clock;          // the run's clock mode (first program of a run only)
    bool create_if_missing = true;
    // A look that changes nothing: a state last used in another directory is left unbound.
    bool read_only = false;
};

class Session {
  public:
    static std::unique_ptr<Session> open(const SessionOptions& options);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    Machine& machine() { return *machine_; }
    const MachinePaths& paths() const { return paths_; }
    // The first program of a run (it took the lock itself rather than sharing its parent's).
    bool is_root() const { return !lock_->inherited(); }
    // Power-on of the devices, BIOS and DOS.
    void power_on();
    // A reset a program requested: as power_on, but a device may keep what it holds (Device::reset).
    void reset();
    // A new run: no program of an earlier run is left on the machine.
    void begin_run();

  private:
    Session() = default;
    void start_again(bool reset);
    MachinePaths paths_;
    std::unique_ptr<MachineLock> lock_;
    std::unique_ptr<Machine> machine_;
    std::unique_ptr<MachineBinding> binding_;
    bool opened_ = false;  // the state was found sound and set up; only then is the clock saved
};

}  // namespace pcsim
