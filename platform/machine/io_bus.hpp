#pragma once
// The I/O port space: 65536 ports, each claimed by at most one device; unclaimed ports read FFh.

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/machine/device.hpp"

namespace pcsim {

class IoBus {
  public:
    IoBus();
    // Claims ports first..last for a device; a later claim replaces an earlier one.
    void claim(uint16_t first, uint16_t last, Device* dev);
    Device* owner(uint16_t port) const { return devices_[index_[port]]; }
    // An access to the port may be recorded redacted (Device::may_redact).
    bool may_redact(uint16_t port, bool write) const { return redacts_[write][port]; }
    // An access to the port shows that the program works (Device::shows_progress).
    bool shows_progress(uint16_t port, bool write) const { return progress_[write][port]; }

  private:
    std::array<uint8_t, 65536> index_{};
    std::vector<Device*> devices_;
    std::bitset<65536> redacts_[2];   // [write]
    std::bitset<65536> progress_[2];  // [write]
};

}  // namespace pcsim
