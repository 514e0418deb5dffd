#pragma once
// What is plugged into a serial port's connector: nothing (every input low), the loop-back plug
// (TX to RX, RTS to CTS and DCD, DTR to DSR) or a serial printer (CTS and DSR on; every character
// goes into its capture file, nothing comes back).
//
// Faults ([faults] comN): "timeout" (DSR and CTS never come), "printer_cts_off", "printer_dsr_off",
// "printer_busy" (the printer drops CTS and DSR after its first character), and the plug's broken
// wires "plug_rts_cts", "plug_rts_dcd", "plug_dtr_dsr", "plug_tx_rx".

#include <cstdint>
#include <memory>
#include <string>

#include "platform/devices/uart16x50.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class SerialPeripheral {
  public:
    virtual ~SerialPeripheral() = default;
    // The modem-status inputs (MSR bits 4-7) while the port drives these modem-control outputs.
    virtual uint8_t modem_inputs(uint8_t mcr) const = 0;
    // A character that has left the port's transmitter.
    virtual void transmitted(const SerialFrame& f, uint64_t at_ns) = 0;
    virtual uint64_t next_event() const { return kNever; }
    virtual void on_event(uint64_t /*now*/) {}
};

struct SerialLineFaults {
    bool timeout = false;
    bool printer_cts_off = false, printer_dsr_off = false, printer_busy = false;
    bool plug_rts_cts = false, plug_rts_dcd = false, plug_dtr_dsr = false, plug_tx_rx = false;
};

enum class SerialAttached : uint8_t { none, plug, printer };

// `capture` is the printer's output file on the host (empty: the printer keeps nothing).
std::unique_ptr<SerialPeripheral> make_serial_peripheral(SerialAttached kind, Uart& port, UartState& state,
                                                         SerialLineFaults faults, std::string capture);

}  // namespace pcsim
