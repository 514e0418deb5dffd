#pragma once
// The printer ports. Registers from the base:
//   +0  data: the latch reads back what was written; the on-board port in its bidirectional mode
//       (the system board's C01h bit 5) with control bit 5 set reads the pins instead
//   +1  status: bits 3-7 from the connector's pins 15 (ERROR), 13 (SLCT), 12 (PE), 10 (nACK) and
//       11 (bit 7 the inverse of BUSY); bits 0-2 read 1
//   +2  control: bits 0-4 (STROBE, AUTOFD, INIT, SLCTIN, interrupt enable) and 5 (direction) read
//       back, bits 6-7 read 1
// A rising nACK while control bit 4 is set requests IRQ 7 (3BCh, 378h) or IRQ 5 (278h) at once.
// The black-box byte and the power-on check see the data latch.
//
// Profile: [[parallel]] tables with base = 0x3BC, 0x378 or 0x278, onboard = true|false, attached =
// "plug" | "printer" | "none", capture = "lpt1.out" (a printer's output, inside the machine
// directory; default lptN.out), or station = 0-255 (a test station's plug in place of attached:
// the status register reads the number whole); without any table one port at 378h with nothing attached;
// `parallel = []` for none. The on-board port answers where the system board puts it and reads FFh
// elsewhere; two ports on one base both keep quiet.
// Faults in [faults]: lptN (N counts the ports in the order 3BCh, 378h, 278h) = "off_line",
// "out_of_paper", "busy", "error" (the printer's lines), "no_irq", "irq_when_disabled",
// "irq_falling_edge"; lpt_stuck = { port = 1, register = "data" | "bidirectional" | "control" |
// "status", bit = 0-7, value = 0|1 } ("bidirectional": the latch while the mode is on).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/lpt_peripherals.hpp"
#include "platform/devices/lpt_port_state.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/irq_line.hpp"

namespace pcsim {

class Machine;
class Profile;

inline constexpr uint16_t kLptBases[3] = {0x3BC, 0x378, 0x278};
namespace lpt {
inline constexpr int kData = 0, kStatus = 1, kControl = 2;
inline constexpr uint8_t kControlStrobe = 0x01, kControlAutoFeed = 0x02, kControlInit = 0x04;
inline constexpr uint8_t kControlSelectIn = 0x08, kControlIrq = 0x10, kControlInput = 0x20;
inline constexpr uint8_t kStatusError = 0x08, kStatusSelect = 0x10, kStatusPaperEnd = 0x20;
inline constexpr uint8_t kStatusAck = 0x40, kStatusNotBusy = 0x80;
}  // namespace lpt

struct LptStuckBit {
    enum class Where : uint8_t { none, data, bidirectional, control, status } where = Where::none;
    uint8_t mask = 0, value = 0;
    uint8_t apply(uint8_t v) const { return uint8_t((v & ~mask) | (value ? mask : 0)); }
};

struct LptPortConfig {
    uint16_t base = 0x378;
    bool onboard = false;
    LptAttached attached = LptAttached::none;
    uint8_t station = 0;  // station = n: a station plug
    std::string capture;
    LptPrinterFaults printer_faults;
    bool no_irq = false, irq_when_disabled = false, irq_falling_edge = false;
    LptStuckBit stuck;
};

// The [[parallel]] tables, checked; `machine_dir` roots the capture files.
std::vector<LptPortConfig> lpt_ports_of(const Profile& p, const std::string& machine_dir);

class LptPorts : public Device {
  public:
    LptPorts(Machine& m, LptPortState* s);
    const char* name() const override { return "printer ports"; }
    void claim(Machine& m) override;
    void power_on() override;
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;

    // The system board's placement of the on-board port and its bidirectional mode (C01h bits 0-1
    // and 5); unset, the port stays at its base without the mode.
    void follow_board(std::function<uint16_t()> base, std::function<bool()> bidirectional) {
        onboard_base_ = std::move(base);
        bidirectional_ = std::move(bidirectional);
    }
    // The data latch of the port answering at `base` (FFh when none does).
    uint8_t latch(uint16_t base) const;

  private:
    struct Port {
        LptPortConfig cfg;
        std::unique_ptr<LptPeripheral> peripheral;
    };
    uint16_t base_now(const Port& p) const;
    int answering(uint16_t base) const;
    bool bidirectional(const Port& p) const { return p.cfg.onboard && bidirectional_ && bidirectional_(); }
    uint8_t status_of(int i) const;
    void edge(int i, uint8_t old_status, bool pulsed);

    Machine& m_;
    LptPortState* s_;
    std::vector<Port> ports_;
    IrqLine irq7_, irq5_;
    std::function<uint16_t()> onboard_base_;
    std::function<bool()> bidirectional_;
};

}  // namespace pcsim
