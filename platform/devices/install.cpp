#include "platform/devices/install.hpp"

#include <memory>

#include "platform/devices/board_setup.hpp"
#include "platform/devices/device_states.hpp"
#include "platform/devices/eisa_slots.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/lpt_latch.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/pit.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/devices/system_control.hpp"
#include "platform/devices/vga.hpp"
#include "platform/devices/xcmos.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

// Timer, system control ports, clock and CMOS, the maker's set-up ports and extended CMOS, EISA slot
// identification, keyboard controller.
void install_board_chips(Machine& m, DeviceStates& ds) {
    const ProfileTable& root = m.profile().root();
    Pit* pit = m.add_device(std::make_unique<Pit>(m, &ds.pit));
    m.bus().claim(0x40, 0x43, pit);
    SystemControl* sysctl = m.add_device(std::make_unique<SystemControl>(m, &ds.system_control, *pit));
    m.bus().claim(0x61, 0x61, sysctl);
    m.bus().claim(0x92, 0x92, sysctl);
    Rtc* rtc = m.add_device(std::make_unique<Rtc>(m, &ds.rtc));
    m.bus().claim(0x70, 0x71, rtc);

    BoardSetup* setup = nullptr;
    if (root.has("machine.board_id")) {
        setup = m.add_device(std::make_unique<BoardSetup>(m, &ds.board_setup));
        m.bus().claim(0x94, 0x94, setup);
        m.bus().claim(0x96, 0x96, setup);
        m.bus().claim(0x100, 0x101, setup);
        m.bus().claim(0x107, 0x107, setup);
    }
    bool eisa = root.get_bool("machine.eisa", true);
    if (!eisa && !root.get_string("machine.maker", "").empty()) {
        Xcmos* x = m.add_device(std::make_unique<Xcmos>(m, &ds.xcmos, setup));
        m.bus().claim(0x74, 0x76, x);
    }
    if (eisa) m.add_device(std::make_unique<EisaSlotIds>(m))->claim_ports(m);

    Kbc8042* kbc = m.add_device(std::make_unique<Kbc8042>(m, &ds.kbc));
    m.bus().claim(0x60, 0x60, kbc);
    m.bus().claim(0x64, 0x64, kbc);
}

}  // namespace

void install_devices(Machine& m) {
    m.state().bind_area(Area::devices, sizeof(DeviceStates), "device");
    DeviceStates& ds = m.state().area<DeviceStates>(Area::devices);

    Pic* pic = m.add_device(std::make_unique<Pic>(&ds.pic));
    m.bus().claim(0x20, 0x21, pic);
    m.bus().claim(0xA0, 0xA1, pic);
    m.bus().claim(0x4D0, 0x4D1, pic);
    m.set_interrupt_controller(pic);

    install_board_chips(m, ds);

    Vga* vga = m.add_device(
        std::make_unique<Vga>(m, &ds.vga, video_adapter_of(m.profile()), mono_monitor_of(m.profile())));
    m.bus().claim(0x3B0, 0x3DF, vga);
    // After the display adapter's claim: 3BCh lies in its range.
    m.add_device(std::make_unique<LptLatches>(&ds.lpt))->claim_ports(m);
}

}  // namespace pcsim
