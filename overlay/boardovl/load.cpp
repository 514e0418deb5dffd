// Function 0: the records from CMOS. Every loaded selection is one of its function's choices.
#include "apps/mainmenu/cmos_access.hpp"
#include "overlay/boardovl/module.hpp"
#include "platform/machine/machine.hpp"

namespace boardovl {
namespace {

using mainmenu::cmos_read;

constexpr uint16_t kSysboardPort = 0x0C00;
// While this bit reads 0, a bad checksum alone does not make CMOS invalid.
constexpr uint8_t kSysboardBit7 = 0x80;
constexpr uint8_t kDiagPowerLost = 0x80, kDiagChecksumBad = 0x40;
constexpr uint8_t kNotPresent = 37;
// The equipment word of the BIOS data area, whose bit 2 reports a pointing device.
const pcsim::FarPtr kEquipment{0x40, 0x10};
constexpr uint8_t kEquipMouse = 0x04;

bool bit(uint8_t v, int n) {
    return (v >> n) & 1;
}

// Adds registers 10h-2Dh in 16 bits and compares the sum with the stored one, high byte in 2Eh and
// low byte in 2Fh.
bool checksum_bad() {
    uint16_t sum = 0;
    for (uint16_t r = 0x10; r <= 0x2D; ++r) sum = uint16_t(sum + cmos_read(r));
    return sum != uint16_t(cmos_read(0x2E) << 8 | cmos_read(0x2F));
}

// Nibbles 5-15 have no choice in the CFG text, so they load as 0, Not Present.
uint8_t diskette(uint8_t nibble) {
    return nibble > 4 ? 0 : nibble;
}

// The hard-disk rule: `which` 0 for C (12h bits 4-7, 19h, 25h bits 0-1), 1 for D.
uint8_t hard_disk(int which) {
    uint8_t nibble = which == 0 ? cmos_read(0x12) >> 4 : cmos_read(0x12) & 0x0F;
    if (nibble == 0) return kNotPresent;
    // Types 1-14 fit in the nibble itself and follow the four SCSI choices: type 1 is choice 4.
    if (nibble < 15) return uint8_t(nibble + 3);
    uint8_t ext = cmos_read(which == 0 ? 0x19 : 0x1A);
    // This marker in the extended type register, different for C and D, means SCSI; the drive's
    // two bits of 25h then pick choice 0-3.
    if (ext == (which == 0 ? 0x2E : 0x2F)) return uint8_t((cmos_read(0x25) >> (2 * which)) & 3);
    // The sum is an int, so even FFh cannot wrap: type 24 gives 26, and 35 or more ends at Not
    // Present.
    return ext + 2 > kNotPresent ? kNotPresent : uint8_t(ext + 2);
}

// Total memory in MB from the banks of 20h and 21h.
unsigned memory_mb() {
    uint8_t banks = cmos_read(0x20), sizes = cmos_read(0x21);
    unsigned mb = 0;
    // A set bit in 20h marks a bank as present, and the same bit in 21h makes it 8 MB instead of 2
    // MB, so the total is at most 64.
    for (int b = 0; b < 8; ++b)
        if (bit(banks, b)) mb += bit(sizes, b) ? 8 : 2;
    return mb;
}

// INT 15h D801h for slot 12h, function 0: 1 for IRQ 15, 2 for 10, 3 for 5, else 0.
uint8_t i860_irq(Module& mod) {
    const size_t buf = mod.map().eisa_buffer;
    // Cleared first so that bytes the call leaves alone read as zero; byte 22h then fails its test
    // below and the result is 0.
    for (size_t i = 0; i < kEisaBufferSize; ++i) mod.set_byte(buf + i, 0);
    pcsim::Regs r;
    r.set_ax(0xD801);
    r.set_cx(0x0012);
    r.ds = mod.at(buf).seg;
    r.set_si(mod.at(buf).off);
    mod.machine().intr(0x15, r);
    // An error with AH = 87h still has its buffer examined; other errors fall back to the first
    // choice, IRQ 11.
    if (r.cf() && r.ah() != 0x87) return 0;
    if ((mod.byte(buf + 0x22) & 0x04) == 0) return 0;
    switch (mod.byte(buf + 0xB2) & 0x0F) {
        case 15:
            return 1;
        case 10:
            return 2;
        case 5:
            return 3;
        default:
            return 0;
    }
}

// Stores the offset word first and the segment after it, the x86 far pointer layout.
void put_far(Module& mod, pcsim::FarPtr at, pcsim::FarPtr value) {
    mod.machine().poke16(at, value.off);
    mod.machine().poke16(at + 2, value.seg);
}

void fill_records(Module& mod) {
    const size_t base = mod.map().records;
    for (size_t i = 0; i < kRecordsSize; ++i) mod.set_byte(base + i, 0);
    for (int f = 0; f < kFunctions; ++f) {
        // Each record begins with a far pointer to the next, and the last one holds 0:0.
        pcsim::FarPtr next = f + 1 < kFunctions ? mod.at(base + record_offset(f + 1)) : pcsim::FarPtr{};
        put_far(mod, mod.at(base + record_offset(f)), next);
    }
    uint8_t r10 = cmos_read(0x10), r14 = cmos_read(0x14), r1c = cmos_read(0x1C), r1d = cmos_read(0x1D);
    uint8_t r34 = cmos_read(0x34);
    mod.set_selection(kDriveA, 0, diskette(r10 >> 4));
    mod.set_selection(kDriveB, 0, diskette(r10 & 0x0F));
    mod.set_selection(kDriveC, 0, hard_disk(0));
    mod.set_selection(kDriveD, 0, hard_disk(1));
    mod.set_selection(kDisplay, 0, (r14 >> 4) & 3);
    // Only 0200h, 512 KB, selects the first choice; other values load as 640KB.
    mod.set_selection(kBaseMemory, 0, uint16_t(cmos_read(0x16) << 8 | cmos_read(0x15)) == 0x0200 ? 0 : 1);
    unsigned mb = memory_mb();
    // Total memory becomes 64 KB steps above 1 MB of extended memory: 8 MB gives 8 * 16 - 32 = 96,
    // which is 7 MB. The smallest nonzero total, 2 MB, gives 0, so the subtraction cannot go
    // negative.
    uint16_t range = mb == 0 ? 0 : uint16_t((mb * 16 - 32) & 0x3FF);
    mod.set_selection(kExtendedMemory, 1, uint8_t(range));
    mod.set_selection(kExtendedMemory, 2, uint8_t(range >> 8));
    mod.set_selection(kMemoryTest, 0, r1c & 3);
    // In the order of the SUBFUNCTION lines; enum Special in store.cpp names the same positions.
    const uint8_t special[8] = {cmos_read(0x1E) != 0 ? uint8_t(1) : uint8_t(0),
                                uint8_t(bit(r1c, 5)),
                                uint8_t(bit(r1d, 1)),
                                uint8_t(bit(r1d, 2)),
                                uint8_t(bit(r1d, 3)),
                                uint8_t(bit(r1d, 5)),
                                uint8_t(bit(r1c, 3)),
                                uint8_t(bit(r1c, 4))};
    for (int i = 0; i < 8; ++i) mod.set_selection(kSpecial, i, special[i]);
    mod.set_selection(kMousePort, 0, (mod.machine().peek16(kEquipment) & kEquipMouse) ? 1 : 0);
    mod.set_selection(kI860, 0, uint8_t(bit(r34, 1)));
    mod.set_selection(kI860, 1, i860_irq(mod));
    // 24h and 23h hold the size in KB, high byte in 24h; a size above 32 MB is outside the CFG
    // range and loads as 0.
    uint16_t i860_mb = uint16_t(uint16_t(cmos_read(0x24) << 8 | cmos_read(0x23)) / 1024);
    if (i860_mb > 32) i860_mb = 0;
    mod.set_selection(kI860, 2, uint8_t(i860_mb));
    mod.set_selection(kI860, 3, uint8_t(i860_mb >> 8));
    mod.set_selection(kWeitek, 0, uint8_t(bit(r34, 0)));
    mod.set_selection(kLimit16, 0, uint8_t(bit(r1c, 7)));
}

}  // namespace

// Fills the result block, repairs CMOS if it is invalid, then reads the records from it. The
// repair must come before fill_records(), or the records would show the old contents.
void ovl_load(Module& mod, pcsim::FarPtr params) {
    pcsim::Machine& m = mod.machine();
    m.poke16(params + 4, 0x0100);
    const MemoryMap& map = mod.map();
    for (size_t i = 0; i < kResultSize; ++i) mod.set_byte(map.result + i, 0);
    mod.set_byte(map.result + 2, 0xFF);
    put_far(mod, mod.at(map.result + 4), mod.at(kCfgOffset));
    put_far(mod, mod.at(map.result + 8), mod.at(map.records));

    uint8_t diag = cmos_read(0x0E);
    bool invalid = ((m.in8(kSysboardPort) & kSysboardBit7) && checksum_bad()) ||
                   (diag & (kDiagPowerLost | kDiagChecksumBad));
    // On another board the defaults are not written, and the records are filled from CMOS as it
    // stands.
    if (invalid && mod.board_id_matches()) {
        mainmenu::cmos_write_list(mod.at(kDefaultsOffset), kDefaultPairs);
        mainmenu::cmos_update_checksum();
    }
    fill_records(mod);
    m.poke8(params + 9, uint8_t(m.peek8(params + 9) & ~kByte9Cleared));
    put_far(mod, params + 30, mod.at(map.result));
    // Set last; ovl_store() refuses to run until it is there.
    mod.set_byte(map.loaded_flag, 1);
}

}  // namespace boardovl
