#pragma once
// A device model: answers port accesses and may schedule events in machine time. Its state lives in
// the shared state file; the object itself only holds pointers into it.
//
// A new device:
//   - its header starts with the register map: the ports as named constants (k<Chip>...Port), each
//     register's number and bits as named constants, used alike by the model, the BIOS and tests;
//   - its state is a packed struct in the devices' area of the state file (devices/device_states.hpp),
//     with its size checked at compile time;
//   - claim() takes its ports (m.bus().claim) and its IRQ lines (m.claim_irq, which hands back the
//     IrqLine the device raises); Machine::add_device calls it, so devices/install.cpp only decides
//     from the profile which devices the machine has.

#include <cstdint>
#include <limits>
#include <string>

namespace pcsim {

class Machine;

inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// How a program met an empty input: a read that waits for it, a look that does not, or its own
// pause in a busy-wait loop (pcsim::idle) after such a look; or that it took a key (which ends a
// run of looks as a key found does), or read a device's data that was no key (an exchange with it).
enum class InputWait : uint8_t { blocking, poll, idle, taken, exchange };

class Device {
  public:
    virtual ~Device() = default;
    virtual const char* name() const = 0;

    // Claims the device's ports and IRQ lines on the machine; called once, when it is added.
    virtual void claim(Machine& /*m*/) {}
    // A port whose bytes may be what the user types: the trace records them redacted while it
    // redacts keys.
    virtual bool carries_keys(uint16_t /*port*/, bool /*write*/) const { return false; }
    // A port whose next byte is a secret in the device's own state now (a password being loaded):
    // the trace records it redacted whatever it redacts otherwise. Asked before the access.
    virtual bool secret_now(uint16_t /*port*/, bool /*write*/) const { return false; }
    // Whether carries_keys or secret_now can ever answer true for the port: asked once, when the
    // device claims it, so that an access that is never redacted asks neither.
    virtual bool may_redact(uint16_t /*port*/, bool /*write*/) const { return false; }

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
    // A reset that a program requests: the processor starts again, the devices with it, unless a
    // device keeps what it holds (as the keyboard controller keeps its password).
    virtual void reset() { power_on(); }
    // The power is cut: what the device keeps only while powered is gone (the next start is a
    // power-on).
    virtual void power_lost() {}
    // A pcsim run or boot begins: what the device counts per run starts again.
    virtual void begin_run() {}

    // What of the device's shared state is out of the range its code loops on or indexes with (a
    // damaged state file); empty when it is sound. Asked when a run opens the machine.
    virtual std::string state_damage() const { return {}; }

    // Whether a port read or write of the device shows that the program works
    // (Machine::mark_progress): writes do (commands, data sent); reads are what a program polls
    // while it waits. The interrupt controller, the clock and CMOS and the video adapter's ports
    // answer false for writes too. Asked once per port, when the device claims it: the answer
    // depends on the port and the direction alone.
    virtual bool shows_progress(uint16_t /*port*/, bool write) const { return write; }
};

}  // namespace pcsim
