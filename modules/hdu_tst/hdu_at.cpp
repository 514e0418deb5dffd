// The AT task-file driver: the primary disk registers, the waits, the IRQ 14 handler, the status
// decode, the commands the module uses, the presence test, the BIOS-table geometry and the look
// for a WDC ESDI board.

#include "modules/hdu_tst/hdu_codes.hpp"
#include "modules/hdu_tst/hdu_tst.hpp"
#include "window/clcons.hpp"

using pcsim::FarPtr;
using pcsim::inb;
using pcsim::inw;
using pcsim::outb;

namespace {

// Drive 0 gives A0h and drive 1 gives B0h. The low four bits stay clear, so writing this value
// also selects head 0.
uint8_t drive_bits() {
    return uint8_t(0xA0 | hdu().drive << 4);
}

// Polls the flag the interrupt handler sets, and clears it once seen so that the next wait needs a
// fresh interrupt.
uint8_t at_wait_irq() {
    for (int i = 0; i < 65535; ++i) {
        if (hdu().irq14_flag) {
            hdu().irq14_flag = 0;
            return kDiskOk;
        }
        cl_delay(1);
    }
    return kDiskTimeout;
}

// A timeout wins over the drive status. Callers test results as true or false, so kDiskOk has to
// stay zero.
uint8_t at_wait_irq_status() {
    uint8_t r = at_wait_irq();
    return r ? r : at_status();
}

uint8_t at_wait_drq() {
    for (int i = 0; i < 5; ++i) {
        if (inb(0x1F7) & 0x08) return kDiskOk;
        cl_delay(1);
    }
    return kDiskTimeout;
}

void at_command(uint8_t command, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count) {
    const hd_geometry& g = cur_drive().geometry;
    outb(0x1F1, uint8_t(g.precomp >> 2));
    outb(0x1F2, count);
    outb(0x1F3, sector);
    // Tables with more than 16 heads are folded into the four head bits: the upper head bits
    // become the low part of a cylinder number four times as large. Cylinder 10, head 35 goes out
    // as cylinder 42, head 3.
    if (g.heads > 16) {
        cylinder = uint16_t(cylinder * 4 + (head >> 4));
        head &= 0x0F;
    }
    outb(0x1F4, uint8_t(cylinder));
    outb(0x1F5, uint8_t(cylinder >> 8));
    outb(0x3F6, command != 0x91 && head > 7 ? 0x08 : 0x00);
    outb(0x3F6, 0x00);
    // Keeps the drive bits already in the register, so the drive must be selected before this
    // call.
    outb(0x1F6, uint8_t((inb(0x1F6) & 0xF0) | head));
    // Writing the command register starts the drive, so it comes after all the parameters.
    outb(0x1F7, command);
}

uint8_t begin(bool select) {
    if (uint8_t r = at_wait_ready()) return r;
    return select ? at_select() : kDiskOk;
}

uint8_t at_set_params() {
    const hd_geometry& g = cur_drive().geometry;
    // The head field takes the highest head number, capped at 15 to agree with the folding in
    // at_command; the count field carries the sectors per track.
    at_command(0x91, 0, uint8_t(g.heads >= 16 ? 15 : g.heads - 1), 0, g.sectors);
    return at_wait_irq_status();
}

uint8_t at_recalibrate() {
    if (uint8_t r = at_wait_ready()) return r;
    outb(0x1F6, drive_bits());
    if (uint8_t r = at_status()) return r;
    outb(0x1F7, 0x10);
    return at_wait_irq_status();
}

FarPtr advance(FarPtr p) {
    // 32 paragraphs are 512 bytes. Moving the segment leaves the offset alone, so it cannot wrap
    // between sectors.
    return {uint16_t(p.seg + 32), p.off};
}

}  // namespace

uint8_t at_wait_ready() {
    for (int i = 0; i < 65535; ++i) {
        if (!(inb(0x1F7) & 0x80)) return kDiskOk;
        cl_delay(1);
    }
    return kDiskTimeoutBusy;
}

// Two different patterns must read back from the cylinder low register, so a bus stuck at one
// value does not pass. The register's old contents are lost.
int at_present() {
    outb(0x1F4, 0xA5);
    cl_delay(1);
    if (inb(0x1F4) != 0xA5) return 0;
    outb(0x1F4, 0xB4);
    cl_delay(1);
    return inb(0x1F4) == 0xB4 ? 1 : 0;
}

void esdi_board_scan() {
    // Slot n answers at n * 1000h, so slot 3 is read at 3C80h and 3C82h. The last matching slot
    // wins; without a match the stored slot is unchanged.
    for (uint16_t slot = 1; slot <= 8; ++slot) {
        uint16_t base = uint16_t(slot << 12);
        uint16_t id = inw(uint16_t(base + 0xC80));
        uint16_t product = inw(uint16_t(base + 0xC82));
        if (id == 0x835C && (product == 0x0100 || product == 0x0200)) hdu().slot = uint8_t(slot);
    }
}

int at_geometry() {
    hd_drive_rec& d = cur_drive();
    pcsim::Machine& m = pcsim::machine();
    FarPtr table = m.vector(hdu().drive == 0 ? 0x41 : 0x46);
    uint8_t* g = reinterpret_cast<uint8_t*>(&d.geometry);
    // The 16 table bytes are copied raw, so the start of hd_geometry must keep the BIOS table
    // layout.
    for (uint16_t i = 0; i < 16; ++i) g[i] = m.peek8(table + i);
    // Sectors / 2048 gives megabytes: 1024 x 16 x 63 yields 504. This needs the full cylinder
    // count, so it runs before the decrement that turns it into the last cylinder number.
    d.capacity = int16_t((uint32_t(d.geometry.cylinders) * d.geometry.heads * d.geometry.sectors) >> 11);
    d.geometry.cylinders = uint16_t(d.geometry.cylinders - 1);
    return 1;
}

void at_irq_enable() {
    // Unmasks IRQ 14 on the second controller and the cascade line on the first, then ends any
    // interrupt still in service on both.
    outb(0xA1, uint8_t(inb(0xA1) & 0xBF));
    outb(0x21, uint8_t(inb(0x21) & 0xFB));
    outb(0xA0, 0x20);
    outb(0x20, 0x20);
}

void at_irq_hook() {
    HduState& s = hdu();
    if (s.int76_hooked) return;
    s.int76_hook = pcsim::machine().hook_vector(0x76, [](pcsim::Regs&, const pcsim::Chain&) {
        hdu().irq14_flag = 1;
        outb(0xA0, 0x20);
        outb(0x20, 0x20);
    });
    s.int76_hooked = true;
}

uint8_t at_status() {
    // The error register is read through the callback, only if the decoder needs it.
    return at_status_decode(inb(0x1F7), [] { return inb(0x1F1); });
}

uint8_t at_select() {
    outb(0x1F6, drive_bits());
    return at_status();
}

uint8_t at_verify(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count) {
    if (uint8_t r = begin(true)) return r;
    at_command(0x41, cyl, head, sector, uint8_t(count));
    return at_wait_irq_status();
}

uint8_t at_read(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, FarPtr buffer) {
    if (uint8_t r = begin(true)) return r;
    at_command(0x21, cyl, head, sector, uint8_t(count));
    // The drive interrupts once per sector when its data is ready. Any nonzero status ends the
    // loop, leaving the later sectors unread.
    for (uint16_t i = 0; i < count; ++i) {
        if (uint8_t r = at_wait_irq()) return r;
        pcsim::machine().ins16(0x1F0, buffer, 256);
        buffer = advance(buffer);
        if (uint8_t r = at_status()) return r;
    }
    return kDiskOk;
}

uint8_t at_write(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, FarPtr buffer) {
    if (uint8_t r = begin(true)) return r;
    at_command(0x31, cyl, head, sector, uint8_t(count));
    // No interrupt precedes the first sector, so the data request is polled; after that, each
    // interrupt reports a sector taken.
    if (uint8_t r = at_wait_drq()) return r;
    for (uint16_t i = 0; i < count; ++i) {
        pcsim::machine().outs16(0x1F0, buffer, 256);
        buffer = advance(buffer);
        if (uint8_t r = at_wait_irq_status()) return r;
    }
    return kDiskOk;
}

uint8_t at_self_test() {
    if (uint8_t r = at_wait_ready()) return r;
    outb(0x1F7, 0x90);
    if (uint8_t r = at_wait_irq_status()) return r;
    // Codes 0 and 1 count as a pass; 2 to 7 are returned as they are.
    uint8_t code = inb(0x1F1) & 0x07;
    return code <= 1 ? kDiskOk : code;
}

uint8_t at_reset() {
    outb(0x3F6, 0x04);
    cl_delay(2);
    outb(0x3F6, 0x00);
    // A reset can drop the drive's translation, so the parameters go in before the heads are
    // moved.
    uint8_t r = at_set_params();
    return r ? r : at_recalibrate();
}

uint8_t at_defect_count(int32_t* count) {
    *count = 0;
    if (uint8_t r = begin(true)) return r;
    at_command(0xA0, 0, 0, 1, 1);
    if (uint8_t r = at_wait_irq()) return r;
    for (int i = 0; i < 256; ++i) {
        uint16_t w = inw(0x1F0);
        // Word 0 is not counted and FFFFh is filler, so the result is at most 255.
        if (i > 0 && w != 0xFFFF) ++*count;
    }
    return at_status();
}

uint8_t at_identify() {
    if (uint8_t r = begin(true)) return r;
    at_command(0xEC, 0, 0, 1, 1);
    if (uint8_t r = at_wait_irq()) return r;
    // The data is discarded, but all 256 words must be drained to finish the transfer.
    for (int i = 0; i < 256; ++i) inw(0x1F0);
    return at_status();
}
