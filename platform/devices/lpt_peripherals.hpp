#pragma once
// What is plugged into a printer port: nothing (every pin high: status 7Fh), the loop-back plug
// (STROBE to SLCT, AUTOFD to PE, INIT to ACK, SLCTIN to BUSY, D0 to ERROR) or a printer (ready:
// status DFh; a strobe takes the data byte into its capture file and pulses nACK) or a test
// station's plug, which drives all eight status lines with the station's number.
//
// Printer faults ([faults] lptN): "off_line" (SLCT and ERROR low), "out_of_paper" (PE high, ERROR
// low), "busy" (BUSY high), "error" (ERROR low).

#include <cstdint>
#include <memory>
#include <string>

namespace pcsim {

// The status register's value (bits 3-7 from pins 15, 13, 12, 10 and 11, bit 7 the inverse of
// BUSY; bits 0-2 read 1) for the data and control registers the port drives.
class LptPeripheral {
  public:
    virtual ~LptPeripheral() = default;
    virtual uint8_t status(uint8_t data, uint8_t control) const = 0;
    // The control register changed; true when the peripheral took a strobed byte and pulsed nACK.
    virtual bool control_written(uint8_t /*old_control*/, uint8_t /*control*/, uint8_t /*data*/) {
        return false;
    }
};

enum class LptAttached : uint8_t { none, plug, printer, station };

struct LptPrinterFaults {
    bool off_line = false, out_of_paper = false, busy = false, error = false;
};

// `station`: the number a station plug drives.
std::unique_ptr<LptPeripheral> make_lpt_peripheral(LptAttached kind, LptPrinterFaults faults,
                                                   std::string capture, uint8_t station = 0);

}  // namespace pcsim
