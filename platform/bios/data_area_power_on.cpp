#include "platform/bios/data_area_power_on.hpp"

#include <cstring>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/board_init.hpp"
#include "platform/bios/ebda.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/devices/kbc_profile.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint16_t kComPorts[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint16_t kLptPorts[3] = {0x3BC, 0x378, 0x278};

// A UART's interrupt identification register has bits 7-3 clear; an absent port reads FFh.
bool uart_present(Machine& m, uint16_t base) {
    return (m.in8(uint16_t(base + 2)) & 0xF8) == 0;
}

// A parallel port's data latch reads back what was written.
bool lpt_present(Machine& m, uint16_t base) {
    m.out8(base, 0xAA);
    bool aa = m.in8(base) == 0xAA;
    m.out8(base, 0x55);
    bool present = aa && m.in8(base) == 0x55;
    m.out8(base, 0x00);
    if (present) {  // the printer's INIT pulse, leaving it selected
        m.out8(uint16_t(base + 2), 0x08);
        m.out8(uint16_t(base + 2), 0x0C);
    }
    return present;
}

bool bcd_valid(uint8_t v) {
    return (v & 0x0F) <= 9 && (v >> 4) <= 9;
}

// The count of ticks since midnight that the clock's time of day stands for.
uint32_t ticks_from_rtc(Machine& m) {
    uint8_t status_b = cmos_read(m, rtc::kRegB);
    uint8_t h = cmos_read(m, rtc::kHours), mi = cmos_read(m, rtc::kMinutes), s = cmos_read(m, rtc::kSeconds);
    if (status_b == 0xFF) return 0;  // no clock
    if (!(status_b & rtc::kBinary)) {
        if (!bcd_valid(h) || !bcd_valid(mi) || !bcd_valid(s)) return 0;
        h = uint8_t((h >> 4) * 10 + (h & 0x0F));
        mi = uint8_t((mi >> 4) * 10 + (mi & 0x0F));
        s = uint8_t((s >> 4) * 10 + (s & 0x0F));
    }
    if (h > 23 || mi > 59 || s > 59) return 0;
    uint64_t seconds = uint64_t(h) * 3600 + mi * 60 + s;
    return uint32_t(seconds * kTicksPerDay / 86400);
}

uint16_t equipment_from_cmos(Machine& m) {
    uint8_t diag = cmos_read(m, kCmosDiagnostic);
    if (diag & (kCmosDiagPowerLost | kCmosDiagChecksumBad)) return 0;  // nothing to trust
    uint8_t types = cmos_read(m, kCmosDisketteTypes);
    uint8_t equip = cmos_read(m, kCmosEquipment);
    int drives = ((types >> 4) ? 1 : 0) + ((types & 0x0F) ? 1 : 0);
    uint16_t w = 0;
    if (drives) w |= uint16_t(0x01 | ((drives - 1) << 6));
    if (equip & kCmosEquipCoprocessor) w |= 0x02;  // coprocessor
    return w;
}

}  // namespace

void init_data_area(Machine& m) {
    BiosDataArea& b = bda(m);
    std::memset(&b, 0, sizeof b);

    int coms = 0, lpts = 0;
    for (uint16_t base : kComPorts)
        if (uart_present(m, base)) b.com_base[coms++] = base;
    for (uint16_t base : kLptPorts)
        if (lpt_present(m, base)) b.lpt_base[lpts++] = base;
    for (int i = 0; i < 4; ++i) {
        b.com_timeout[i] = 0x01;
        b.lpt_timeout[i] = 0x14;
    }

    b.equipment = uint16_t(equipment_from_cmos(m) | (coms << 9) | (lpts << 14));
    if (ps2_mouse_configured(m.profile().root())) b.equipment |= 0x04;  // a pointing device on the aux port
    // The top 4 KB of conventional memory hold the platform's program stubs, and the extended BIOS
    // data area lies below them: the memory size leaves both out, so DOS allocates neither.
    init_ebda(m);
    b.memory_kb = uint16_t(ebda_base(m) / 1024);
    b.ebda_seg = uint16_t(ebda_base(m) >> 4);

    b.kb_start = kKbRingStart;
    b.kb_end = kKbRingEnd;
    b.kb_head = b.kb_tail = kKbRingStart;
    b.kb_status = 0x10;  // a 101/102-key keyboard
    b.ticks = ticks_from_rtc(m);

    Vga& vga = video_adapter(m);
    const bool mono = vga.mono_monitor();
    switch (vga.kind()) {
        case VideoAdapter::vga:
            b.video_flags = uint8_t(0x11 | (mono ? 0x04 : 0x00));  // VGA active, 400 lines
            [[fallthrough]];
        case VideoAdapter::ega:
            b.video_options = uint8_t(0x60 | (mono ? 0x02 : 0x00));  // 256 KB, active display
            b.video_switches = mono ? 0x0B : 0x09;
            break;
        default:
            break;
    }
    b.equipment = uint16_t(b.equipment | (mono ? 0x30 : 0x20));
    set_video_mode(m, mono ? 0x07 : 0x03);
}

}  // namespace pcsim
