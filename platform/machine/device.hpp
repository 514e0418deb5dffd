#pragma once
// A device model: answers port accesses and may schedule events in machine time. Its state lives in
// the shared state file; the object itself only holds pointers into it.

#include <cstdint>
#include <limits>

namespace pcsim {

class Machine;

inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

class Device {
  public:
    virtual ~Device() = default;
    virtual const char* name() const = 0;

    virtual uint8_t in8(uint16_t /*port*/) { return 0xFF; }
    virtual void out8(uint16_t /*port*/, uint8_t /*value*/) {}
    // Width the device answers at a port (1, 2 or 4); wider accesses to a narrower device are split.
    virtual int io_width(uint16_t /*port*/) const { return 1; }
    virtual uint16_t in16(uint16_t /*port*/) { return 0xFFFF; }
    virtual void out16(uint16_t /*port*/, uint16_t /*value*/) {}
    virtual uint32_t in32(uint16_t /*port*/) { return 0xFFFFFFFF; }
    virtual void out32(uint16_t /*port*/, uint32_t /*value*/) {}

    // Machine time of the next event, or kNever; on_event is called once the clock reaches it.
    virtual uint64_t next_event() const { return kNever; }
    virtual void on_event(uint64_t /*time_ns*/) {}

    // Power-on state (a fresh machine or a reset): the device initialises its shared state.
    virtual void power_on() {}
};

}  // namespace pcsim
