// Which devices the machine has, from its profile. Each device claims its own ports and IRQ lines
// when it is added (Device::claim), so a new device is one add_device line here, under the profile
// condition that says whether the machine has it; its ports, IRQ lines and registers live with the
// device. Order matters only where port ranges overlap: a later claim takes the ports it names.

#include "platform/devices/install.hpp"

#include <memory>

#include "platform/devices/board_setup.hpp"
#include "platform/devices/device_states.hpp"
#include "platform/devices/dma8237.hpp"
#include "platform/devices/eisa_config.hpp"
#include "platform/devices/eisa_slots.hpp"
#include "platform/devices/eisa_timer2.hpp"
#include "platform/devices/i860_board.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/devices/lpt_port.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/pit.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/devices/serial_ports.hpp"
#include "platform/devices/stuck_bit.hpp"
#include "platform/devices/sysboard.hpp"
#include "platform/devices/system_control.hpp"
#include "platform/devices/vga.hpp"
#include "platform/devices/video_board.hpp"
#include "platform/devices/weitek4167.hpp"
#include "platform/devices/x87.hpp"
#include "platform/devices/xcmos.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

// [faults] pic_mask_stuck = { port = 0x21 | 0xA1, bit, value }
void plant_pic_fault(Machine& m, Pic& pic) {
    const ProfileTable& root = m.profile().root();
    StuckBit mask = StuckBit::read(root, "faults.pic_mask_stuck", 7, {"port"});
    if (!mask.planted) return;
    ProfileTable t = *root.table("faults.pic_mask_stuck");
    int64_t port = t.get_int("port", 0);
    if (port != 0x21 && port != 0xA1) t.fail("port", "expected 0x21 or 0xA1");
    pic.plant_mask_fault(uint16_t(port), mask.bit, mask.value);
}

// Timer, system control ports, clock and CMOS, the maker's set-up ports and extended CMOS, EISA slot
// identification and configuration memory, keyboard controller.
void install_board_chips(Machine& m, DeviceStates& ds) {
    const ProfileTable& root = m.profile().root();
    Pit* pit = m.add_device(std::make_unique<Pit>(m, &ds.pit));
    m.add_device(std::make_unique<SystemControl>(m, &ds.system_control, *pit));
    m.add_device(std::make_unique<Rtc>(m, &ds.rtc));

    BoardSetup* setup = nullptr;
    if (root.has("machine.board_id") || root.get_bool("machine.mca", false))
        setup = m.add_device(std::make_unique<BoardSetup>(m, &ds.board_setup));
    bool eisa = root.get_bool("machine.eisa", true);
    const bool mailbox = root.get_bool("machine.xcmos_mailbox", false);
    if (!eisa && !root.get_string("machine.maker", "").empty())
        m.add_device(std::make_unique<Xcmos>(m, &ds.xcmos, setup, true, mailbox));
    else if (mailbox)
        m.add_device(std::make_unique<Xcmos>(m, &ds.xcmos, setup, false, true));
    EisaSlotIds* slots = nullptr;
    if (eisa) {
        slots = m.add_device(std::make_unique<EisaSlotIds>(m, &ds.eisa_slots));
        m.add_device(std::make_unique<EisaConfig>(m, &ds.eisa_config));
        m.add_device(std::make_unique<EisaTimer2>(m, &ds.timer2));
    }
    for (const ProfileTable& t : root.tables("faults.memory")) {
        if (t.get_string("kind", "") != "channel_check") continue;
        int64_t slot = t.get_int("slot", 0);
        if (!slots || slot < 1 || slot > 15 || !slots->slot(int(slot)))
            t.fail("slot", "no board in slot " + std::to_string(slot) + " to raise a channel check");
    }
    m.add_device(std::make_unique<X87>(m, &ds.x87));
    if (root.get_bool("coprocessor.weitek", false)) m.add_device(std::make_unique<Weitek4167>(m, &ds.weitek));
    m.add_device(std::make_unique<Dma8237>(m, &ds.dma));

    m.add_device(std::make_unique<Kbc8042>(m, &ds.kbc));
}

}  // namespace

void install_devices(Machine& m) {
    m.state().bind_area(Area::devices, sizeof(DeviceStates), "device");
    DeviceStates& ds = m.state().area<DeviceStates>(Area::devices);

    Pic* pic = m.add_device(std::make_unique<Pic>(&ds.pic));
    plant_pic_fault(m, *pic);
    install_board_chips(m, ds);
    m.state().bind_area(Area::video, sizeof(VideoMemoryState), "video memory");
    VideoMemoryState& vmem = m.state().area<VideoMemoryState>(Area::video);
    const bool mono = mono_monitor_of(m.profile());
    m.add_device(std::make_unique<Vga>(m, &ds.vga, &vmem, video_adapter_of(m.profile()), mono,
                                       vga_chip_of(m.profile())));
    if (int slot = video_board_slot(m); slot > 0 && m.profile().root().get_bool("machine.eisa", true))
        m.add_device(std::make_unique<VideoBoard>(&ds.vga, &vmem, slot, mono));
    // The maker's system board on its EISA machines; its on-board printer port moves with C01h.
    SystemBoard* board = nullptr;
    const ProfileTable& root = m.profile().root();
    if (root.get_bool("machine.eisa", true) && !root.get_string("machine.maker", "").empty())
        board = m.add_device(std::make_unique<SystemBoard>(m, &ds.system_board));
    // After the display adapter: 3BCh lies in its range.
    LptPorts* lpt = m.add_device(std::make_unique<LptPorts>(m, &ds.lpt));
    SerialPorts* serial = m.add_device(std::make_unique<SerialPorts>(m, &ds.serial));
    if (board) {
        lpt->follow_board([board] { return board->onboard_parallel_base(); },
                          [board] { return board->onboard_parallel_bidirectional(); });
        serial->follow_onboard_base([board] { return board->onboard_serial_base(); });
    }
    // Its line follows the system board's C00h; it is driven, not claimed, as EISA lets level-
    // triggered boards share one.
    if (I860Board::present(m.profile())) m.add_device(std::make_unique<I860Board>(m, &ds.i860));
}

}  // namespace pcsim
