#pragma once
// The data latches of the printer ports: a write to a port's data register (base + 0) is kept and
// reads back, which is how the BIOS finds the port at power-on and what a black box on the port
// sees. Status and control registers are not modelled yet.
//
// Profile: [[parallel]] tables with base = 0x3BC, 0x378 or 0x278; without any, one port at 378h;
// `parallel = []` for none.

#include <cstdint>
#include <vector>

#include "platform/devices/lpt_latch_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;
class Profile;

inline constexpr uint16_t kLptBases[3] = {0x3BC, 0x378, 0x278};

class LptLatches : public Device {
  public:
    LptLatches(LptLatchState* s) : s_(s) {}
    const char* name() const override { return "printer port latches"; }

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    // The data port of each installed printer port, from the profile.
    static std::vector<uint16_t> bases_of(const Profile& p);
    void claim(Machine& m) override;
    uint8_t latch(uint16_t base) const;

  private:
    static int index_of(uint16_t port);
    LptLatchState* s_;
};

}  // namespace pcsim
