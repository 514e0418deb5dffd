/*
 * Models the UART in machine time. A data write queues a byte, start_next moves it to the shift
 * register and fixes its finish time, and on_event then hands it to the peripheral or, in loop
 * mode, to receive. The interrupt output is not stored: irq_asserted works it out from the
 * registers through identify on each call. All of this works on the caller's UartState, which has
 * to outlive the Uart.
 */
#include "platform/devices/uart16x50.hpp"

#include <algorithm>

#include "platform/devices/serial_peripherals.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace uart;

// Counts in half bits so that one and a half stop bits stay a whole number. For 8 data bits, no
// parity, one stop bit and divisor 12 that is 20 half bits, or 1041666 ns. Divisor 0 counts as
// 65536.
uint64_t serial_character_ns(uint8_t format, uint16_t divisor) {
    int data = 5 + (format & 0x03);
    int half_bits = 2 * (1 + data + ((format & kLcrParity) ? 1 : 0));
    half_bits += (format & kLcrStop2) ? (data == 5 ? 3 : 4) : 2;
    uint64_t div = divisor ? divisor : 0x10000;
    return uint64_t(half_bits) * div * 16 * 1000000000ull / (2ull * kClockHz);
}

Uart::Uart(Machine& m, UartState* s, UartKind kind, UartFaults faults)
    : m_(m), s_(s), kind_(kind), faults_(faults) {}

void Uart::power_on() {
    *s_ = {};
    s_->divisor = 12;
    update_modem_inputs();
    // The lines were just compared with zeroed inputs, so those already high would show up as
    // changes.
    s_->msr_deltas = 0;
}

int Uart::trigger_level() const {
    static constexpr int kLevels[4] = {1, 4, 8, 14};
    return kLevels[s_->fcr >> 6];
}

uint8_t Uart::line_status() const {
    uint8_t v = s_->lsr_errors;
    if (s_->rx_count) v |= kLsrDr;
    if (!transmitter_stuck()) {
        if (s_->tx_count == 0) v |= kLsrThre;
        if (s_->tx_count == 0 && !s_->tsr_busy) v |= kLsrTemt;
    }
    if (fifo_on()) {
        for (int i = 0; i < s_->rx_count; ++i) {
            if (s_->rx_flags[(s_->rx_head + i) % 16]) v |= kLsrFifoError;
        }
    }
    return v;
}

// Runs only below the trigger level, since from there on identify reports received data instead.
// Each character or read restarts the four character times through last_rx_ns.
uint64_t Uart::timeout_at() const {
    if (!fifo_on() || !(s_->ier & kIerRx) || s_->rx_count == 0 || s_->rx_count >= trigger_level())
        return kNever;
    return s_->last_rx_ns + 4 * serial_character_ns(format(), s_->divisor);
}

// The tests run from the highest priority down and the first cause that holds wins. Nothing is
// cleared here, so irq_asserted can call it at any time without losing an interrupt.
uint8_t Uart::identify() const {
    uint8_t fifo = fifo_on() ? kIirFifoOn : 0;
    const uint8_t ier = s_->ier;
    if ((ier & kIerLine) && (s_->lsr_errors & (kLsrOe | kLsrPe | kLsrFe | kLsrBi))) return fifo | kIirLine;
    if ((ier & kIerRx) && s_->rx_count >= (fifo_on() ? trigger_level() : 1)) return fifo | kIirRx;
    if (timeout_at() <= m_.now()) return fifo | kIirTimeout;
    if ((ier & kIerThre) && s_->thre_pending) return fifo | kIirThre;
    if ((ier & kIerModem) && s_->msr_deltas) return fifo | kIirModem;
    return fifo | kIirNone;
}

bool Uart::irq_asserted() const {
    if (faults_.no_irq || !(s_->mcr & kMcrOut2) || (s_->mcr & kMcrLoop)) return false;
    return !(identify() & kIirNone);
}

void Uart::update_modem_inputs() {
    uint8_t in;
    const uint8_t mcr = s_->mcr;
    if (mcr & kMcrLoop) {
        in = uint8_t(((mcr & kMcrRts) ? kMsrCts : 0) | ((mcr & kMcrDtr) ? kMsrDsr : 0) |
                     ((mcr & kMcrOut1) ? kMsrRi : 0) | ((mcr & kMcrOut2) ? kMsrDcd : 0));
    } else {
        in = peripheral_ ? uint8_t(peripheral_->modem_inputs(mcr) & 0xF0) : 0;
    }
    // Deltas pile up until the modem status is read; RI sets its bit only on falling.
    uint8_t changed = in ^ s_->msr_inputs;
    if (changed & kMsrCts) s_->msr_deltas |= kMsrDcts;
    if (changed & kMsrDsr) s_->msr_deltas |= kMsrDdsr;
    if ((changed & kMsrRi) && !(in & kMsrRi)) s_->msr_deltas |= kMsrTeri;
    if (changed & kMsrDcd) s_->msr_deltas |= kMsrDdcd;
    s_->msr_inputs = in;
}

uint8_t Uart::read_rbr() {
    uint8_t v = 0;
    if (s_->rx_count) {
        v = s_->rx[s_->rx_head];
        s_->lsr_errors |= s_->rx_flags[s_->rx_head];
        s_->rx_head = uint8_t((s_->rx_head + 1) % 16);
        --s_->rx_count;
    } else {
        // An empty buffer gives the byte in the slot before the head again.
        v = s_->rx[(s_->rx_head + 15) % 16];
    }
    s_->last_rx_ns = m_.now();
    if (faults_.stuck.where == UartStuckBit::Where::rbr) v = faults_.stuck.apply(v);
    return v;
}

uint8_t Uart::read(int reg) {
    const bool dlab = s_->lcr & kLcrDlab;
    switch (reg) {
        case kData:
            return dlab ? uint8_t(s_->divisor) : read_rbr();
        case kIer:
            return dlab ? uint8_t(s_->divisor >> 8) : s_->ier;
        case kIir: {
            uint8_t v = identify();
            // Only a read that reports THRE clears it here; behind a higher cause it stays
            // pending.
            if ((v & 0x0F) == kIirThre) s_->thre_pending = 0;
            return v;
        }
        case kLcr:
            return lcr();
        case kMcr:
            return s_->mcr;
        case kLsr: {
            uint8_t v = line_status();
            s_->lsr_errors = 0;
            return v;
        }
        case kMsr: {
            update_modem_inputs();
            uint8_t v = uint8_t(s_->msr_inputs | s_->msr_deltas);
            s_->msr_deltas = 0;
            return v;
        }
        default:
            return s_->scr;
    }
}

void Uart::write(int reg, uint8_t v) {
    const bool dlab = s_->lcr & kLcrDlab;
    switch (reg) {
        case kData:
            if (dlab) {
                s_->divisor = uint16_t((s_->divisor & 0xFF00) | v);
                return;
            }
            // start_next sets this again when the queue empties, which with an idle shift register
            // happens within this same write.
            s_->thre_pending = 0;
            if (transmitter_stuck()) return;
            if (fifo_on()) {
                if (s_->tx_count < 16) {
                    s_->tx[(s_->tx_head + s_->tx_count) % 16] = v;
                    ++s_->tx_count;
                }
            } else {
                s_->tx[s_->tx_head] = v;  // the holding register: a second write replaces it
                s_->tx_count = 1;
            }
            if (!s_->tsr_busy) start_next(m_.now());
            return;
        case kIer:
            if (dlab) {
                s_->divisor = uint16_t((s_->divisor & 0x00FF) | (v << 8));
                return;
            }
            // Enabling the interrupt with the queue already empty raises it at once, as no later
            // emptying would.
            if ((v & kIerThre) && !(s_->ier & kIerThre) && s_->tx_count == 0) s_->thre_pending = 1;
            s_->ier = uint8_t(v & 0x0F);
            return;
        case kFcr:
            if (kind_ != UartKind::u16550a) return;
            // Switching the FIFO on or off empties both queues; the character in the shift
            // register still goes out.
            if ((v ^ s_->fcr) & kFcrEnable) v |= kFcrClearRx | kFcrClearTx;
            if (v & kFcrClearRx) s_->rx_count = 0;
            if (v & kFcrClearTx) s_->tx_count = 0;
            s_->fcr = uint8_t(v & (kFcrEnable | kFcrTrigger));
            return;
        case kLcr:
            s_->lcr = v;
            return;
        case kMcr:
            s_->mcr = uint8_t(v & 0x1F);
            update_modem_inputs();
            return;
        case kScratch:
            s_->scr = v;
            return;
        default:
            return;
    }
}

// Takes the start time rather than now, so characters in a row follow without gaps even when the
// event is handled late.
void Uart::start_next(uint64_t at) {
    if (s_->tx_count == 0) return;
    s_->tsr = s_->tx[s_->tx_head];
    s_->tx_head = uint8_t((s_->tx_head + 1) % 16);
    --s_->tx_count;
    s_->tsr_busy = 1;
    s_->tsr_done_ns = at + serial_character_ns(format(), s_->divisor);
    if (s_->tx_count == 0) s_->thre_pending = 1;
    m_.reschedule();
}

void Uart::finish_character() {
    const uint8_t bits = uint8_t(0xFF >> (3 - (format() & 0x03)));
    SerialFrame f{uint8_t(s_->tsr & bits), format(), s_->divisor};
    uint64_t done = s_->tsr_done_ns;
    s_->tsr_busy = 0;
    if (s_->mcr & kMcrLoop) {
        receive(f);
    } else if (peripheral_) {
        if (faults_.stuck.where == UartStuckBit::Where::line)
            f.data = uint8_t(faults_.stuck.apply(f.data) & bits);
        peripheral_->transmitted(f, done);
        update_modem_inputs();
    }
    start_next(done);
}

// A frame that doesn't match the receiver's scrambles the same way each time: 0x41 sent at divisor
// 12 to an 8-bit receiver set to another divisor arrives as 0xCC with a framing error.
void Uart::receive(const SerialFrame& f) {
    if (faults_.no_receive) return;
    const uint8_t bits = uint8_t(0xFF >> (3 - (format() & 0x03)));
    uint8_t data = uint8_t(f.data & bits);
    uint8_t flags = 0;
    if (f.format != format() || f.divisor != s_->divisor) {
        // Sampled at the wrong rate or frame: the bits come out scrambled and the stop bit is missed.
        data = uint8_t((f.data * 37u + 0x5B + f.divisor) & bits);
        flags = kLsrFe;
    }
    s_->last_rx_ns = m_.now();
    const int depth = fifo_on() ? 16 : 1;
    if (fifo_on() && faults_.fifo_drop && s_->rx_count == 15) return;
    // On overrun the FIFO keeps its sixteen bytes and loses the new one; the single buffer keeps
    // the new one.
    if (s_->rx_count >= depth) {
        s_->lsr_errors |= kLsrOe;
        if (depth == 1) {
            s_->rx[s_->rx_head] = data;
            s_->rx_flags[s_->rx_head] = flags;
        }
        return;
    }
    int at = (s_->rx_head + s_->rx_count) % 16;
    s_->rx[at] = data;
    s_->rx_flags[at] = flags;
    ++s_->rx_count;
}

uint64_t Uart::next_event() const {
    uint64_t t = s_->tsr_busy ? s_->tsr_done_ns : kNever;
    uint64_t timeout = timeout_at();
    // A time-out already reached is left out, since identify reports it and it is no longer a
    // future event.
    if (timeout > m_.now()) t = std::min(t, timeout);
    return t;
}

// Loops because start_next may load a character that is also done by now.
void Uart::on_event(uint64_t now) {
    while (s_->tsr_busy && s_->tsr_done_ns <= now) finish_character();
}

}  // namespace pcsim
