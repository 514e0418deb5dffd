#pragma once
// The serial ports of the [[serial]] tables (8250, 16450 or 16550A UARTs, platform/devices/
// uart16x50.hpp) with what is plugged into each, and the console board's link UART at 0CF8h-0CFFh
// (a 16550A whose FIFO is on from power-on).
// COM1's UART answers at 3F8h-3FFh on IRQ 4, COM2's at 2F8h-2FFh on IRQ 3; an on-board port
// answers where the system board puts it (IRQ by that base) and reads FFh elsewhere; two ports on
// one base both keep quiet.
//
// Profile:
//   [[serial]]  base = 0x3F8 or 0x2F8, onboard = true|false, uart = "16550a" | "16450" | "8250",
//               attached = "plug" | "printer" | "none", capture = "com1.out" (a printer's output,
//               a file inside the machine directory; default comN.out by the base)
// Faults in [faults]: comN = "timeout", "no_receive", "transmitter_stuck", "no_irq", "fifo_drop",
// "printer_cts_off", "printer_dsr_off", "printer_busy", "plug_rts_cts", "plug_rts_dcd",
// "plug_dtr_dsr", "plug_tx_rx" (N = 1 for the port at 3F8h, 2 for 2F8h); uart_stuck = { port = 1,
// register = "lcr" | "rbr" | "line", bit = 0-7, value = 0|1 }.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/devices/console_board.hpp"
#include "platform/devices/serial_peripherals.hpp"
#include "platform/devices/serial_ports_state.hpp"
#include "platform/devices/uart16x50.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/irq_line.hpp"

namespace pcsim {

class Machine;
class Profile;

inline constexpr uint16_t kCom1Base = 0x3F8, kCom2Base = 0x2F8;

struct SerialPortConfig {
    uint16_t base = kCom1Base;
    bool onboard = false;
    UartKind kind = UartKind::u16550a;
    SerialAttached attached = SerialAttached::plug;
    std::string capture;  // host path of a printer's output
    UartFaults uart_faults;
    SerialLineFaults line_faults;
};

// The console board's front panel from outside: a button pressed (1), released (0) or clicked (2:
// pressed until command 43h has reported it once), the UPS reading, and the panel as `pcsim cib`
// shows it (the visible LCD characters, the LEDs, the volume, test mode, the UPS reading).
void console_board_button(Machine& m, uint8_t mask, int how);
void console_board_ups_reading(Machine& m, uint8_t reading);
std::string console_board_panel(Machine& m);

// The [[serial]] tables, checked; `machine_dir` roots the capture files.
std::vector<SerialPortConfig> serial_ports_of(const Profile& p, const std::string& machine_dir);

class SerialPorts : public Device {
  public:
    SerialPorts(Machine& m, SerialPortsState* s);
    const char* name() const override { return "serial ports"; }
    void claim(Machine& m) override;
    void power_on() override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override;
    void on_event(uint64_t now) override;
    bool shows_progress(uint16_t port, bool write) const override;

    // Where an on-board port answers now (the system board's C00h); unset, it stays at its base.
    void follow_onboard_base(std::function<uint16_t()> where) { onboard_base_ = std::move(where); }
    bool has_console_board_link() const { return link_ != nullptr; }
    ConsoleBoard* console_board() const { return board_.get(); }

  private:
    struct Port {
        SerialPortConfig cfg;
        std::unique_ptr<Uart> uart;
        std::unique_ptr<SerialPeripheral> peripheral;
    };
    uint16_t base_now(const Port& p) const;
    Uart* answering(uint16_t port);
    void update_irqs();

    Machine& m_;
    SerialPortsState* s_;
    std::vector<Port> ports_;
    std::unique_ptr<Uart> link_;
    std::unique_ptr<ConsoleBoard> board_;
    ConsoleBoardConfig board_cfg_;
    IrqLine irq4_, irq3_;
    std::function<uint16_t()> onboard_base_;
};

}  // namespace pcsim
