#pragma once
#include <stdexcept>
#include <string>

namespace pcsim {

// A machine that cannot be made, opened or started: the message is for the user as it stands.
class MachineError : public std::runtime_error {
  public:
    explicit MachineError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace pcsim
