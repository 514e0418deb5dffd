// The error that font loading reports.
#pragma once

#include <stdexcept>

namespace pcsim::screen {

class FontError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace pcsim::screen
