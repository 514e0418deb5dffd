// Function 0200h: the records back into CMOS, every value checked before the first write.
#include "apps/mainmenu/cmos_access.hpp"
#include "overlay/boardovl/module.hpp"

namespace boardovl {
namespace {

using mainmenu::cmos_read;
using mainmenu::cmos_write;

// Selection bytes of the Special Regions record, in the order of its SUBFUNCTION lines.
enum Special { kRemap, kCacheRemap, kShadowD800, kShadowD000, kShadowC800, kShadowC000, kCache8, kCache12 };

constexpr uint8_t kNotPresent = 37;
constexpr uint16_t kMaxRange = 992;  // 63 MB of extended memory
constexpr uint16_t kMaxI860Mb = 32;

struct Choices {
    uint8_t drive[4], display, base, test, special[8], weitek, limit;
    uint16_t range, i860_mb;
};

// Takes a copy, so the values checked by valid() are the ones written. The mouse port, reserved
// memory, and the I860's presence and IRQ are not read, so edits to them never reach CMOS.
Choices read_choices(const Module& mod) {
    Choices c{};
    // Relies on the four drives being consecutive in enum Fn.
    for (int d = 0; d < 4; ++d) c.drive[d] = mod.selection(kDriveA + d, 0);
    c.display = mod.selection(kDisplay, 0);
    c.base = mod.selection(kBaseMemory, 0);
    c.test = mod.selection(kMemoryTest, 0);
    for (int i = 0; i < 8; ++i) c.special[i] = mod.selection(kSpecial, i);
    c.weitek = mod.selection(kWeitek, 0);
    c.limit = mod.selection(kLimit16, 0);
    c.range = mod.selection_word(kExtendedMemory, 1);
    c.i860_mb = mod.selection_word(kI860, 2);
    return c;
}

// Each limit is the number of choices in the CFG text. The records lie in memory the caller can
// change, so values that load kept in range are checked again.
bool valid(const Choices& c) {
    if (c.drive[0] >= 5 || c.drive[1] >= 5 || c.drive[2] >= 38 || c.drive[3] >= 38) return false;
    if (c.display >= 4 || c.base >= 2 || c.test >= 4 || c.weitek >= 2 || c.limit >= 2) return false;
    for (uint8_t s : c.special)
        if (s >= 2) return false;
    return c.range <= kMaxRange && c.i860_mb <= kMaxI860Mb;
}

// The hard disks' registers 12h, 19h, 1Ah and 25h.
void store_hard_disks(const Choices& c) {
    // Register 25h is read first because only its low four bits, two per drive, are replaced.
    uint8_t r12 = 0, ext[2] = {0, 0}, r25 = cmos_read(0x25);
    for (int which = 0; which < 2; ++which) {
        const uint8_t choice = c.drive[2 + which];
        const int shift = which == 0 ? 4 : 0;
        r25 = uint8_t(r25 & ~(3 << (2 * which)));
        uint8_t nibble = 0;
        if (choice == kNotPresent) {
            // Leaves the drive's nibble, extended type and SCSI bits all zero, which hard_disk()
            // reads back as Not Present.
            continue;
        } else if (choice <= 3) {
            // The inverse of hard_disk(): C with choice 2 gives high nibble 0Fh in 12h, 2Eh in 19h
            // and 2 in bits 0-1 of 25h.
            nibble = 0x0F;
            ext[which] = which == 0 ? 0x2E : 0x2F;
            r25 = uint8_t(r25 | choice << (2 * which));
        } else if (choice <= 17) {
            // Choices 4-17 are types 1-14, held in the nibble alone.
            nibble = uint8_t(choice - 3);
        } else {
            nibble = 0x0F;
            // Choice 18 is type 16, so the offset is 2 from here on.
            ext[which] = uint8_t(choice - 2);
        }
        r12 = uint8_t(r12 | nibble << shift);
    }
    cmos_write(r12, 0x12);
    cmos_write(ext[0], 0x19);
    cmos_write(ext[1], 0x1A);
    cmos_write(r25, 0x25);
}

// The lowest bank present's size in KB: 8 MB or 2 MB, 0 with no bank.
uint32_t lowest_bank_kb() {
    uint8_t banks = cmos_read(0x20), sizes = cmos_read(0x21);
    for (int b = 0; b < 8; ++b)
        if ((banks >> b) & 1) return ((sizes >> b) & 1) ? 8192 : 2048;
    return 0;
}

void store_memory(const Choices& c) {
    const uint16_t base = c.base ? 0x0280 : 0x0200;
    cmos_write(uint8_t(base), 0x15);
    cmos_write(uint8_t(base >> 8), 0x16);
    // True for the second choice: Enabled for remapping and the shadows, but Disabled for the
    // cache regions.
    auto on = [&c](int i) { return c.special[i] != 0; };
    uint8_t r1d = uint8_t((c.base ? 0x10 : 0) | (on(kShadowD800) ? 0x02 : 0) | (on(kShadowD000) ? 0x04 : 0) |
                          (on(kShadowC800) ? 0x08 : 0) | (on(kShadowC000) ? 0x20 : 0));
    cmos_write(r1d, 0x1D);
    uint32_t ext_kb = 1024 + 64u * c.range;
    // Adds the first megabyte: range 96 is 7168 KB of extended memory and 8192 KB in total.
    const uint32_t top_kb = ext_kb + 1024;
    const uint32_t bank = lowest_bank_kb();
    uint8_t r1e = 0;
    // Remapping needs a total that is a multiple of the lowest bank's size. With 8192 KB, 1Eh gets
    // 8; 512 KB base, no shadows and the 8 - 12 MB cache enabled then add 448 KB, so 17h and 18h
    // hold 7616, or 1DC0h.
    if (bank && top_kb % bank == 0 && on(kRemap)) {
        r1e = uint8_t(top_kb / 1024);
        ext_kb += 128;
        // Each further step only when the one before it applied.
        if (!on(kShadowD800) && !on(kShadowD000)) {
            ext_kb += 64;
            if (!on(kShadowC800) && c.base == 0) {
                ext_kb += 128;
                if (!on(kShadowC000)) {
                    ext_kb += 64;
                    if (!on(kCache8)) ext_kb += 64;
                }
            }
        }
    }
    cmos_write(r1e, 0x1E);
    cmos_write(uint8_t(ext_kb), 0x17);
    cmos_write(uint8_t(ext_kb >> 8), 0x18);
    cmos_write(uint8_t(ext_kb >> 16), 0x1B);
}

}  // namespace

// Refuses before the first write, so a return of 1 leaves CMOS untouched. Nothing is undone later,
// which is why the checks must stay ahead of the writes.
uint16_t ovl_store(Module& mod) {
    if (!mod.byte(mod.map().loaded_flag) || !mod.board_id_matches()) return 1;
    const Choices c = read_choices(mod);
    if (!valid(c)) return 1;
    cmos_write(uint8_t(c.drive[0] << 4 | c.drive[1]), 0x10);
    store_hard_disks(c);
    const int drives = (c.drive[0] != 0) + (c.drive[1] != 0);
    // Bits 6-7 hold the number of diskette drives less one, and bit 0 says whether there are any.
    // Two drives with EGA/VGA give 43h; with no drive the count wraps to 3 and bit 0 is clear.
    cmos_write(uint8_t(((drives - 1) & 3) << 6 | c.display << 4 | 0x02 | (drives ? 0x01 : 0)), 0x14);
    cmos_write(uint8_t((c.limit ? 0x80 : 0) | (c.special[kCacheRemap] ? 0x20 : 0) |
                       (c.special[kCache12] ? 0x10 : 0) | (c.special[kCache8] ? 0x08 : 0) | c.test),
               0x1C);
    // Only bit 0 changes; bit 1, which load reads as the I860's presence, is kept.
    cmos_write(uint8_t((cmos_read(0x34) & ~1) | c.weitek), 0x34);
    store_memory(c);
    // Back to KB: the largest size, 32 MB, is 8000h and still fits in 16 bits.
    const uint16_t i860 = uint16_t(c.i860_mb * 1024);
    cmos_write(uint8_t(i860), 0x23);
    cmos_write(uint8_t(i860 >> 8), 0x24);
    // Must follow the writes to 10h-2Dh, the registers that the load check sums; those below lie
    // outside that range.
    mainmenu::cmos_update_checksum();
    cmos_write(0xA6, 0x0A);
    cmos_write(0x02, 0x0B);
    // Keeps bit 2 alone, which clears the power-lost and bad-checksum bits; left set, they would
    // make the next load write the defaults over these settings.
    cmos_write(uint8_t(cmos_read(0x0E) & 0x04), 0x0E);
    return 0;
}

}  // namespace boardovl
