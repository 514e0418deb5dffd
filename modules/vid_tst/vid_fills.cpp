// The low-level drawing of the pictures: a pixel through the BIOS, 4 GB segment limits, the
// extensions' mode set, and the planar, banked and linear rectangle fills.

#include "modules/vid_tst/vid_fills.hpp"

#include <algorithm>
#include <utility>

#include "platform/doscall/transfer.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/protected_mode.hpp"

using pcsim::inb;
using pcsim::outb;

namespace {

constexpr uint32_t kWindowBase = 0xA0000;
constexpr uint32_t kFrameBufferBase = 0xD0000000;
constexpr uint8_t kBankTable[6] = {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14};
constexpr uint8_t kLeftMask[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr uint8_t kRightMask[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// Bytes and dwords at 32-bit linear addresses through FS: base 0 and, after vid_flat_on, a 4 GB
// limit. An offset past the limit faults as it would on the processor.
uint8_t flat_read(uint32_t linear) {
    pcsim::machine().poll_interrupts();
    return pcsim::cpu::read8(pcsim::Seg::fs, linear);
}

void flat_write(uint32_t linear, uint8_t v) {
    pcsim::machine().poll_interrupts();
    pcsim::cpu::write8(pcsim::Seg::fs, linear, v);
}

void flat_write32(uint32_t linear, uint32_t v) {
    pcsim::machine().poll_interrupts();
    pcsim::cpu::write32(pcsim::Seg::fs, linear, v);
}

void reg_write(uint16_t port, uint8_t index, uint8_t v) {
    outb(port, index);
    outb(uint16_t(port + 1), v);
}

uint8_t reg_read(uint16_t port, uint8_t index) {
    outb(port, index);
    return inb(uint16_t(port + 1));
}

// The pseudo-descriptor (limit word, base dword) and three descriptors: null, 08h base 0 with a
// 4 GB limit (4 KB units), 10h base 0 with a 64 KB limit; both data, access 92h.
constexpr uint8_t kFlatSelector = 0x08, kSmallSelector = 0x10;
constexpr uint16_t kGdtOffset = 8, kGdtBytes = 24;
constexpr uint8_t kDescriptors[kGdtBytes] = {
    0,    0,    0, 0, 0, 0,    0,    0,  // null
    0xFF, 0xFF, 0, 0, 0, 0x92, 0x8F, 0,  // 4 GB
    0xFF, 0xFF, 0, 0, 0, 0x92, 0x00, 0,  // 64 KB
};

// LGDT; interrupts off and the flags 0002h; CR0 bit 0 on; the selector into DS and ES (and FS and
// GS for the 4 GB one); CR0 back; DS and ES reloaded in real mode, which keeps their limits.
void load_limits(uint8_t selector) {
    pcsim::Machine& m = pcsim::machine();
    pcsim::doscall::TransferFrame frame(kGdtOffset + kGdtBytes);
    if (!frame.ok()) return;
    const uint32_t pseudo = m.mem().linear(frame.at());
    const uint32_t gdt = m.mem().linear(frame.at(kGdtOffset));
    for (uint16_t i = 0; i < kGdtBytes; ++i) m.mem().write8(gdt + i, kDescriptors[i]);
    m.mem().write16(pseudo, kGdtBytes - 1);
    m.mem().write32(pseudo + 2, gdt);
    pcsim::cpu::lgdt(frame.at());
    pcsim::popf(0x0002);
    const uint16_t ds = pcsim::segment(m, pcsim::Seg::ds).selector;
    const uint16_t es = pcsim::segment(m, pcsim::Seg::es).selector;
    const uint32_t cr0 = m.core().cpu.cr0;
    pcsim::write_cr0(m, cr0 | pcsim::kCr0ProtectionEnable);
    pcsim::cpu::load_seg(pcsim::Seg::ds, selector);
    pcsim::cpu::load_seg(pcsim::Seg::es, selector);
    if (selector == kFlatSelector) {
        pcsim::cpu::load_seg(pcsim::Seg::fs, selector);
        pcsim::cpu::load_seg(pcsim::Seg::gs, selector);
    }
    pcsim::write_cr0(m, cr0);
    pcsim::cpu::load_seg(pcsim::Seg::ds, ds);
    pcsim::cpu::load_seg(pcsim::Seg::es, es);
    pcsim::sti();
}

}  // namespace

void bios_pixel_put(int row, int column, uint8_t colour) {
    pcsim::Regs r;
    r.set_ah(0x0C);
    r.set_al(colour);
    r.set_bh(0);
    r.set_cx(uint16_t(column));
    r.set_dx(uint16_t(row));
    pcsim::intr(0x10, r);
}

void vid_flat_on() {
    load_limits(kFlatSelector);
}

void vid_flat_off() {
    load_limits(kSmallSelector);
}

void vid_ct_mode_set(uint8_t mode) {
    pcsim::Regs r;
    r.set_ax(mode);
    pcsim::intr(0x10, r);
    reg_write(0x3D6, 0x0B, uint8_t((reg_read(0x3D6, 0x0B) & 0xF8) | 0x05));
    reg_write(0x3CE, 0x06, uint8_t((reg_read(0x3CE, 0x06) & 0xF3) | 0x04));
}

void vid_planar_setup() {
    reg_write(0x3C4, 0x02, 0x0F);
    reg_write(0x3CE, 0x01, 0x0F);
}

void vid_planar_fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    reg_write(0x3CE, 0x00, colour);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 < 0 || x1 >= 1024 || y2 < 0 || y1 >= 768) return;
    x1 = std::clamp(x1, 0, 1023);
    x2 = std::clamp(x2, 0, 1023);
    y1 = std::clamp(y1, 0, 767);
    y2 = std::clamp(y2, 0, 767);
    const int left = x1 >> 3, right = x2 >> 3, span = right - left, rows = y2 - y1 + 1;
    const uint32_t start = kWindowBase + uint32_t(y1) * 128 + uint32_t(left);
    outb(0x3CE, 0x08);
    uint8_t mask = kLeftMask[x1 & 7];
    if (span == 0) mask &= kRightMask[x2 & 7];
    outb(0x3CF, mask);
    for (int r = 0; r < rows; ++r) {
        uint32_t a = start + uint32_t(r) * 128;
        flat_write(a, flat_read(a));
    }
    if (span > 1) {
        outb(0x3CF, 0xFF);
        for (int r = 0; r < rows; ++r) {
            for (int b = 1; b < span; ++b) flat_write(start + uint32_t(r) * 128 + uint32_t(b), 0xFF);
        }
    }
    if (span >= 1) {
        outb(0x3CF, kRightMask[x2 & 7]);
        for (int r = 0; r < rows; ++r) {
            uint32_t a = start + uint32_t(span) + uint32_t(r) * 128;
            flat_write(a, flat_read(a));
        }
    }
}

void vid_banked_fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    if (y2 > 480 || x2 > 640) return;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            uint32_t a = kWindowBase + uint32_t(y) * 640 + uint32_t(x);
            uint32_t bank = (a >> 16) - 0x0A;
            reg_write(0x3D6, 0x10, bank < 6 ? kBankTable[bank] : uint8_t(bank * 4));
            flat_write(kWindowBase + (a & 0xFFFF), colour);
        }
    }
}

void vid_flat_fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    if (y2 > 768 || x2 > 1024) return;
    uint32_t start = kFrameBufferBase + uint32_t(y1) * 1024 + uint32_t(x1);
    const int width = x2 - x1 + 1;
    const int lead = int(4 - (start & 3));
    // A rectangle narrower than its lead bytes writes only its own bytes.
    const int lead_bytes = std::min(lead, width);
    const int tail = width > lead ? (width - lead) & 3 : 0;
    const int dwords = width > lead ? (width - lead - tail) / 4 : 0;
    for (int y = y1; y <= y2; ++y, start += 1024) {
        uint32_t a = start;
        for (int i = 0; i < lead_bytes; ++i) flat_write(a++, colour);
        for (int i = 0; i < dwords; ++i, a += 4) flat_write32(a, colour * 0x01010101u);
        for (int i = 0; i < tail; ++i) flat_write(a++, colour);
    }
}
