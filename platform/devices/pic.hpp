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

inline constexpr int kCascadeIrq = 2;                                  // the slave's line at the master
inline constexpr uint8_t kMasterVectors = 0x08, kSlaveVectors = 0x70;  // as the BIOS sets them

// Even port: ICW1 (bit 4 set).
inline constexpr uint8_t kIcw1 = 0x10, kIcw1NeedsIcw4 = 0x01, kIcw1Single = 0x02, kIcw1Level = 0x08;
// ICW4.
inline constexpr uint8_t kIcw4Mode8086 = 0x01, kIcw4AutoEoi = 0x02, kIcw4SpecialFullyNested = 0x10;
// Even port: OCW3 (bits 4-3 = 01).
inline constexpr uint8_t kOcw3 = 0x08, kOcw3Mask = 0x18;
inline constexpr uint8_t kOcw3ReadIsr = 0x01, kOcw3ReadRegister = 0x02, kOcw3Poll = 0x04;
inline constexpr uint8_t kOcw3SpecialMask = 0x20, kOcw3SetSpecialMask = 0x40;
inline constexpr uint8_t kReadIrr = kOcw3 | kOcw3ReadRegister, kReadIsr = kReadIrr | kOcw3ReadIsr;
inline constexpr uint8_t kPollCommand = kOcw3 | kOcw3Poll;
inline constexpr uint8_t kPollRequest = 0x80;  // in the poll word, with the level in bits 2-0
// Even port: OCW2, the command in bits 7-5 and a level in bits 2-0.
inline constexpr uint8_t kEoi = 0x20, kSpecificEoi = 0x60, kRotateOnEoi = 0xA0;
inline constexpr uint8_t kSetPriority = 0xC0, kRotateOnSpecificEoi = 0xE0, kOcw2CommandMask = 0xE0;
// The ELCR bits that can be set: IRQ 0, 1, 2, 8 and 13 are always edge-triggered.
inline constexpr uint8_t kMasterElcrWritable = 0xF8, kSlaveElcrWritable = 0xDE;
}  // namespace pic

class Pic : public Device, public InterruptController {
  public:
    explicit Pic(PicState* s) : s_(s) {
        for (int chip = 0; chip < 2; ++chip) watch_registers(chip, &s->chip[chip].irr, &s->chip[chip].imr);
    }
    // Fault: bit `bit` of the mask register at `data_port` (21h or A1h) always holds `value`.
    void plant_mask_fault(uint16_t data_port, uint8_t bit, bool value) {
        mask_fault_chip_ = data_port == 0xA1 ? 1 : 0;
        mask_fault_bit_ = uint8_t(1 << bit);
        mask_fault_value_ = value;
    }
    const char* name() const override { return "8259 PIC"; }
    bool shows_progress(uint16_t /*port*/, bool /*write*/) const override {
        return false;
    }  // polled while programs wait
    // Its ports, and the processor's interrupt controller.
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;
    // No handler of an earlier run is still running: an interrupt it left in service (a run killed
    // inside one) is over.
    void begin_run() override;

    // Input line 0-15. Edge-triggered lines latch a request on a rising edge, level-triggered ones
    // request while high.
    void set_line(int irq, bool high) override;
    void pulse(int irq) {
        set_line(irq, true);
        set_line(irq, false);
    }
    bool interrupt_pending() const override;
    // Interrupt acknowledge: the vector the processor takes (a spurious IRQ 7 or 15 when none).
    uint8_t acknowledge() override;

    uint8_t mask(int chip) const override { return s_->chip[chip].imr; }
    uint8_t in_service(int chip) const { return s_->chip[chip].isr; }
    uint8_t requests(int chip) const { return s_->chip[chip].irr; }

  private:
    int mask_fault_chip_ = -1;
    uint8_t mask_fault_bit_ = 0;
    bool mask_fault_value_ = false;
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
