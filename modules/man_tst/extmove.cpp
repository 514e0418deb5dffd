// The block move's descriptor table lives in a DOS memory block of the program, as the BIOS reads
// it through ES:SI: six descriptors, the source at 10h and the destination at 18h.

#include <cstddef>

#include "modules/man_tst/dosblock.hpp"
#include "modules/man_tst/manlib.hpp"
#include "platform/machine/program_io.hpp"
#include "window/clfatal.hpp"

namespace {

struct [[gnu::packed]] MoveDescriptor {
    uint16_t limit;
    uint16_t base_low;
    uint8_t base_mid;
    uint8_t access;
    uint8_t flags;
    uint8_t base_high;
};
static_assert(sizeof(MoveDescriptor) == 8);
static_assert(offsetof(MoveDescriptor, base_mid) == 4 && offsetof(MoveDescriptor, base_high) == 7);

struct [[gnu::packed]] MoveTable {
    MoveDescriptor d[6];
};
static_assert(sizeof(MoveTable) == 48);
// Descriptors are 8 bytes, so d[2] sits at 10h and d[3] at 18h.
inline constexpr uint16_t kSourceAt = 0x10, kDestinationAt = 0x18;
static_assert(offsetof(MoveTable, d[2]) == kSourceAt && offsetof(MoveTable, d[3]) == kDestinationAt);

uint16_t table_segment() {
    static uint16_t seg = 0;
    if (seg == 0) {
        // Rounded up to whole paragraphs: (48 + 15) / 16 = 3. The block is taken and zeroed on the
        // first call only; later moves rewrite just the source and destination descriptors.
        seg = dos_block_or_die((sizeof(MoveTable) + 15) / 16);
        for (uint16_t i = 0; i < sizeof(MoveTable); ++i) pcsim::pokeb({seg, i}, 0);
    }
    return seg;
}

// The 32-bit address is split over three fields. For 00123456h, low is 3456h and high is 0012h,
// giving base_mid 12h and base_high 00h. Access 93h is a present, writable data segment, and C0h
// counts the limit in 4 KB pages.
void put_descriptor(uint16_t seg, uint16_t at, uint16_t low, uint16_t high) {
    pcsim::pokew({seg, at}, 0xFFFF);
    pcsim::pokew({seg, uint16_t(at + 2)}, low);
    pcsim::pokeb({seg, uint16_t(at + 4)}, uint8_t(high));
    pcsim::pokeb({seg, uint16_t(at + 5)}, 0x93);
    pcsim::pokeb({seg, uint16_t(at + 6)}, 0xC0);
    pcsim::pokeb({seg, uint16_t(at + 7)}, uint8_t(high >> 8));
}

}  // namespace

uint16_t ext_block_move(uint16_t src_low, uint16_t src_high, uint16_t dst_low, uint16_t dst_high,
                        uint16_t words) {
    uint16_t seg = table_segment();
    put_descriptor(seg, kSourceAt, src_low, src_high);
    put_descriptor(seg, kDestinationAt, dst_low, dst_high);
    pcsim::Regs r;
    r.set_ah(0x87);
    r.set_cx(words);
    r.es = seg;
    r.set_si(0);
    pcsim::intr(0x15, r);
    // The BIOS puts its status in AH, the high byte of this value; the carry flag is not passed
    // on.
    return r.ax();
}
