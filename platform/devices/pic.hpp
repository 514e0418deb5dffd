#pragma once
// The 8259 pair: master at 20h/21h (vectors 08h-0Fh), slave at A0h/A1h (70h-77h) cascaded on IRQ 2,
// and the EISA edge/level control registers 4D0h and 4D1h.
//
// Even port: write ICW1 (bit 4), OCW3 (bits 4-3 = 01) or OCW2; read IRR or ISR as OCW3 selects, or the
// poll word. Odd port: write ICW2-ICW4 during initialisation, else OCW1 (the IMR); read the IMR.

#include <cstdint>

#include "platform/devices/pic_state.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/interrupt_controller.hpp"

namespace pcsim {

namespace pic {
inline constexpr uint16_t kMasterCommandPort = 0x20, kMasterDataPort = 0x21;
inline constexpr uint16_t kSlaveCommandPort = 0xA0, kSlaveDataPort = 0xA1;
inline constexpr uint16_t kMasterElcrPort = 0x4D0, kSlaveElcrPort = 0x4D1;
}  // namespace pic

class Pic : public Device, public InterruptController {
  public:
    explicit Pic(PicState* s) : s_(s) {}
    const char* name() const override { return "8259 PIC"; }
    // Its ports, and the processor's interrupt controller.
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    // Input line 0-15. Edge-triggered lines latch a request on a rising edge, level-triggered ones
    // request while high.
    void set_line(int irq, bool high) override;
    void pulse(int irq) {
        set_line(irq, true);
        set_line(irq, false);
    }
    // True when the processor's INTR line is raised.
    bool any_request() const override;
    bool interrupt_pending() const override;
    // Interrupt acknowledge: the vector the processor takes (a spurious IRQ 7 or 15 when none).
    uint8_t acknowledge() override;

    uint8_t mask(int chip) const override { return s_->chip[chip].imr; }
    uint8_t in_service(int chip) const { return s_->chip[chip].isr; }
    uint8_t requests(int chip) const { return s_->chip[chip].irr; }

  private:
    int highest_request(int chip) const;  // level of the request that would be served, or -1
    uint8_t effective_irr(int chip) const;
    void write_command(int chip, uint8_t v);
    void write_data(int chip, uint8_t v);
    void eoi(int chip, int level, bool rotate);
    int highest_in_service(int chip) const;
    uint8_t poll_read(int chip);

    PicState* s_;
};

}  // namespace pcsim
