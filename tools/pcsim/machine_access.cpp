#include "tools/pcsim/machine_access.hpp"

#include <cstdlib>

#include "platform/machine/machine_dir.hpp"

namespace pcsim::tool {

std::unique_ptr<Session> open_named_machine(const std::optional<std::string>& dir,
                                            std::optional<ClockMode> clock, bool read_only) {
    SessionOptions o;
    o.read_only = read_only;
    o.machine_dir = dir;
    o.clock = clock;
    const char* env = std::getenv(kMachineEnv);
    o.create_if_missing = !(dir && !dir->empty()) && !(env && *env);
    return Session::open(o);
}

}  // namespace pcsim::tool
