#pragma once
// The shared states of the system-board devices, in the state file's device area.

#include "platform/devices/pic_state.hpp"
#include "platform/devices/vga_state.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {

struct [[gnu::packed]] DeviceStates {
    PicState pic;
    VgaState vga;
};
static_assert(sizeof(DeviceStates) <= kDeviceAreaSize);

}  // namespace pcsim
