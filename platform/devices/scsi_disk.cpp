/*
 * Carries out SCSI commands against a disk image and adds the faults planned for that disk.
 * transfer_of() tells the direction and size of a command's data; execute() then tries the faults
 * bound to the command before it dispatches the opcode. Block commands meet in rw(), where the
 * range, the presence of the medium and the faults bound to a block decide how much moves. A
 * failing command leaves its cause in the shared sense, which REQUEST SENSE hands out and clears.
 * Formatting and reassigning rewrite the medium's grown defect list.
 */
#include "platform/devices/scsi_disk.hpp"

#include <algorithm>
#include <cstring>

namespace pcsim {

namespace {

constexpr uint8_t kKeyIllegalRequest = 0x05;
constexpr uint8_t kKeyMediumError = 0x03;
constexpr uint8_t kKeyNotReady = 0x02;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscNotReady = 0x04;

uint32_t blocks_of(std::span<const uint8_t> cdb) {
    return scsi_be16(cdb, 7);
}

}  // namespace

// A raw sector size of 0 in the spec is replaced by 571 bytes. The sense and the counters are held
// by reference, so they must outlive the disk.
ScsiDisk::ScsiDisk(const DiskSpec& spec, std::unique_ptr<DiskMedium> medium, ScsiSense& sense,
                   std::vector<DiskFault> faults, DiskFaultCounters& counters)
    : last_lba_(uint32_t(spec.last_lba)),
      raw_sector_bytes_(spec.raw_sector_bytes ? spec.raw_sector_bytes : 571),
      p_list_(spec.p_list),
      dev_(std::move(medium)),
      sense_(sense),
      faults_(std::move(faults)),
      counters_(counters) {}

namespace {

constexpr uint8_t kFmtData = 0x10;
constexpr uint8_t kCmpLst = 0x08;
constexpr uint32_t kMaxDefectListBytes = 4 + 256 * 4;
constexpr uint32_t kClearBlocks = 64;
constexpr uint8_t kPList = 0x10;
constexpr uint8_t kGList = 0x08;
constexpr size_t kMaxDefectDataBytes = 0xFFFF;

// The LBAs of a defect list in block format: a 4-byte header whose bytes 2-3 give the length.
std::vector<uint32_t> listed_blocks(std::span<const uint8_t> data) {
    // The shorter of the buffer and the header's length wins, and a trailing piece under 4 bytes
    // is dropped. In a 1028-byte buffer whose header says 4, the end is 8 and one LBA comes out.
    // Under 4 bytes there is no header and the list is empty.
    std::vector<uint32_t> out;
    if (data.size() < 4) return out;
    size_t end = std::min<size_t>(data.size(), 4 + scsi_be16(data, 2));
    for (size_t at = 4; at + 4 <= end; at += 4) out.push_back(scsi_be32(data, at));
    return out;
}

}  // namespace

// Opcodes not named here move no data, SEEK(10) and VERIFY(10) among them. The sizes come from the
// CDB alone, so an LBA out of range is left to execute().
ScsiTransfer ScsiDisk::transfer_of(std::span<const uint8_t> cdb) const {
    switch (cdb[0]) {
        case 0x03:
        case 0x12:
            return {ScsiDirection::to_host, cdb[4]};
        case 0x25:
            return {ScsiDirection::to_host, 8};
        case 0x28:
            return {ScsiDirection::to_host, blocks_of(cdb) * 512};
        case 0x2A:
            return {ScsiDirection::from_host, blocks_of(cdb) * 512};
        case 0x37:
            return {ScsiDirection::to_host, scsi_be16(cdb, 7)};
        case 0x04:  // the defect list's own header says how long it is: at most the whole table
            return cdb[1] & kFmtData ? ScsiTransfer{ScsiDirection::from_host, kMaxDefectListBytes}
                                     : ScsiTransfer{};
        case 0x07:
            return {ScsiDirection::from_host, kMaxDefectListBytes};
        default:
            return {};
    }
}

const DiskFault* ScsiDisk::command_fault(uint8_t opcode) {
    for (const DiskFault& f : faults_) {
        // The match is tested before disk_fault_fires(), which works on the counters, so a fault
        // for another opcode is not asked.
        bool here = f.where == FaultWhere::drive || (f.where == FaultWhere::cdb && f.place[0] == opcode);
        if (here && disk_fault_fires(f, counters_)) return &f;
    }
    return nullptr;
}

const DiskFault* ScsiDisk::media_fault(uint8_t op, uint32_t lba, uint32_t count, uint32_t* at) {
    for (const DiskFault& f : faults_) {
        if (f.where != FaultWhere::lba || !(f.ops & op)) continue;
        // The first test keeps the unsigned subtraction of the second from wrapping. For a read of
        // 4 blocks at 299, a fault at 300 gives 300 - 299 = 1, which is below 4, so it lies
        // inside.
        if (f.place[0] < lba || f.place[0] - lba >= count) continue;
        // A healed block is skipped before the counters are involved. The first match in list
        // order is returned, which need not be the lowest LBA.
        if (dev_->lba_healed(f.place[0]) || !disk_fault_fires(f, counters_)) continue;
        *at = f.place[0];
        return &f;
    }
    return nullptr;
}

bool ScsiDisk::read_blocks(uint32_t lba, std::span<uint8_t> out) {
    uint64_t n = out.size() / 512;
    // The sum is taken in 64 bits, since an LBA near the 32-bit limit would wrap and pass the
    // check.
    if (uint64_t(lba) + n > uint64_t(last_lba_) + 1) return false;
    return dev_->read(lba, out);
}

bool ScsiDisk::write_blocks(uint32_t lba, std::span<const uint8_t> in) {
    uint64_t n = in.size() / 512;
    if (uint64_t(lba) + n > uint64_t(last_lba_) + 1) return false;
    return dev_->write(lba, in);
}

uint8_t ScsiDisk::rw(std::span<const uint8_t> cdb, std::span<uint8_t> data, uint8_t op) {
    uint32_t lba = scsi_be32(cdb, 2);
    uint32_t count = op == kFaultSeek ? 1 : blocks_of(cdb);
    if (uint64_t(lba) + count > uint64_t(last_lba_) + 1)
        return scsi_check(sense_, kKeyIllegalRequest, kAscLbaOutOfRange);
    if (!dev_->present()) return scsi_check(sense_, kKeyNotReady, kAscNotReady);
    uint32_t bad = 0;
    const DiskFault* f = media_fault(op, lba, count, &bad);
    // Blocks before a failing one move; a corrected error moves them all.
    uint32_t good = f && f->effect != FaultEffect::corr && f->effect != FaultEffect::corrupt &&
                            f->effect != FaultEffect::lostwrite && f->effect != FaultEffect::misdirect
                        ? bad - lba
                        : count;
    // With a failing block at 300 and a read of 4 blocks at 299, good is 1 and 512 bytes move
    // before the error is reported. The buffer may be smaller than the CDB asks, and a partial
    // block is cut off.
    size_t bytes = std::min<size_t>(size_t(good) * 512, data.size());
    bytes -= bytes % 512;
    if (op == kFaultRead && bytes) {
        if (!dev_->read(lba, data.first(bytes))) return scsi_check(sense_, kKeyMediumError, 0x11, lba, true);
        if (f && f->effect == FaultEffect::corrupt) {
            // arg[0] picks a byte of the faulty block and arg[1] the bits to flip. The command
            // still ends GOOD, so the host gets wrong data without an error.
            size_t off = size_t(bad - lba) * 512 + (f->arg[0] % 512);
            if (off < bytes) data[off] ^= uint8_t(f->arg[1]);
        }
    } else if (op == kFaultWrite && bytes) {
        if (f && f->effect == FaultEffect::lostwrite) return kScsiGood;
        // A misdirected block lands on track C H of the BIOS's view, at its own sector there; its
        // own place keeps what it held.
        Fdpt g = scsi_bios_geometry(last_lba_);
        size_t off = size_t(bad - lba) * 512;
        // With 16 heads and 63 sectors, block 1138 sent to cylinder 2, head 0 lands at (2 * 16 +
        // 0) * 63 + 4 = 2020.
        uint32_t to = f ? (f->arg[0] * g.heads + f->arg[1]) * g.sectors + bad % g.sectors : 0;
        std::vector<uint8_t> kept(512);
        // The old contents have to be read before the write below replaces them. If the faulty
        // block is not fully transferred, its new place is past the disk or this read fails, the
        // write goes through as if there were no fault.
        bool misdirected = f && f->effect == FaultEffect::misdirect && off + 512 <= bytes &&
                           to <= last_lba_ && dev_->read(bad, kept);
        if (!dev_->write(lba, data.first(bytes))) return scsi_check(sense_, kKeyMediumError, 0x03, lba, true);
        if (misdirected && !(dev_->write(to, data.subspan(off, 512)) && dev_->write(bad, kept)))
            return scsi_check(sense_, kKeyMediumError, 0x03, bad, true);
    }
    if (!f || f->effect == FaultEffect::corrupt || f->effect == FaultEffect::lostwrite ||
        f->effect == FaultEffect::misdirect)
        return kScsiGood;
    if (f->effect == FaultEffect::notready) return scsi_check(sense_, kKeyNotReady, kAscNotReady);
    if (f->effect == FaultEffect::scsi) {
        // The high byte waits for take_adapter_status() and the low byte is the target's status:
        // 1102h splits into 11h and 02h.
        adapter_status_ = uint8_t(f->arg[0] >> 8);
        return uint8_t(f->arg[0]);
    }
    std::optional<SenseCode> s = sense_of(*f);
    if (!s) return kScsiGood;
    return scsi_check(sense_, s->key, s->asc, bad, true);
}

// Builds the list first and copies what fits, so the header tells the host the size to ask for:
// two entries report 16 even if the host takes 4 bytes.
uint8_t ScsiDisk::read_defects(std::span<const uint8_t> cdb, std::span<uint8_t> data) {
    std::vector<uint8_t> list(4, 0);
    list[1] = uint8_t(cdb[2] & 0x1F);
    auto add = [&list](const DefectPlace& p) {
        uint8_t d[8] = {
            uint8_t(p.cylinder >> 16), uint8_t(p.cylinder >> 8), uint8_t(p.cylinder), uint8_t(p.head),
            uint8_t(p.bfi >> 24),      uint8_t(p.bfi >> 16),     uint8_t(p.bfi >> 8), uint8_t(p.bfi)};
        list.insert(list.end(), d, d + 8);
    };
    if (cdb[2] & kPList)
        for (const DefectPlace& p : p_list_) add(p);
    if (cdb[2] & kGList) {
        // A grown block is placed by the C/H/S view, at the middle of its sector's raw slot.
        Fdpt g = scsi_bios_geometry(last_lba_);
        uint32_t per_cylinder = uint32_t(g.heads) * g.sectors;
        for (uint32_t lba : dev_->grown_list()) {
            // Grown entries stop before the list passes 65535 bytes, as the header's length has 16
            // bits.
            if (list.size() + 8 > kMaxDefectDataBytes) break;
            uint32_t slot = lba % g.sectors;
            add({lba / per_cylinder, lba / g.sectors % g.heads,
                 slot * raw_sector_bytes_ + raw_sector_bytes_ / 2});
        }
    }
    uint16_t length = uint16_t(list.size() - 4);
    list[2] = uint8_t(length >> 8);
    list[3] = uint8_t(length);
    std::memcpy(data.data(), list.data(), std::min(data.size(), list.size()));
    return kScsiGood;
}

// The listed blocks are checked before the first write, so a bad list leaves the data alone. The
// grown list and the healing come after the last write: a write error returns with both unchanged,
// though the blocks before it are already zero.
uint8_t ScsiDisk::format_unit(std::span<const uint8_t> cdb, std::span<const uint8_t> data) {
    std::vector<uint32_t> listed = cdb[1] & kFmtData ? listed_blocks(data) : std::vector<uint32_t>{};
    for (uint32_t lba : listed)
        if (lba > last_lba_) return scsi_check(sense_, kKeyIllegalRequest, kAscLbaOutOfRange);
    std::vector<uint8_t> zero(kClearBlocks * 512, 0);
    for (uint64_t lba = 0; lba <= last_lba_; lba += kClearBlocks) {
        // On a disk of 20000 blocks the last round starts at 19968 and clears 19999 - 19968 + 1 =
        // 32.
        uint32_t n = uint32_t(std::min<uint64_t>(kClearBlocks, last_lba_ - lba + 1));
        if (!dev_->write(uint32_t(lba), std::span<const uint8_t>(zero.data(), n * 512)))
            return scsi_check(sense_, kKeyMediumError, 0x03, uint32_t(lba), true);
    }
    std::vector<uint32_t> grown = cdb[1] & kCmpLst ? std::vector<uint32_t>{} : dev_->grown_list();
    for (uint32_t lba : listed)
        if (std::find(grown.begin(), grown.end(), lba) == grown.end()) grown.push_back(lba);
    dev_->set_grown_list(grown);
    dev_->heal_disk();
    sense_ = {};
    return kScsiGood;
}

// Checks the whole list before changing the medium. A block already in the grown list is healed
// again but not listed twice.
uint8_t ScsiDisk::reassign_blocks(std::span<const uint8_t> data) {
    std::vector<uint32_t> listed = listed_blocks(data);
    for (uint32_t lba : listed)
        if (lba > last_lba_) return scsi_check(sense_, kKeyIllegalRequest, kAscLbaOutOfRange);
    std::vector<uint32_t> grown = dev_->grown_list();
    for (uint32_t lba : listed) {
        if (std::find(grown.begin(), grown.end(), lba) == grown.end()) grown.push_back(lba);
        dev_->heal_lba(lba);
    }
    dev_->set_grown_list(grown);
    sense_ = {};
    return kScsiGood;
}

uint8_t ScsiDisk::execute(std::span<const uint8_t> cdb, std::span<uint8_t> data) {
    uint8_t op = cdb[0];
    // REQUEST SENSE is exempt, or a fault on the whole drive would replace the sense the host is
    // trying to fetch. A fault that yields no sense code lets the command run normally.
    if (op != 0x03) {
        if (const DiskFault* f = command_fault(op)) {
            if (f->effect == FaultEffect::scsi) {
                adapter_status_ = uint8_t(f->arg[0] >> 8);
                return uint8_t(f->arg[0]);
            }
            if (f->effect == FaultEffect::notready) return scsi_check(sense_, kKeyNotReady, kAscNotReady);
            if (std::optional<SenseCode> s = sense_of(*f)) return scsi_check(sense_, s->key, s->asc);
        }
    }
    switch (op) {
        case 0x00:  // TEST UNIT READY
            if (!dev_->present()) return scsi_check(sense_, kKeyNotReady, kAscNotReady);
            [[fallthrough]];
        case 0x01:  // REZERO UNIT
        case 0x1D:  // SEND DIAGNOSTIC
            sense_ = {};
            return kScsiGood;
        case 0x03: {  // REQUEST SENSE
            uint8_t bytes[18];
            scsi_sense_bytes(sense_, bytes);
            for (const DiskFault& f : faults_) {
                if (f.effect == FaultEffect::sense_format && disk_fault_fires(f, counters_))
                    bytes[0] = uint8_t(f.arg[0]);
            }
            std::memcpy(data.data(), bytes, std::min<size_t>(data.size(), 18));
            // Sense is given once. rw() leaves older sense in place when it succeeds, so an unread
            // error can still be fetched after later good reads.
            sense_ = {};
            return kScsiGood;
        }
        case 0x12: {  // INQUIRY
            uint8_t inq[36] = {kScsiTypeDisk, 0, 1, 1, 31};
            std::memcpy(inq + 8, "KESTRANA", 8);
            std::memcpy(inq + 16, "PCSIM DISK      ", 16);
            std::memcpy(inq + 32, "1.00", 4);
            std::memcpy(data.data(), inq, std::min<size_t>(data.size(), sizeof inq));
            return kScsiGood;
        }
        case 0x25: {  // READ CAPACITY
            uint8_t cap[8];
            // The last block's number, not the count: 5000 blocks report 4999.
            scsi_put_be32(cap, 0, last_lba_);
            scsi_put_be32(cap, 4, 512);
            std::memcpy(data.data(), cap, std::min<size_t>(data.size(), 8));
            return kScsiGood;
        }
        case 0x28:
            return rw(cdb, data, kFaultRead);
        case 0x2A:
            return rw(cdb, data, kFaultWrite);
        case 0x2B:
            return rw(cdb, data, kFaultSeek);
        case 0x2F:
            return rw(cdb, data, kFaultVerify);
        case 0x37:
            // The low three bits choose the descriptor format, and read_defects() builds just the
            // one for 04h.
            if ((cdb[2] & 0x07) != 0x04) return scsi_check(sense_, kKeyIllegalRequest, kAscInvalidField);
            return read_defects(cdb, data);
        case 0x04:  // FORMAT UNIT
            return format_unit(cdb, data);
        case 0x07:  // REASSIGN BLOCKS
            return reassign_blocks(data);
        default:
            return scsi_check(sense_, kKeyIllegalRequest, kAscInvalidOpcode);
    }
}

}  // namespace pcsim
