#pragma once
#include <cstdint>

namespace pcsim {

// What the processor sees of the interrupt controllers: the INTR line and the acknowledge cycle.
class InterruptController {
  public:
    virtual ~InterruptController() = default;
    // Cheap test that some unmasked request is latched (may be true while priority blocks it):
    // asked before every port access and interrupt call, so read straight from the registers.
    bool any_request() const { return (*chip_[0].irr & ~*chip_[0].imr) || (*chip_[1].irr & ~*chip_[1].imr); }
    virtual bool interrupt_pending() const = 0;
    virtual uint8_t acknowledge() = 0;
    virtual void set_line(int irq, bool high) = 0;
    virtual uint8_t mask(int chip) const = 0;

  protected:
    // Where the request and mask registers of the two chips are kept.
    void watch_registers(int chip, const uint8_t* irr, const uint8_t* imr) { chip_[chip] = {irr, imr}; }

  private:
    struct Registers {
        const uint8_t* irr;
        const uint8_t* imr;
    };
    static constexpr uint8_t kNone = 0;
    Registers chip_[2] = {{&kNone, &kNone}, {&kNone, &kNone}};
};

}  // namespace pcsim
