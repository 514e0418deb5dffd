#include "platform/devices/install.hpp"

#include <memory>

#include "platform/devices/device_states.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void install_devices(Machine& m) {
    m.state().bind_area(Area::devices, sizeof(DeviceStates), "device");
    DeviceStates& ds = m.state().area<DeviceStates>(Area::devices);

    Pic* pic = m.add_device(std::make_unique<Pic>(&ds.pic));
    m.bus().claim(0x20, 0x21, pic);
    m.bus().claim(0xA0, 0xA1, pic);
    m.bus().claim(0x4D0, 0x4D1, pic);
    m.set_interrupt_controller(pic);

    Vga* vga = m.add_device(
        std::make_unique<Vga>(m, &ds.vga, video_adapter_of(m.profile()), mono_monitor_of(m.profile())));
    m.bus().claim(0x3B0, 0x3DF, vga);
}

}  // namespace pcsim
