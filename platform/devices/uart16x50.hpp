#pragma once
// The 8250, 16450 and 16550A UARTs. Registers from the base:
//   +0  receive buffer (read), transmit holding (write); divisor low while LCR bit 7 (DLAB)
//   +1  interrupt enable: bit 0 data ready, 1 THR empty, 2 line status, 3 modem status; divisor high
//   +2  interrupt identification (read): bit 0 none pending, bits 2-1 the type, bit 3 the FIFO's
//       character time-out, bits 7-6 11b while the 16550A's FIFO is on; FIFO control (write):
//       bit 0 enable, 1 clear receive, 2 clear transmit, bits 7-6 the trigger level (1, 4, 8, 14)
//   +3  line control: bits 1-0 word length - 5, bit 2 two stop bits, 3 parity, 4 even, 5 stick,
//       6 break, 7 DLAB
//   +4  modem control: DTR, RTS, OUT1, OUT2 (gates the interrupt onto the bus), loop (bit 4)
//   +5  line status: DR, OE, PE, FE, BI, THRE, TEMT, bit 7 an error in the FIFO
//   +6  modem status: deltas of CTS, DSR, trailing RI, DCD in bits 0-3; CTS, DSR, RI, DCD in 4-7
//   +7  scratch
// A character takes (1 + data + parity + stop) bits at 1843200 / (16 x divisor) bits a second, in
// machine time, once it has left the holding register for the shift register. In loop mode the
// transmitter feeds the receiver and the modem inputs follow the outputs (CTS <- RTS, DSR <- DTR,
// RI <- OUT1, DCD <- OUT2); the connector's lines are then idle.

#include <cstdint>

#include "platform/devices/uart_state.hpp"

namespace pcsim {

class Machine;

namespace uart {
inline constexpr int kData = 0, kIer = 1, kIir = 2, kFcr = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6,
                     kScratch = 7;
inline constexpr uint8_t kIerRx = 0x01, kIerThre = 0x02, kIerLine = 0x04, kIerModem = 0x08;
inline constexpr uint8_t kIirNone = 0x01, kIirModem = 0x00, kIirThre = 0x02, kIirRx = 0x04, kIirLine = 0x06;
inline constexpr uint8_t kIirTimeout = 0x0C, kIirFifoOn = 0xC0;
inline constexpr uint8_t kFcrEnable = 0x01, kFcrClearRx = 0x02, kFcrClearTx = 0x04, kFcrTrigger = 0xC0;
inline constexpr uint8_t kLcrStop2 = 0x04, kLcrParity = 0x08, kLcrDlab = 0x80, kLcrFormat = 0x3F;
inline constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08, kMcrLoop = 0x10;
inline constexpr uint8_t kLsrDr = 0x01, kLsrOe = 0x02, kLsrPe = 0x04, kLsrFe = 0x08, kLsrBi = 0x10;
inline constexpr uint8_t kLsrThre = 0x20, kLsrTemt = 0x40, kLsrFifoError = 0x80;
inline constexpr uint8_t kMsrDcts = 0x01, kMsrDdsr = 0x02, kMsrTeri = 0x04, kMsrDdcd = 0x08;
inline constexpr uint8_t kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;
inline constexpr uint32_t kClockHz = 1843200;
}  // namespace uart

enum class UartKind : uint8_t { u8250, u16450, u16550a };

// A character on the wire: its bits and the frame it was sent with (LCR bits 0-5 and the divisor).
struct SerialFrame {
    uint8_t data = 0;
    uint8_t format = 0;
    uint16_t divisor = 0;
    bool operator==(const SerialFrame&) const = default;
};

// The time one character of this frame takes on the wire.
uint64_t serial_character_ns(uint8_t format, uint16_t divisor);

// A bit held at a value ([faults] uart_stuck): in the line control register, the receive buffer,
// or on the transmit wire outside loop mode.
struct UartStuckBit {
    enum class Where : uint8_t { none, lcr, rbr, line } where = Where::none;
    uint8_t mask = 0, value = 0;
    uint8_t apply(uint8_t v) const { return uint8_t((v & ~mask) | (value ? mask : 0)); }
};

struct UartFaults {
    bool no_receive = false;         // the receiver never takes a character
    bool transmitter_stuck = false;  // THRE and TEMT never come; nothing is sent
    bool no_irq = false;             // the interrupt never reaches the bus
    bool fifo_drop = false;          // the FIFO loses the 16th of sixteen characters in a row
    UartStuckBit stuck;
};

class SerialPeripheral;

class Uart {
  public:
    Uart(Machine& m, UartState* s, UartKind kind, UartFaults faults);
    void attach(SerialPeripheral* p) { peripheral_ = p; }
    void power_on();

    uint8_t read(int reg);
    void write(int reg, uint8_t v);
    // A character that reached the receiver from the connector (or, in loop mode, the transmitter).
    void receive(const SerialFrame& f);

    uint64_t next_event() const;
    void on_event(uint64_t now);
    // The interrupt output as the bus sees it: a pending interrupt while OUT2 is set, not in loop mode.
    bool irq_asserted() const;

    uint8_t mcr() const { return s_->mcr; }
    uint8_t format() const { return uint8_t(lcr() & uart::kLcrFormat); }
    uint16_t divisor() const { return s_->divisor; }
    UartKind kind() const { return kind_; }
    UartState& state() { return *s_; }
    // Modem inputs changed at the connector: picks them up with their delta bits.
    void update_modem_inputs();

    // Set in the state's peripheral flags by a peripheral that makes the transmitter stick from then on.
    static constexpr uint8_t kStuckFromNow = 0x80;

  private:
    bool transmitter_stuck() const {
        return faults_.transmitter_stuck || (s_->peripheral_flags & kStuckFromNow);
    }
    uint8_t lcr() const {
        return faults_.stuck.where == UartStuckBit::Where::lcr ? faults_.stuck.apply(s_->lcr) : s_->lcr;
    }
    bool fifo_on() const { return kind_ == UartKind::u16550a && (s_->fcr & uart::kFcrEnable); }
    int trigger_level() const;
    uint8_t line_status() const;
    uint8_t identify() const;
    uint64_t timeout_at() const;
    void start_next(uint64_t at);
    void finish_character();
    uint8_t read_rbr();

    Machine& m_;
    UartState* s_;
    UartKind kind_;
    UartFaults faults_;
    SerialPeripheral* peripheral_ = nullptr;
};

}  // namespace pcsim
