#pragma once
// Secret input: while a SecretInput lives, what the user types (key events, the keyboard
// controller's data) enters the machine's trace redacted. A program wraps a password's entry in it.

#include "platform/machine/program_io.hpp"

namespace pcsim {

class SecretInput {
  public:
    SecretInput() : was_(machine().trace().redacting_keys()) { machine().trace().set_redact_keys(true); }
    SecretInput(const SecretInput&) = delete;
    SecretInput& operator=(const SecretInput&) = delete;
    ~SecretInput() { machine().trace().set_redact_keys(was_); }

  private:
    bool was_;
};

}  // namespace pcsim
