/*
 * Opens the machine a verb works on, by two routes. One may create the default machine; the other
 * checks for the profile file first, throws when it is absent and otherwise opens a read-only
 * session. Both treat an empty option or environment value as no name given.
 */
#include "tools/pcsim/machine_access.hpp"

#include <cstdlib>
#include <filesystem>

#include "platform/machine/error.hpp"
#include "platform/machine/machine_dir.hpp"

namespace pcsim::tool {

std::unique_ptr<Session> open_named_machine(const std::optional<std::string>& dir,
                                            std::optional<ClockMode> clock) {
    SessionOptions o;
    o.machine_dir = dir;
    o.clock = clock;
    const char* env = std::getenv(kMachineEnv);
    // Creation is allowed only when neither the option nor the environment names a machine, so a
    // mistyped name cannot turn into a new directory.
    o.create_if_missing = !(dir && !dir->empty()) && !(env && *env);
    return Session::open(o);
}

std::unique_ptr<Session> look_at_machine(const std::optional<std::string>& dir) {
    const MachinePaths paths = resolve_machine(dir);
    std::error_code ec;
    // With the error code overload a failed lookup counts as absent and ends in the MachineError
    // below, not in a filesystem exception.
    if (!std::filesystem::exists(paths.profile(), ec)) {
        const char* env = std::getenv(kMachineEnv);
        const bool named = (dir && !dir->empty()) || (env && *env);
        throw MachineError(
            "no machine in " + paths.dir + ": make one with 'pcsim new " + paths.dir + "'" +
            (named ? "" : " (or with 'pcsim run' or 'pcsim boot', which make the default machine)"));
    }
    SessionOptions o;
    o.machine_dir = paths.dir;
    o.create_if_missing = false;
    o.read_only = true;
    return Session::open(o);
}

}  // namespace pcsim::tool
