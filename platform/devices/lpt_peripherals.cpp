/*
 * Computes the status byte with which the device on a printer port answers. The port hands over
 * its data and control registers with each question, so nothing here keeps a copy of them. The
 * printer also acts on control writes, where a strobed byte goes to its file. make_lpt_peripheral
 * picks the class, and the caller owns the result.
 */
#include "platform/devices/lpt_peripherals.hpp"

#include <cstdio>

namespace pcsim {

namespace {

constexpr uint8_t kLowBits = 0x07;
constexpr uint8_t kError = 0x08, kSelect = 0x10, kPaperEnd = 0x20, kAck = 0x40, kNotBusy = 0x80;
constexpr uint8_t kStrobe = 0x01, kAutoFeed = 0x02, kInit = 0x04, kSelectIn = 0x08;

class NothingAttached : public LptPeripheral {
  public:
    uint8_t status(uint8_t, uint8_t) const override { return 0x7F; }
};

class LoopbackPlug : public LptPeripheral {
  public:
    uint8_t status(uint8_t data, uint8_t control) const override {
        uint8_t s = kLowBits;
        // STROBE, AUTOFD and SLCTIN are inverted on their way to the pins, and BUSY once more on
        // its way back, so only the first two arrive upside down: control 04h with data 0 gives
        // 77h.
        if (!(control & kStrobe)) s |= kSelect;
        if (!(control & kAutoFeed)) s |= kPaperEnd;
        if (control & kInit) s |= kAck;
        if (control & kSelectIn) s |= kNotBusy;
        if (data & 0x01) s |= kError;
        return s;
    }
};

class Printer : public LptPeripheral {
  public:
    Printer(LptPrinterFaults f, std::string capture) : f_(f), capture_(std::move(capture)) {}
    uint8_t status(uint8_t, uint8_t) const override {
        uint8_t s = kLowBits | kAck | kSelect | kError | kNotBusy;
        if (f_.off_line) s &= uint8_t(~(kSelect | kError));
        if (f_.out_of_paper) s = uint8_t((s | kPaperEnd) & ~kError);
        if (f_.busy) s &= uint8_t(~kNotBusy);
        if (f_.error) s &= uint8_t(~kError);
        return s;
    }
    bool control_written(uint8_t old_control, uint8_t control, uint8_t data) override {
        // Only STROBE going from 0 to 1 takes a byte, so the bit must be cleared before the next
        // one.
        if (!(~old_control & control & kStrobe)) return false;
        if (f_.off_line || f_.out_of_paper || f_.busy) return false;
        // Opening and closing the file for each byte lets it be read between strobes; with no path
        // the byte is still acknowledged.
        if (FILE* out = capture_.empty() ? nullptr : std::fopen(capture_.c_str(), "ab")) {
            std::fputc(data, out);
            std::fclose(out);
        }
        return true;
    }

  private:
    LptPrinterFaults f_;
    std::string capture_;
};

class StationPlug : public LptPeripheral {
  public:
    explicit StationPlug(uint8_t number) : number_(number) {}
    uint8_t status(uint8_t, uint8_t) const override { return number_; }

  private:
    uint8_t number_;
};

}  // namespace

std::unique_ptr<LptPeripheral> make_lpt_peripheral(LptAttached kind, LptPrinterFaults faults,
                                                   std::string capture, uint8_t station) {
    switch (kind) {
        case LptAttached::station:
            return std::make_unique<StationPlug>(station);
        case LptAttached::plug:
            return std::make_unique<LoopbackPlug>();
        case LptAttached::printer:
            return std::make_unique<Printer>(faults, std::move(capture));
        case LptAttached::none:
            break;
    }
    return std::make_unique<NothingAttached>();
}

}  // namespace pcsim
