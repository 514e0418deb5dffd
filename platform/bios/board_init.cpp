#include "platform/bios/board_init.hpp"

#include "platform/devices/kbc_profile.hpp"
#include "platform/devices/pic.hpp"
#include "platform/devices/pit.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void init_interrupt_controllers(Machine& m) {
    using namespace pic;
    m.out8(kMasterCommandPort, kIcw1 | kIcw1NeedsIcw4);  // edge-triggered, cascaded
    m.out8(kMasterDataPort, kMasterVectors);
    m.out8(kMasterDataPort, 1u << kCascadeIrq);  // ICW3: the slave's line
    m.out8(kMasterDataPort, kIcw4Mode8086);
    m.out8(kSlaveCommandPort, kIcw1 | kIcw1NeedsIcw4);
    m.out8(kSlaveDataPort, kSlaveVectors);
    m.out8(kSlaveDataPort, kCascadeIrq);  // ICW3: the slave's identity
    m.out8(kSlaveDataPort, kIcw4Mode8086);
    m.out8(kMasterDataPort, 0xB8);  // IRQ 0, 1, the cascade and the diskette controller's 6 open
    // IRQ 9, the bus's IRQ 2, open: its masking is at the master; IRQ 12 with a PS/2 mouse, whose
    // stray bytes the default INT 74h then takes out of the keyboard's way.
    m.out8(kSlaveDataPort, ps2_mouse_configured(m.profile().root()) ? 0xED : 0xFD);
}

void init_system_timer(Machine& m) {
    using namespace pit;
    m.out8(kControlPort, kSelect0 | kAccessLsbMsb | kMode3);
    m.out8(kCounter0Port, 0x00);
    m.out8(kCounter0Port, 0x00);
}

void init_real_time_clock(Machine& m) {
    cmos_write(m, rtc::kRegA, rtc::kDividerRun | rtc::kRate1024Hz);
    cmos_write(m, rtc::kRegB, rtc::k24Hour);
    cmos_read(m, rtc::kRegC);
    cmos_read(m, rtc::kRegD);
}

unsigned char cmos_read(Machine& m, unsigned char reg) {
    m.out8(rtc::kIndexPort, uint8_t(reg & rtc::kIndexMask));
    return m.in8(rtc::kDataPort);
}

void cmos_write(Machine& m, unsigned char reg, unsigned char value) {
    m.out8(rtc::kIndexPort, uint8_t(reg & rtc::kIndexMask));
    m.out8(rtc::kDataPort, value);
}

}  // namespace pcsim
