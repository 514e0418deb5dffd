/*
 * Builds a new machine's CMOS bytes from its profile in layers, each able to overwrite the one
 * before. Derived values such as memory sizes and drive types go in first, then the profile's
 * register overrides, and the checksums last so that they cover the final contents. The sum is
 * stored before the CRC is taken because the CRC's range includes the sum's two bytes.
 */
#include "platform/devices/cmos_image.hpp"

#include <algorithm>
#include <bitset>

#include "platform/devices/disk_spec.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// Keeps only the low 16 bits of the value, so callers must cap larger ones themselves.
void put16(uint8_t* cmos, int reg, uint32_t v) {
    cmos[reg] = uint8_t(v);
    cmos[reg + 1] = uint8_t(v >> 8);
}

uint8_t diskette_type(const ProfileTable& root, const char* key) {
    int64_t t = root.get_int(key, 0);
    if (t < 0 || t > 15) root.fail(key, "a CMOS diskette type is 0-15");
    return uint8_t(t);
}

uint8_t display_bits(const ProfileTable& root) {
    std::string a = root.get_string("video.adapter", "vga");
    if (a == "cga") return kCmosEquipDisplayCga80;
    if (a == "mda") return kCmosEquipDisplayMono;
    return kCmosEquipDisplayOwnBios;
}

}  // namespace

// Thirty registers of at most 255 add up to 7650, so the 16-bit sum cannot wrap.
uint16_t cmos_sum(const uint8_t* cmos) {
    uint16_t sum = 0;
    for (int r = kCmosSumFirst; r <= kCmosSumLast; ++r) sum = uint16_t(sum + cmos[r]);
    return sum;
}

uint16_t crc16_ccitt_false(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t v : bytes) {
        crc ^= uint16_t(v << 8);
        // The bit about to be shifted out decides whether the polynomial is folded in.
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

uint16_t cmos_crc(const uint8_t* cmos) {
    return crc16_ccitt_false({cmos + kCmosSumFirst, kCmosCrcLast - kCmosSumFirst + 1});
}

bool cmos_has_century(const Profile& profile) {
    // A profile without the key counts as an EISA machine.
    return profile.root().get_bool("machine.eisa", true);
}

// For 13312 KB (13 MB) one 8 MB bank sets bit 0 in both masks, two 2 MB banks set bits 1 and 2 in
// banks alone, and the last 1 MB is dropped, giving 07h and 01h. Memory beyond eight banks is left
// out likewise.
void memory_banks(uint32_t total_kb, uint8_t& banks, uint8_t& eight_mb) {
    constexpr uint32_t kEight = 8 * 1024, kTwo = 2 * 1024;
    banks = eight_mb = 0;
    int bit = 0;
    for (; bit < 8 && total_kb >= kEight; ++bit, total_kb -= kEight) {
        banks |= uint8_t(1 << bit);
        eight_mb |= uint8_t(1 << bit);
    }
    for (; bit < 8 && total_kb >= kTwo; ++bit, total_kb -= kTwo) banks |= uint8_t(1 << bit);
}

void cmos_power_on_image(const Profile& profile, uint8_t* cmos, unsigned year) {
    const ProfileTable& root = profile.root();
    // Starts at register A so that the clock registers below it keep the caller's values.
    std::fill(cmos + rtc::kRegA, cmos + 128, 0);
    cmos[rtc::kRegA] = rtc::kDividerRun | rtc::kRate1024Hz;
    cmos[rtc::kRegB] = rtc::k24Hour;  // BCD, no interrupts
    cmos[rtc::kRegD] = rtc::kValidRam;
    uint8_t a = diskette_type(root, "post.diskette_a"), b = diskette_type(root, "post.diskette_b");
    cmos[kCmosDisketteTypes] = uint8_t(a << 4 | b);
    int drives = (a != 0) + (b != 0);
    // Two drives give 41h before the display bits; without a drive, bits 0, 6 and 7 stay clear.
    cmos[kCmosEquipment] =
        uint8_t((drives ? kCmosEquipDiskettes | (drives - 1) << 6 : 0) | display_bits(root));
    if (root.get_bool("coprocessor.x87", false)) cmos[kCmosEquipment] |= kCmosEquipCoprocessor;
    if (root.get_bool("coprocessor.weitek", false)) cmos[kCmosBoardOptions] |= kCmosWeitekPresent;
    if (root.get_bool("i860.present", false)) cmos[kCmosBoardOptions] |= kCmosI860Present;
    // Capped because a word holds at most 65535 KB; 65536 would be stored as 0. The bank masks
    // below take the uncapped size.
    uint32_t ext = std::min<uint32_t>(profile.extended_memory_kb(), 0xFFFF);
    put16(cmos, kCmosBaseMemory, profile.base_memory_kb());
    put16(cmos, kCmosExtendedMemory, ext);
    put16(cmos, kCmosPostExtendedMemory, ext);
    memory_banks(1024 + profile.extended_memory_kb(), cmos[kCmosMemoryBanks], cmos[kCmosBankSizes]);
    cmos[kCmosShadow] = kCmosShadowVideoRom;
    // 1994 gives 19h. Without a century this register belongs to the CRC, written at the end.
    if (cmos_has_century(profile)) cmos[kCmosCentury] = uint8_t((year / 1000 % 10) << 4 | (year / 100 % 10));
    if (root.has("system_board")) cmos[kCmosCacheOn] = 0x01;

    // Fixed-disk types of BIOS drives 80h and 81h: a nibble of 0Fh says "see 19h or 1Ah".
    const DiskConfig config = read_disk_config(profile);  // the list points into it
    std::vector<const DiskSpec*> disks = bios_drive_list(config);
    for (size_t k = 0; k < disks.size() && k < 2; ++k) {
        // SCSI disks get type 46 as the first drive and 47 as the second, whatever their own type
        // field says.
        int type = disks[k]->kind == DiskKind::scsi ? int(46 + k) : disks[k]->cmos_type;
        if (config.mca) {  // an MCA machine keeps each drive's type in 11h + drive
            cmos[0x11 + k] = uint8_t(type);
            continue;
        }
        uint8_t nibble = uint8_t(type >= 15 ? 0x0F : type);
        // Each drive replaces its own nibble and keeps the other's. A first drive of type 46 puts
        // 0Fh in the high nibble and 2Eh in 19h.
        cmos[0x12] = uint8_t(k == 0 ? (cmos[0x12] & 0x0F) | nibble << 4 : (cmos[0x12] & 0xF0) | nibble);
        if (type >= 15) cmos[k == 0 ? 0x19 : 0x1A] = uint8_t(type);
    }

    // Remembers which registers the profile gave, so that a deliberately wrong checksum survives.
    std::bitset<128> set;
    for (const ProfileTable& o : root.tables("post.cmos")) {
        o.check_keys({"register", "value"});
        if (!o.has("register") || !o.has("value"))
            o.fail("register", "a CMOS override needs register and value");
        int64_t reg = o.get_int("register", 0), v = o.get_int("value", 0);
        // Registers below this limit belong to the clock, and the upper limit keeps the index
        // inside the 128 bytes.
        if (reg < rtc::kClockRegisters || reg > 0x7F)
            o.fail("register", "CMOS registers 0Eh-7Fh can be given");
        if (v < 0 || v > 0xFF) o.fail("value", "a byte is 0-255");
        // When a register is given twice, the later entry wins.
        cmos[reg] = uint8_t(v);
        set.set(size_t(reg));
    }
    // One overridden byte is enough to leave both bytes of the pair uncomputed.
    if (!set[kCmosChecksum] && !set[kCmosChecksum + 1]) {
        uint16_t sum = cmos_sum(cmos);
        cmos[kCmosChecksum] = uint8_t(sum >> 8);
        cmos[kCmosChecksum + 1] = uint8_t(sum);
    }
    if (!cmos_has_century(profile) && !set[kCmosCrc] && !set[kCmosCrc + 1]) {
        uint16_t crc = cmos_crc(cmos);
        cmos[kCmosCrc] = uint8_t(crc >> 8);
        cmos[kCmosCrc + 1] = uint8_t(crc);
    }
}

}  // namespace pcsim
