// INT 13h for the disks of the MCA ESDI adapter, by RBA: 00h, 09h, 0Ch, 0Dh, 10h, 11h, 19h answer at
// once; 01h the last status; 02h-04h read, write, verify; 08h the parameters; 15h the type; 1Ah
// format unit with its defect map (ABA pairs, counted to their FFh fill, in two 512-byte sectors)
// and INT 15h AH=0Fh after each cylinder while CL bit 4 asks for it (a carry from it stops the
// format); 1Ch AL = 08h command-complete status (14 bytes), 0Ah device configuration (12 bytes),
// 0Eh RBA to ABA (12 bytes, the ABA's words at 8 and 10). The command-complete status is kept in
// the BIOS area per drive.

#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/bios_state.hpp"
#include "platform/bios/fixed_disk_vendor.hpp"
#include "platform/devices/disks.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint8_t kOk = 0x00, kBadCommand = 0x01, kSectorNotFound = 0x04, kControllerFailure = 0x20;
constexpr uint8_t kCommandCompleted = 0x01;

std::optional<uint32_t> rba_of(const McaEsdiDisk& disk, const Regs& r) {
    uint32_t c = uint32_t(r.ch()) | uint32_t(r.cl() & 0xC0) << 2;
    return disk.rba_of(c, r.dh(), r.cl() & 0x3F);
}

uint8_t transfer(Machine& m, Regs& r, McaEsdiDisk& disk) {
    std::optional<uint32_t> first = rba_of(disk, r);
    uint8_t count = r.al();
    r.set_al(0);
    if (!first || count == 0) return count ? kSectorNotFound : kBadCommand;
    uint8_t op = r.ah() == 0x02 ? kFaultRead : r.ah() == 0x03 ? kFaultWrite : kFaultVerify;
    std::vector<uint8_t> sector(512);
    uint8_t result = kOk;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t rba = *first + i;
        if (rba >= disk.blocks()) return kSectorNotFound;
        uint8_t s = disk.fault_status(op, rba);
        if (s && s != 0x11) return s;
        if (s) result = s;
        uint32_t at = m.mem().linear({r.es, r.bx()}) + i * 512;
        if (op == kFaultRead) {
            if (!disk.read(rba, sector)) return kSectorNotFound;
            m.mem().write_block(at, sector);
        } else if (op == kFaultWrite) {
            m.mem().read_block(at, sector);
            if (!disk.write(rba, sector)) return kSectorNotFound;
        }
        r.set_al(uint8_t(i + 1));
    }
    return result;
}

// The map's ABAs: each 512-byte sector's pairs up to the first all-FFh one.
std::vector<uint32_t> map_entries(Machine& m, FarPtr map) {
    std::vector<uint32_t> out;
    uint32_t at = m.mem().linear(map);
    for (uint32_t sector = 0; sector < 2; ++sector) {
        for (uint32_t i = 0; i < 127; ++i) {
            uint32_t p = at + sector * 512 + i * 4;
            uint32_t low = m.mem().read16(p), high = m.mem().read16(p + 2);
            if (low == 0xFFFF && high == 0xFFFF) break;
            out.push_back(high << 16 | low);
        }
    }
    return out;
}

uint8_t format_unit(Machine& m, Regs& r, McaEsdiDisk& disk, uint8_t* status) {
    std::fill(status, status + 14, 0);
    if (const DiskFault* f = disk.command_status_fault()) {
        status[0] = uint8_t(f->arg[1]);
        status[1] = uint8_t(f->arg[0]);
        status[2] = uint8_t(f->place[0]);
        return kControllerFailure;
    }
    std::vector<uint32_t> listed = map_entries(m, {r.es, r.bx()});
    auto progress = [&m](uint8_t phase) {
        Regs p;
        p.set_ah(0x0F);
        p.set_al(phase);
        m.intr(0x15, p);
        return !p.cf();
    };
    if (!disk.format_unit(listed, r.cl(), progress)) {
        status[1] = 0x0E;  // the format ended with an error: the system cancelled it
        status[0] = 0x04;
        return kControllerFailure;
    }
    status[1] = kCommandCompleted;
    return kOk;
}

uint8_t query(Machine& m, Regs& r, McaEsdiDisk& disk, const uint8_t* status) {
    std::vector<uint8_t> reply;
    switch (r.al()) {
        case 0x08:
            reply.assign(status, status + 14);
            break;
        case 0x0A: {
            reply.assign(12, 0);
            if (disk.secondary_map_unreadable()) reply[0] |= 0x10;
            reply[6] = uint8_t(disk.spec().cylinders);
            reply[7] = uint8_t(disk.spec().cylinders >> 8);
            reply[8] = disk.spec().heads;
            reply[9] = disk.spec().sectors;
            break;
        }
        case 0x0E: {
            std::optional<uint32_t> rba = rba_of(disk, r);
            if (!rba) return kSectorNotFound;
            reply.assign(12, 0);
            reply[8] = uint8_t(*rba);
            reply[9] = uint8_t(*rba >> 8);
            reply[10] = uint8_t(*rba >> 16);
            reply[11] = uint8_t(*rba >> 24);
            break;
        }
        default:
            return kBadCommand;
    }
    m.mem().write_block(m.mem().linear({r.es, r.bx()}), reply);
    return kOk;
}

}  // namespace

uint8_t mca_esdi_function(Machine& m, Regs& r, McaEsdiDisk& disk, int drive, int drives) {
    uint8_t* status = bios_state(m).esdi_status[drive & 1];
    switch (r.ah()) {
        case 0x00:
        case 0x09:
        case 0x0C:
        case 0x0D:
        case 0x10:
        case 0x11:
        case 0x19:
            return kOk;
        case 0x02:
        case 0x03:
        case 0x04:
            return transfer(m, r, disk);
        case 0x08: {
            uint32_t max_cyl = disk.spec().cylinders - 1u;
            r.set_ch(uint8_t(max_cyl));
            r.set_cl(uint8_t((disk.spec().sectors & 0x3F) | ((max_cyl >> 2) & 0xC0)));
            r.set_dh(uint8_t(disk.spec().heads - 1));
            r.set_dl(uint8_t(drives));
            r.set_al(0);
            return kOk;
        }
        case 0x1A:
            return format_unit(m, r, disk, status);
        case 0x1C:
            return query(m, r, disk, status);
        default:
            return kBadCommand;
    }
}

}  // namespace pcsim
