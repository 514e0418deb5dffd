#pragma once
#include <cstdint>

namespace pcsim {

// What the processor sees of the interrupt controllers: the INTR line and the acknowledge cycle.
class InterruptController {
  public:
    virtual ~InterruptController() = default;
    // Cheap test that some unmasked request is latched (may be true while priority blocks it).
    virtual bool any_request() const = 0;
    virtual bool interrupt_pending() const = 0;
    virtual uint8_t acknowledge() = 0;
    virtual void set_line(int irq, bool high) = 0;
    virtual uint8_t mask(int chip) const = 0;
};

}  // namespace pcsim
