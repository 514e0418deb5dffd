// The SCSI host adapter's command interface: slot ports, the mailbox, the command block and its
// SCSI commands, the adapter's interrupt, status and sense mapping, and the C/H/S geometry.

#include <array>
#include <cstring>

#include "console/eisa_codes.hpp"
#include "modules/hdu_tst/hdu_codes.hpp"
#include "modules/hdu_tst/hdu_tst.hpp"
#include "window/clcons.hpp"

using pcsim::FarPtr;
using pcsim::inb;
using pcsim::inw;
using pcsim::outb;
using pcsim::outw;

namespace {

// Reaches the adapter in two ways: short mailbox commands polled to their end with interrupts off,
// and SCSI commands whose block is built in DOS memory and whose end the interrupt handler signals
// through qba_complete. Each SCSI routine fills the block, then the command bytes, then calls
// qba_execute; they share one memory area, so only one command can be under way. The ports follow
// hdu().slot, which qba_scan sets, and qba_irq_setup has to run before the first SCSI command, or
// qba_execute waits until it times out.
constexpr uint16_t kProduct = 0x2110;
// Indexed by the two bits qba_irq_setup reads from the adapter: IRQ 11, 10, 5 and 15. The order
// must match the cases of the mask switch there.
constexpr uint8_t kVectors[4] = {0x73, 0x72, 0x0D, 0x77};

uint16_t port(uint16_t off) {
    return uint16_t(hdu().slot << 12 | off);
}

// The driver's buffers in simulated memory: the command block (32 bytes), READ CAPACITY data (8),
// the defect header followed by the sense data (4 + 18), the device table (14).
struct DriverArea {
    static constexpr uint16_t block = 0, capacity = 32, header = 40, sense = 44, table = 64, size = 80;
};

// Allocated from DOS on first use and then kept. The 80 bytes become 5 paragraphs, so the size
// must stay a multiple of 16 or the division would drop the tail.
FarPtr area() {
    static FarPtr at{};
    if (at.is_null()) {
        pcsim::Regs r;
        r.set_ah(0x48);
        r.set_bx(DriverArea::size / 16);
        pcsim::intr(0x21, r);
        if (r.cf()) hdu_fatal(38);
        at = {r.ax(), 0};
    }
    return at;
}

uint32_t phys(FarPtr p) {
    return uint32_t(p.seg) * 16 + p.off;
}
FarPtr at(uint16_t off) {
    return area() + off;
}
void poke8(FarPtr p, uint8_t v) {
    pcsim::machine().poke8(p, v);
}
uint8_t peek8(FarPtr p) {
    return pcsim::machine().peek8(p);
}

// The first byte packs the SCSI id above the flags and doubles as the command's tag: id 2 with the
// read flag 0x40 gives 0x50. Length and address go low byte first. The last loop also clears the
// ten command bytes at 18, so this must run before cdb.
void qba_block_set(uint8_t flags, uint8_t cdb_length, uint32_t length, uint32_t data) {
    FarPtr b = at(DriverArea::block);
    poke8(b, uint8_t(cur_drive().scsi_id << 3 | flags));
    poke8(b + 1, cdb_length);
    for (int i = 0; i < 4; ++i) poke8(b + uint16_t(2 + i), uint8_t(length >> (8 * i)));
    for (int i = 0; i < 4; ++i) poke8(b + uint16_t(6 + i), uint8_t(data >> (8 * i)));
    for (uint16_t i = 10; i < 18 + 10; ++i) poke8(b + i, 0);
}

void cdb(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    FarPtr c = at(DriverArea::block) + 18;
    for (auto [i, v] : bytes) poke8(c + uint16_t(i), v);
}

// High byte first, unlike the block's own fields: address 0x00012345 goes out as 00 01 23 45.
void cdb_lba(uint8_t op, uint32_t lba, uint16_t count) {
    cdb({{0, op},
         {2, uint8_t(lba >> 24)},
         {3, uint8_t(lba >> 16)},
         {4, uint8_t(lba >> 8)},
         {5, uint8_t(lba)},
         {7, uint8_t(count >> 8)},
         {8, uint8_t(count)}});
}

bool semaphore() {
    for (int i = 0; i < 2000; ++i) {
        outb(port(0xC8A), 0x01);
        if (!(inb(port(0xC8A)) & 0x02)) return true;
    }
    return false;
}

void mailbox_out(uint8_t tag, uint8_t command, uint16_t parameter, uint32_t data) {
    outb(port(0xC90), tag);
    outb(port(0xC91), command);
    outw(port(0xC92), parameter);
    outw(port(0xC94), uint16_t(data));
    outw(port(0xC96), uint16_t(data >> 16));
}

// With map set, a nonzero status goes through qba_status_map, which can issue REQUEST SENSE
// through this same function; request_sense passes false, so the nesting ends after one level.
uint8_t qba_execute(bool map) {
    if (!semaphore()) return kDiskControllerFailure;
    FarPtr b = at(DriverArea::block);
    uint8_t tag = peek8(b);
    // The length covers only the command bytes in use: 24 for a 6-byte command, 28 for a 10-byte
    // one.
    mailbox_out(tag, 0x01, uint16_t(18 + peek8(b + 1)), phys(b));
    // Cleared before the doorbell, because a completion arriving right after it would otherwise be
    // wiped out.
    hdu().qba_complete = 0;
    outb(port(0xC8D), 0x80);
    int looks = 0;
    while (!hdu().qba_complete) {
        if (++looks > 65535) return kDiskTimeout;
        cl_delay(1);
    }
    hdu().qba_complete = 0;
    // A completion whose tag is not this command's is no success.
    if (inb(port(0xC98)) != tag) return kDiskUndefined;
    uint16_t status = inw(port(0xC9A));
    if (status && map) return qba_status_map(status);
    return uint8_t(status);
}

uint8_t request_sense() {
    qba_block_set(0x40, 6, 18, phys(at(DriverArea::sense)));
    cdb({{0, 0x03}, {1, 0}, {2, 0}, {3, 0}, {4, 0x12}, {5, 0}});
    return qba_execute(false);
}

}  // namespace

uint8_t qba_status_map(uint16_t status) {
    // Fetching the sense data reuses the command block, so the failed command's tag and status
    // must already have been read.
    return qba_status_decode(status, [] {
        request_sense();
        return pcsim::machine().mem().raw(phys(at(DriverArea::sense)), 18).data();
    });
}

// Cylinders and heads count from 0, sectors from 1. With 64 heads and 32 sectors, cylinder 2, head
// 3, sector 5 is (2 * 64 + 3) * 32 + 5 - 1 = 4196.
uint32_t hdu_chs_to_lba(uint16_t cyl, uint8_t head, uint8_t sector) {
    const hd_geometry& g = cur_drive().geometry;
    return (uint32_t(cyl) * g.heads + head) * g.sectors + sector - 1;
}

int qba_scan() {
    HduState& s = hdu();
    s.listed = 0;
    bool any = false;
    for (uint8_t slot = 1; slot <= 8; ++slot) {
        uint16_t base = uint16_t(slot << 12);
        uint8_t code[2] = {inb(uint16_t(base + 0xC80)), inb(uint16_t(base + 0xC81))};
        bool maker = (code[0] == kMakerEisaCode[0] && code[1] == kMakerEisaCode[1]) ||
                     (code[0] == kSecondEisaCode[0] && code[1] == kSecondEisaCode[1]);
        if (!maker || inw(uint16_t(base + 0xC82)) != kProduct) continue;
        any = true;
        // port() takes its slot from here, so this has to precede the mailbox calls. After the
        // scan it holds the last adapter found.
        s.slot = slot;
        uint8_t ids[7];
        std::memset(ids, 0xFF, sizeof ids);
        // Both id fields start as 7, so if no reply is stored, no id is taken. A reply of 0x10
        // gives ids 0 and 1.
        uint16_t reply = 0x7E;
        qba_mailbox(slot, 0x41, 1, 0, &reply);
        if (((reply >> 1) & 7) != 7) ids[0] = uint8_t((reply >> 1) & 7);
        if (((reply >> 4) & 7) != 7) ids[1] = uint8_t((reply >> 4) & 7);
        FarPtr table = at(DriverArea::table);
        for (uint16_t i = 0; i < 14; ++i) poke8(table + i, 0xFF);
        qba_mailbox(slot, 0x02, 14, phys(table), nullptr);
        for (uint8_t id : ids) {
            if (id == 0xFF || s.listed >= 16) continue;
            s.list[s.listed++] = {id, slot};
            // Ids from the reply are listed first; blanking them in the table keeps the second
            // pass from listing them again.
            for (uint16_t k = 0; k < 7; ++k) {
                if (peek8(table + uint16_t(2 * k)) == id) poke8(table + uint16_t(2 * k), 0xFF);
            }
        }
        for (uint16_t k = 0; k < 7; ++k) {
            uint8_t id = peek8(table + uint16_t(2 * k));
            // Type 0x00 is a SCSI direct-access device; entries the adapter left at 0xFF are
            // skipped.
            if (id != 0xFF && peek8(table + uint16_t(2 * k + 1)) == 0x00 && s.listed < 16)
                s.list[s.listed++] = {id, slot};
        }
    }
    s.drive_count = s.listed;
    return any ? 1 : 0;
}

void qba_init() {
    outb(port(0xC8A), 0x00);
    outb(port(0xC8B), 0x00);
    outb(port(0xC8F), 0x80);
    outb(port(0xC8E), 0x80);
}

// A return of 1 means the exchange finished, not that *reply was written: that also takes a
// matching tag and a zero status, so callers preset it. Zero data is replaced by the driver area's
// address.
int qba_mailbox(uint8_t tag, uint8_t command, uint16_t parameter, uint32_t data, uint16_t* reply) {
    if (!semaphore()) return 0;
    mailbox_out(tag, command, parameter, data ? data : uint32_t(area().seg) * 16);
    // The interrupt handler looks for the same bit at 0xC8F and would acknowledge it before the
    // poll below saw it. Each exit from here on must turn interrupts back on.
    pcsim::cli();
    outb(port(0xC8D), 0x80);
    bool done = false;
    for (int i = 0; i < 32768 && !done; ++i) done = inb(port(0xC8F)) & 0x80;
    if (!done) {
        pcsim::sti();
        return 0;
    }
    if (command != 0x02) {
        bool ready = false;
        for (int i = 0; i < 2000 && !ready; ++i) ready = !(inb(port(0xC8B)) & 0x04);
        if (!ready) {
            pcsim::sti();
            return 0;
        }
        if (inb(port(0xC98)) == tag && inb(port(0xC9A)) == 0 && reply) *reply = inw(port(0xC9C));
    }
    outb(port(0xC8F), 0x80);
    outb(port(0xC8B), 0x00);
    pcsim::sti();
    return 1;
}

int qba_irq_setup() {
    HduState& s = hdu();
    uint16_t reply = 0;
    if (!qba_mailbox(s.slot, 0x41, 2, 0, &reply)) return 0;
    s.qba_irq_index = reply & 3;
    uint8_t vector = kVectors[s.qba_irq_index];
    s.qba_hook = pcsim::machine().hook_vector(vector, [](pcsim::Regs& r, const pcsim::Chain& next) {
        HduState& st = hdu();
        if (inb(port(0xC8F)) != 0x80) {
            next(r);  // not ours: the handler it replaced masks or serves the line
            return;
        }
        st.qba_complete = 1;
        outb(port(0xC8F), 0x80);
        outb(port(0xC8B), 0x00);
        // IRQ 5 sits on the master controller; the other three come through the slave and need an
        // end of interrupt at both.
        if (st.qba_irq_index != 2) outb(0xA0, 0x20);
        outb(0x20, 0x20);
    });
    s.qba_hooked = true;
    // Opens IRQ 2, the input through which the slave's interrupts reach the master.
    outb(0x21, uint8_t(s.pic_master & 0xFB));
    switch (s.qba_irq_index) {
        case 0:
            outb(0xA1, uint8_t(s.pic_slave & 0xF7));
            outb(0xA0, 0x20);
            break;
        case 1:
            outb(0xA1, uint8_t(s.pic_slave & 0xFB));
            outb(0xA0, 0x20);
            break;
        case 2:
            outb(0x21, uint8_t(s.pic_master & 0xDF));
            break;
        default:
            outb(0xA1, uint8_t(s.pic_slave & 0x7F));
            outb(0xA0, 0x20);
            break;
    }
    outb(0x20, 0x20);
    return 1;
}

uint8_t qba_test_unit_ready() {
    qba_block_set(0, 6, 0, 0);
    cdb({{0, 0x00}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    return qba_execute(true);
}

// Unmapped: the result is the low byte of the adapter's own status, and no sense data is fetched.
uint8_t qba_rezero() {
    qba_block_set(0, 6, 0, 0);
    cdb({{0, 0x01}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    return qba_execute(false);
}

uint8_t qba_self_test() {
    qba_block_set(0, 6, 0, 0);
    cdb({{0, 0x1D}, {1, 0x04}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    return qba_execute(true);
}

uint8_t qba_seek(uint32_t lba) {
    qba_block_set(0, 10, 0, 0);
    cdb_lba(0x2B, lba, 0);
    return qba_execute(true);
}

uint8_t qba_defect_count(int32_t* count) {
    FarPtr h = at(DriverArea::header);
    for (uint16_t i = 0; i < 4; ++i) poke8(h + i, 0);
    qba_block_set(0x40, 10, 4, phys(h));
    cdb_lba(0x37, 0, 0);
    // Overrides the address bytes: 0x1C asks for the primary and grown lists together, and the
    // 4-byte allocation brings back only the header. Its bytes 2 and 3 hold the list length, at 8
    // bytes a defect: 0x0050 is 80 bytes, so 10 defects. The header was zeroed beforehand, so a
    // command that returns nothing counts as 0.
    cdb({{1, 0}, {2, 0x1C}, {3, 0}, {4, 0}, {5, 0}, {7, 0}, {8, 0x04}});
    qba_execute(true);
    *count = int32_t((peek8(h + 2) * 256 + peek8(h + 3)) >> 3);
    return kDiskOk;
}

uint8_t qba_verify(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count) {
    qba_block_set(0, 10, 0, 0);
    cdb_lba(0x2F, hdu_chs_to_lba(cyl, head, sector), count);
    return qba_execute(true);
}

uint8_t qba_read(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, FarPtr buffer) {
    // Widened before multiplying, since 128 sectors already make 65536 bytes.
    qba_block_set(0x40, 10, uint32_t(count) * 512, phys(buffer));
    cdb_lba(0x28, hdu_chs_to_lba(cyl, head, sector), count);
    return qba_execute(true);
}

uint8_t qba_write(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, FarPtr buffer) {
    qba_block_set(0, 10, uint32_t(count) * 512, phys(buffer));
    cdb_lba(0x2A, hdu_chs_to_lba(cyl, head, sector), count);
    return qba_execute(true);
}

// One unit is 16 KB, or 32 sectors: 4 units are 65536 bytes and 128 sectors. The sector count is
// 16 bits wide, so units must stay below 2048. The address is already physical, not a segment and
// offset.
uint8_t qba_xmem(uint8_t opcode, uint32_t lba, uint16_t units, uint32_t address) {
    qba_block_set(0, 10, uint32_t(units) * 16384, address);
    cdb_lba(opcode, lba, uint16_t(units * 32));
    return qba_execute(true);
}

// The BIOS's 16-byte drive table fills the geometry first; heads, cylinders and sectors are then
// replaced by values worked out from READ CAPACITY, and the other fields keep the BIOS's. If the
// command fails, the result is 0 and the BIOS's values stay in place.
int qba_geometry() {
    hd_drive_rec& d = cur_drive();
    pcsim::Machine& m = pcsim::machine();
    FarPtr table = m.vector(hdu().drive == 0 ? 0x41 : 0x46);
    uint8_t* g = reinterpret_cast<uint8_t*>(&d.geometry);
    for (uint16_t i = 0; i < 16; ++i) g[i] = m.peek8(table + i);
    FarPtr cap = at(DriverArea::capacity);
    qba_block_set(0x40, 10, 8, phys(cap));
    cdb_lba(0x25, 0, 0);
    if (qba_execute(true) != 0) return 0;
    // READ CAPACITY gives the address of the last block, high byte first, not the number of
    // blocks.
    uint32_t last = uint32_t(peek8(cap)) << 24 | uint32_t(peek8(cap + 1)) << 16 |
                    uint32_t(peek8(cap + 2)) << 8 | peek8(cap + 3);
    QbaGeometry q = qba_geometry_of(last);
    d.geometry.heads = q.heads;
    d.geometry.cylinders = q.cylinders;
    d.geometry.sectors = q.sectors;
    d.capacity = q.capacity_mb;
    return 1;
}
