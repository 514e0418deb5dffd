/*
 * Models what hangs on a serial connector and builds the one a profile names. modem_inputs turns
 * the port's control outputs into MSR input bits, and transmitted takes a character that has left
 * the port. The printer's one piece of memory is a flag in the port's UartState, not in the
 * object.
 */
#include "platform/devices/serial_peripherals.hpp"

#include <cstdio>

namespace pcsim {

namespace {

using namespace uart;

class Nothing : public SerialPeripheral {
  public:
    uint8_t modem_inputs(uint8_t) const override { return 0; }
    void transmitted(const SerialFrame&, uint64_t) override {}
};

class LoopbackPlug : public SerialPeripheral {
  public:
    LoopbackPlug(Uart& port, SerialLineFaults f) : port_(port), f_(f) {}
    uint8_t modem_inputs(uint8_t mcr) const override {
        uint8_t in = 0;
        // A timeout takes away CTS and DSR but leaves DCD: with RTS and DTR on, only DCD is
        // returned.
        if ((mcr & kMcrRts) && !f_.plug_rts_cts && !f_.timeout) in |= kMsrCts;
        if ((mcr & kMcrRts) && !f_.plug_rts_dcd) in |= kMsrDcd;
        if ((mcr & kMcrDtr) && !f_.plug_dtr_dsr && !f_.timeout) in |= kMsrDsr;
        return in;
    }
    void transmitted(const SerialFrame& f, uint64_t) override {
        if (!f_.plug_tx_rx) port_.receive(f);
    }

  private:
    Uart& port_;
    SerialLineFaults f_;
};

constexpr uint8_t kPrinterHasPrinted = 0x01;

class SerialPrinter : public SerialPeripheral {
  public:
    SerialPrinter(UartState& s, SerialLineFaults f, std::string capture)
        : s_(s), f_(f), capture_(std::move(capture)) {}
    uint8_t modem_inputs(uint8_t) const override {
        if (f_.timeout) return 0;
        // Both inputs stay up until the first character and are down for as long as the flag
        // stands.
        if (f_.printer_busy && (s_.peripheral_flags & kPrinterHasPrinted)) return 0;
        uint8_t in = 0;
        if (!f_.printer_cts_off) in |= kMsrCts;
        if (!f_.printer_dsr_off) in |= kMsrDsr;
        return in;
    }
    void transmitted(const SerialFrame& f, uint64_t) override {
        // Set before the capture check, so printer_busy works without a capture file.
        s_.peripheral_flags |= kPrinterHasPrinted;
        if (capture_.empty()) return;
        // Opened and closed for each character, so the output can be read while the machine runs.
        if (FILE* out = std::fopen(capture_.c_str(), "ab")) {
            std::fputc(f.data, out);
            std::fclose(out);
        }
    }

  private:
    UartState& s_;
    SerialLineFaults f_;
    std::string capture_;
};

}  // namespace

std::unique_ptr<SerialPeripheral> make_serial_peripheral(SerialAttached kind, Uart& port, UartState& state,
                                                         SerialLineFaults faults, std::string capture) {
    switch (kind) {
        case SerialAttached::plug:
            return std::make_unique<LoopbackPlug>(port, faults);
        case SerialAttached::printer:
            return std::make_unique<SerialPrinter>(state, faults, std::move(capture));
        case SerialAttached::none:
            break;
    }
    // Callers get an object in every case, never a null pointer.
    return std::make_unique<Nothing>();
}

}  // namespace pcsim
