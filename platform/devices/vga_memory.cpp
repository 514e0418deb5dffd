// The VGA's CPU path to its planes: the window GR6 selects, chain-4 and odd/even addressing, the
// write modes with set/reset, rotate, function and bit mask, the latches, and the read modes.

#include <algorithm>
#include <iterator>

#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace vga;

namespace {

// GR6 bits 2-3: the window's start and length.
constexpr uint32_t kWindowBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
constexpr uint32_t kWindowLength[4] = {0x20000, 0x10000, 0x8000, 0x8000};

uint8_t rotate_right(uint8_t v, int n) {
    n &= 7;
    return n == 0 ? v : uint8_t((v >> n) | (v << (8 - n)));
}

uint8_t alu(uint8_t data, uint8_t latch, int function) {
    switch (function) {
        case 1:
            return data & latch;
        case 2:
            return data | latch;
        case 3:
            return data ^ latch;
        default:
            return data;
    }
}

}  // namespace

void Vga::clear_planes() {
    for (auto& p : mem_->planes) std::fill(std::begin(p), std::end(p), uint8_t(0));
}

bool Vga::mmio_claims(uint32_t phys) const {
    // Text modes keep their cells in RAM; graphics modes own the whole A0000h-BFFFFh range, so what
    // falls outside their window is dropped.
    return kind_ == VideoAdapter::vga && (s_->gc[kGcMisc] & kGcMiscGraphics) && phys >= 0xA0000 &&
           phys < 0xC0000;
}

bool Vga::window_offset(uint32_t phys, uint32_t* offset) const {
    int map = (s_->gc[kGcMisc] >> 2) & 3;
    if (phys < kWindowBase[map] || phys >= kWindowBase[map] + kWindowLength[map]) return false;
    uint32_t off = phys - kWindowBase[map];
    // The extensions page the 64 KB window: register 10h gives the bank in 16 KB units.
    if (chip_ != VgaChip::none && map == 1 && (s_->ext[kExtPaging] & 0x01))
        off += uint32_t(s_->ext[kExtBank]) * 0x4000;
    *offset = off;
    return true;
}

uint8_t Vga::mmio_read(uint32_t phys) {
    uint32_t off;
    if (!window_offset(phys, &off)) return 0xFF;
    return plane_read(off);
}

void Vga::mmio_write(uint32_t phys, uint8_t v) {
    uint32_t off;
    if (!window_offset(phys, &off)) return;
    m_.mark_progress();
    plane_write(off, v);
}

uint8_t Vga::plane_read(uint32_t offset) {
    const uint32_t size = plane_bytes();
    uint32_t at;
    int selected;
    if (s_->seq[kSeqMemoryMode] & kSeqChain4) {  // chain-4: the address's low bits choose the plane
        selected = int(offset & 3);
        at = offset >> 2;
    } else if (!(s_->seq[kSeqMemoryMode] & kSeqOddEvenOff) ||
               (s_->gc[kGcMode] & kGcModeOddEven)) {  // odd/even
        selected = int((s_->gc[kGcReadMap] & 2) | (offset & 1));
        at = offset & ~1u;
    } else {
        selected = s_->gc[kGcReadMap] & 3;
        at = offset;
    }
    if (at >= size) return 0xFF;
    for (int p = 0; p < 4; ++p) s_->latch[p] = mem_->planes[p][at];
    if (!(s_->gc[kGcMode] & kGcModeReadCompare)) return s_->latch[selected];
    // Read mode 1: a bit is set where every plane that matters matches the colour compare.
    uint8_t differ = 0;
    for (int p = 0; p < 4; ++p) {
        if (!(s_->gc[kGcColourDontCare] & (1 << p))) continue;
        uint8_t want = (s_->gc[kGcColourCompare] & (1 << p)) ? 0xFF : 0x00;
        differ |= uint8_t(s_->latch[p] ^ want);
    }
    return uint8_t(~differ);
}

void Vga::plane_write(uint32_t offset, uint8_t v) {
    const uint32_t size = plane_bytes();
    uint32_t at;
    uint8_t planes = s_->seq[kSeqMapMask] & 0x0F;
    if (s_->seq[kSeqMemoryMode] & kSeqChain4) {
        planes &= uint8_t(1 << (offset & 3));
        at = offset >> 2;
    } else if (!(s_->seq[kSeqMemoryMode] & kSeqOddEvenOff) || (s_->gc[kGcMode] & kGcModeOddEven)) {
        planes &= (offset & 1) ? 0x0A : 0x05;
        at = offset & ~1u;
    } else {
        at = offset;
    }
    if (at >= size || planes == 0) return;
    const int write_mode = s_->gc[kGcMode] & 3;
    const int function = (s_->gc[kGcDataRotate] >> 3) & 3;
    const uint8_t rotated = rotate_right(v, s_->gc[kGcDataRotate] & 7);
    uint8_t mask = s_->gc[kGcBitMask];
    if (write_mode == 3) mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (!(planes & (1 << p))) continue;
        const uint8_t latch = s_->latch[p];
        const uint8_t set_reset = (s_->gc[kGcSetReset] & (1 << p)) ? 0xFF : 0x00;
        uint8_t data;
        switch (write_mode) {
            case 1:
                mem_->planes[p][at] = faults_.plane_hit(p, at) ? faults_.plane_bit.apply(latch) : latch;
                continue;
            case 2:
                data = (v & (1 << p)) ? 0xFF : 0x00;
                break;
            case 3:
                data = set_reset;
                break;
            default:
                data = (s_->gc[kGcEnableSetReset] & (1 << p)) ? set_reset : rotated;
                break;
        }
        data = alu(data, latch, function);
        uint8_t stored = uint8_t((data & mask) | (latch & ~mask));
        if (faults_.plane_hit(p, at)) stored = faults_.plane_bit.apply(stored);
        mem_->planes[p][at] = stored;
    }
}

}  // namespace pcsim
