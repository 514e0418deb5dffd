// DOS's per-process part: what this host process keeps beside the shared DOS state (its drives'
// file systems, the program it runs). It lives as a device of the machine without ports, so every
// built-in handler reaches it through the Machine.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/dos/drives.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

class DosKernel final : public Device {
  public:
    explicit DosKernel(Machine& m) : drives(m) {}
    const char* name() const override { return "DOS"; }

    Drives drives;
    uint16_t own_psp = 0;         // the program this process runs; 0 before it has one
    bool ending = false;          // the terminate path is running
    uint32_t breaks_resumed = 0;  // Ctrl-C handlers that let the interrupted call go on
    std::function<void()> before_spawn, after_spawn;
};

DosKernel& kernel(Machine& m);

}  // namespace pcsim::dos
