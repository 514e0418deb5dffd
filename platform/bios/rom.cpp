#include "platform/bios/rom.hpp"

#include <algorithm>

#include "platform/bios/rom_layout.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/stub_ids.hpp"

namespace pcsim {

namespace {

// The 6845 register sets of the CGA and MDA modes (INT 1Dh): 40x25, 80x25, graphics, monochrome;
// then the page sizes, the columns of modes 0-7 and the values for the CGA's mode control port.
constexpr uint8_t kVideoParams[] = {
    0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x71,
    0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x38, 0x28,
    0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x61, 0x50, 0x52,
    0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x10,
    0x00, 0x40, 0x00, 0x40,                          // page sizes 0800h, 1000h,
                                                     // 4000h, 4000h
    0x28, 0x28, 0x50, 0x50, 0x28, 0x28, 0x50, 0x50,  // columns
    0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29,  // mode control values
};

// 1.44 MB diskette: step rate and head unload, head load and DMA, motor-off delay in ticks, 512-byte
// sectors, 18 a track, gap, data length, format gap, filler, head settle, motor start.
constexpr uint8_t kDisketteParams[] = {0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};
// The same for 360 KB (and 720 KB) and 1.2 MB media.
constexpr uint8_t kDiskette360[] = {0xDF, 0x02, 0x25, 0x02, 0x09, 0x2A, 0xFF, 0x50, 0xF6, 0x0F, 0x08};
constexpr uint8_t kDiskette1200[] = {0xDF, 0x02, 0x25, 0x02, 0x0F, 0x1B, 0xFF, 0x54, 0xF6, 0x0F, 0x08};

// INT 15h AH=C0h: length, model, submodel, revision, feature bytes (slave 8259, real-time clock,
// INT 15h AH=4Fh called by INT 09h, extended BIOS data area allocated).
constexpr uint8_t kConfigTable[] = {0x08, 0x00, kModelAt, kSubmodel, kBiosRevision,
                                    0x74, 0x00, 0x00,     0x00,      0x00};

// The VGA's static functionality: modes 0-7, 0Dh-13h; 200, 350 and 400 scan lines; 8 character
// blocks, 2 active; palette, colour, cursor emulation, blink, font functions.
constexpr uint8_t kVideoStatic[] = {0xFF, 0xE0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x07,
                                    0x08, 0x02, 0xFF, 0x0E, 0x00, 0x00, 0x00, 0x00};

// Power-on starts at F000:E05B.
constexpr uint8_t kResetJump[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};

}  // namespace

void RomImage::load(const Memory& mem) {
    mem.read_block(uint32_t(seg_) << 4, bytes_);
}

void RomImage::store(Memory& mem) const {
    mem.rom_write_block(uint32_t(seg_) << 4, bytes_);
}

void RomImage::put(uint16_t off, std::span<const uint8_t> bytes) {
    size_t n = std::min(bytes.size(), size_t(0x10000 - off));
    std::copy_n(bytes.begin(), n, bytes_.begin() + off);
}

void RomImage::put_text(uint16_t off, std::string_view text) {
    put(off, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void RomImage::put16(uint16_t off, uint16_t v) {
    bytes_[off] = uint8_t(v);
    bytes_[uint16_t(off + 1)] = uint8_t(v >> 8);
}

void RomImage::fix_checksum(uint16_t fix_off) {
    put16(fix_off, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < bytes_.size(); i += 2) sum = uint16_t(sum + (bytes_[i] | (bytes_[i + 1] << 8)));
    put16(fix_off, uint16_t(0x10000 - sum));
}

uint16_t rom_word_sum(const Memory& mem, uint16_t seg) {
    uint16_t sum = 0;
    uint32_t base = uint32_t(seg) << 4;
    for (uint32_t i = 0; i < 0x10000; i += 2) sum = uint16_t(sum + mem.read16(base + i));
    return sum;
}

void fix_bios_rom_checksum(Machine& m) {
    RomImage bios(kBiosSeg);
    bios.load(m.mem());
    bios.fix_checksum(kRomChecksumFix);
    bios.store(m.mem());
}

void build_roms(Machine& m) {
    RomImage bios(kBiosSeg);
    bios.store(m.mem());
    // Every built-in id gets its stub now, so that a later write of one leaves the checksum intact.
    for (uint16_t id = 0; id < kMaxBuiltins; ++id) m.write_builtin_stub(id);
    bios.load(m.mem());

    bios.put(kRomVideoParams, kVideoParams);
    bios.put(kRomVideoStatic, kVideoStatic);
    bios.put(kRomDisketteParams, kDisketteParams);
    bios.put(kRomDiskette360, kDiskette360);
    bios.put(kRomDiskette1200, kDiskette1200);
    bios.put(kRomDiskette720, kDiskette360);
    bios.put(kRomConfigTable, kConfigTable);
    // Feature byte 1 bit 1: a Micro Channel bus.
    if (m.profile().root().get_bool("machine.mca", false))
        bios.put8(uint16_t(kRomConfigTable + 5), kConfigTable[5] | 0x02);
    std::array<uint8_t, 2048> font = rom_font_8x8();
    bios.put(kRomFont8Low, std::span(font).first(1024));
    bios.put(kRomFont8High, std::span(font).subspan(1024));
    bios.put(kRomResetVector, kResetJump);
    bios.put(kRomPowerOnEntry, stub_bytes({kBiosPowerOnEntry, 0, {}}));
    add_identification(bios, m.profile());
    add_fixed_disk_tables(bios, m);
    bios.fix_checksum(kRomChecksumFix);
    bios.store(m.mem());

    RomImage abios(kAbiosSeg);
    abios.fill(0xFF);
    abios.fix_checksum(kAbiosChecksumFix);
    abios.store(m.mem());
}

}  // namespace pcsim
