// The SCSI adapter BIOS's own INT 13h functions on its disks: 1Ah format unit and D0h with AL =
// 07h reassign blocks, 0Bh C/H/S to block address, 0Eh read defect data, 10h query, 11h the
// feature switch. The feature flag is byte 6Ch of the extended BIOS data area.

#include <algorithm>
#include <vector>

#include "platform/bios/ebda.hpp"
#include "platform/bios/fixed_disk_vendor.hpp"
#include "platform/devices/scsi_disk.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint8_t kOk = 0x00;
constexpr uint8_t kBadCommand = 0x01;
constexpr uint8_t kSectorNotFound = 0x04;
constexpr uint8_t kBadSector = 0x0A;

// 1Ah: FORMAT UNIT with AL's FmtData (10h) and CmpLst (08h), the CX blocks listed at ES:BX.
uint8_t format_unit(Machine& m, ScsiDisk& disk, const Regs& r) {
    uint8_t cdb[6] = {0x04, uint8_t(r.al() & 0x18), 0, 0, 0, 0};
    uint32_t blocks = std::min<uint32_t>(r.cx(), 256);
    std::vector<uint8_t> list(4 + blocks * 4, 0);
    list[2] = uint8_t((blocks * 4) >> 8);
    list[3] = uint8_t(blocks * 4);
    uint32_t at = m.mem().linear({r.es, r.bx()});
    for (uint32_t i = 0; i < blocks * 4; ++i) list[4 + i] = m.mem().read8(at + i);
    return disk.execute(cdb, list) == kScsiGood ? kOk : kBadSector;
}

// D0h AL=07h: REASSIGN BLOCKS with the CX bytes at ES:BX (the header and big-endian LBAs).
uint8_t reassign(Machine& m, ScsiDisk& disk, const Regs& r) {
    if (r.cx() < 4) return kBadCommand;
    std::vector<uint8_t> list(r.cx());
    uint32_t at = m.mem().linear({r.es, r.bx()});
    for (uint32_t i = 0; i < list.size(); ++i) list[i] = m.mem().read8(at + i);
    uint8_t cdb[6] = {0x07, 0, 0, 0, 0, 0};
    return disk.execute(cdb, list) == kScsiGood ? kOk : kSectorNotFound;
}

uint8_t read_defect_data(Machine& m, ScsiDisk& disk, const Regs& r) {
    uint8_t cdb[10] = {0x37, 0, uint8_t(r.dh()), 0, 0, 0, 0, uint8_t(r.cx() >> 8), uint8_t(r.cx()), 0};
    std::vector<uint8_t> data(r.cx(), 0);
    if (disk.execute(cdb, data) != kScsiGood) return kBadSector;
    m.mem().write_block(m.mem().linear({r.es, r.bx()}), data);
    return kOk;
}

}  // namespace

uint8_t scsi_vendor_function(Machine& m, Regs& r, ScsiDisk& disk, const Fdpt& g) {
    const uint32_t feature = ebda_base(m) + kEbdaScsiFeature;
    if (r.ah() == 0x1A) return format_unit(m, disk, r);
    switch (r.al()) {
        case 0x07:
            return reassign(m, disk, r);
        case 0x0B: {
            uint32_t c = uint32_t(r.ch()) | uint32_t(r.cl() & 0xC0) << 2, h = r.dh(), s = r.cl() & 0x3F;
            if (s == 0 || s > g.sectors || h >= g.heads || c >= g.cylinders) return kSectorNotFound;
            uint32_t lba = (c * g.heads + h) * g.sectors + s - 1;
            r.set_cx(uint16_t(lba >> 16));
            r.set_dx(uint16_t(lba));
            return kOk;
        }
        case 0x0E:
            return read_defect_data(m, disk, r);
        case 0x10: {
            std::vector<uint8_t> reply(512, 0);
            reply[2] = m.mem().read8(feature);
            m.mem().write_block(m.mem().linear({r.es, r.bx()}), reply);
            return kOk;
        }
        case 0x11:
            if (r.cl() != 0x00 && r.cl() != 0x80) return kBadCommand;
            m.mem().write8(feature, r.cl() ? 0x01 : 0x00);
            return kOk;
        default:
            return kBadCommand;
    }
}

}  // namespace pcsim
