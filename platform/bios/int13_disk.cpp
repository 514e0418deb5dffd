// INT 13h for the fixed disks: 00h reset, 01h status, 02h read, 03h write, 04h verify, 08h drive
// parameters, 09h initialise from the drive's table, 0Ch seek, 0Dh alternate reset, 10h test
// ready, 11h recalibrate, 15h drive type, 05h format track (through 50h), 19h park heads; on the adapter's
// disks also 1Ah and D0h (int13_scsi_vendor.cpp). AH and 0040:0074 hold the status, CF is set on error; a DL
// that names no drive gives 01h.

#include <algorithm>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/ebda.hpp"
#include "platform/bios/fixed_disk.hpp"
#include "platform/bios/fixed_disk_vendor.hpp"
#include "platform/bios/rom.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/devices/disks.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

// Serves fixed disk calls along three paths: port commands for task-file drives, direct block
// access for SCSI disks, and a separate handler for the MCA ESDI adapter. bios_int13 finds the
// drive from DL, lets a configured fault answer first, then picks the path; most answers go
// through finish. The port path starts a command and sleeps until bios_int76 sets the interrupt
// flag in the BIOS data area, so IRQ 14 must be unmasked before it is used. At power-on the
// vectors 41h and 46h are pointed at the ROM tables of the first two drives, and later port
// commands take their geometry through those vectors.
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kBadCommand = 0x01;
constexpr uint8_t kAddressMark = 0x02;
constexpr uint8_t kSectorNotFound = 0x04;
constexpr uint8_t kResetFailed = 0x05;
constexpr uint8_t kBadSector = 0x0A;
constexpr uint8_t kUncorrectable = 0x10;
// Corrected data is good data: transfers go on after this status and finish leaves CF clear for
// it.
constexpr uint8_t kCorrected = 0x11;
constexpr uint8_t kControllerFailure = 0x20;
constexpr uint8_t kSeekFailed = 0x40;
constexpr uint8_t kTimeout = 0x80;
constexpr uint8_t kNotReady = 0xAA;
constexpr uint8_t kUndefined = 0xBB;
constexpr uint8_t kWriteFault = 0xCC;

constexpr uint64_t kIrqTimeoutNs = 2 * kNsPerSec;
// A limit on polls, not on time; each unsuccessful poll gives the machine one idle step.
constexpr int kBusyPolls = 100000;

struct Chs {
    uint32_t cylinder;
    uint32_t head;
    uint32_t sector;
};

// The cylinder has ten bits, the upper two in CL bits 7-6: CH = 2Ch with CL = C1h is cylinder 32Ch
// (812), sector 1.
Chs chs_of(const Regs& r) {
    return {uint32_t(r.ch()) | uint32_t(r.cl() & 0xC0) << 2, r.dh(), uint32_t(r.cl() & 0x3F)};
}

// The status of the task-file registers as the AT ROM decodes them.
uint8_t decode_status(Machine& m) {
    // Busy is tested first because the other status bits mean nothing while it is set.
    uint8_t st = m.in8(0x1F7);
    if (st & 0x80) return kTimeout;
    if (st & 0x20) return kWriteFault;
    if (!(st & 0x40)) return kNotReady;
    if (!(st & 0x01)) return (st & 0x04) ? kCorrected : kOk;
    // The error register counts only when status bit 0 is set. The first match in this order wins:
    // 14h gives sector not found, not bad command.
    uint8_t e = m.in8(0x1F1);
    if (e & 0x80) return kBadSector;
    if (e & 0x40) return kUncorrectable;
    if (e & 0x10) return kSectorNotFound;
    if (e & 0x04) return kBadCommand;
    if (e & 0x02) return kSeekFailed;
    if (e & 0x01) return kAddressMark;
    return kUndefined;
}

bool wait_not_busy(Machine& m) {
    for (int i = 0; i < kBusyPolls; ++i) {
        if (!(m.in8(0x1F7) & 0x80)) return true;
        m.idle();
    }
    return false;
}

// Waits for INT 76h to set 0040:008E, with interrupts enabled.
bool wait_irq(Machine& m) {
    BiosDataArea& b = bda(m);
    // INT 76h can only arrive with interrupts on, whatever state the caller was in; the popf below
    // brings that state back.
    uint32_t saved = m.pushf();
    m.sti();
    Regs w;
    w.set_ax(0x9000);
    // AX = 9000h tells the system that a disk wait begins; bios_int76 sends the matching 9100h.
    // The reply is not used, the wait goes on here in any case.
    m.intr(0x15, w);
    uint64_t end = m.now() + kIrqTimeoutNs;
    while (b.disk_interrupt != 0xFF && m.now() < end) m.idle();
    m.popf(saved);
    // The flag is read before it is cleared, so an interrupt at the very deadline still counts,
    // and the next sector's wait starts from zero.
    bool seen = b.disk_interrupt == 0xFF;
    b.disk_interrupt = 0;
    return seen;
}

// Runs commands on one drive through ports 1F0h-1F7h and 3F6h. The methods return BIOS status
// codes, where zero is success, which is why a non-zero result is passed straight up.
class TaskFileBios {
  public:
    TaskFileBios(Machine& m, int unit, const Fdpt& fdpt) : m_(m), unit_(unit), fdpt_(fdpt) {}

    // Only issues the command: kOk means it was written, not that it finished. The caller still
    // has to wait for the interrupt or the data request.
    uint8_t command(uint8_t cmd, Chs at, uint8_t count) {
        if (!wait_not_busy(m_)) return kTimeout;
        // Cleared before the command goes out; clearing it afterwards could wipe out the interrupt
        // of a fast command.
        bda(m_).disk_interrupt = 0;
        m_.out8(0x3F6, fdpt_.heads > 8 ? 0x08 : 0x00);
        // The register takes the cylinder divided by four: 512 is written as 80h, and FFFFh as
        // FFh.
        m_.out8(0x1F1, uint8_t(fdpt_.precomp >> 2));
        m_.out8(0x1F2, count);
        m_.out8(0x1F3, uint8_t(at.sector));
        m_.out8(0x1F4, uint8_t(at.cylinder));
        m_.out8(0x1F5, uint8_t(at.cylinder >> 8));
        // Bit 4 selects the drive and the low four bits the head: unit 1, head 5 gives B5h. The
        // command register follows last because writing it starts the drive.
        m_.out8(0x1F6, uint8_t(0xA0 | unit_ << 4 | (at.head & 0x0F)));
        m_.out8(0x1F7, cmd);
        return kOk;
    }
    uint8_t simple(uint8_t cmd, Chs at = {0, 0, 1}, uint8_t count = 1) {
        if (uint8_t s = command(cmd, at, count)) return s;
        if (!wait_irq(m_)) return kTimeout;
        return decode_status(m_);
    }
    // 05h: the table of (flag, sector number) pairs at `pairs` through 50h, one per sector slot.
    uint8_t format(Chs at, FarPtr pairs) {
        if (uint8_t s = command(0x50, at, fdpt_.sectors)) return s;
        // Without a data request the drive's own error is reported if it shows one, otherwise a
        // timeout.
        if (!wait_drq()) return decode_status(m_) ? decode_status(m_) : kTimeout;
        m_.outs16(0x1F0, pairs, 256);
        if (!wait_irq(m_)) return kTimeout;
        return decode_status(m_);
    }
    // Command 91h takes the sectors per track in the count register and the highest head number,
    // not the head count, in the head field: 16 heads are sent as 0Fh.
    uint8_t set_params() { return simple(0x91, {0, uint32_t(fdpt_.heads - 1), 0}, fdpt_.sectors); }
    // Raises and drops the reset bit, waits for the drive, gives it its geometry again and then
    // recalibrates; the first step that fails decides the status.
    uint8_t reset() {
        m_.out8(0x3F6, 0x04);
        m_.idle();
        m_.out8(0x3F6, fdpt_.heads > 8 ? 0x08 : 0x00);
        if (!wait_not_busy(m_)) return kResetFailed;
        if (uint8_t s = set_params()) return s;
        return simple(0x10);
    }
    // Reads, writes or verifies `count` sectors; *done counts those that moved.
    uint8_t transfer(uint8_t cmd, Chs at, uint8_t count, FarPtr buffer, uint8_t* done) {
        *done = 0;
        if (uint8_t s = command(cmd, at, count)) return s;
        // In the count register zero stands for 256 sectors. bios_int13 refuses a count of zero,
        // so its calls do not get here with one.
        uint32_t n = count ? count : 256;
        // Verify moves no data and ends with a single interrupt, so the count is all or nothing.
        if (cmd == 0x40) {
            if (!wait_irq(m_)) return kTimeout;
            uint8_t s = decode_status(m_);
            if (s == kOk || s == kCorrected) *done = uint8_t(n);
            return s;
        }
        for (uint32_t i = 0; i < n; ++i) {
            // The pointer is normalised for each sector, so its 512 bytes cannot wrap the segment:
            // with the buffer at 1000:FF00, sector 1 goes to 2010:0000.
            FarPtr at_buf{uint16_t(buffer.seg + ((buffer.off + i * 512) >> 4)),
                          uint16_t((buffer.off + i * 512) & 0x0F)};
            // A write first waits for the drive to ask for data; the interrupt comes after the
            // sector is handed over and carries its result.
            if (cmd == 0x30) {
                if (!wait_drq()) return kTimeout;
                m_.outs16(0x1F0, at_buf, 256);
                if (!wait_irq(m_)) return kTimeout;
                uint8_t s = decode_status(m_);
                if (s != kOk && s != kCorrected) return s;
            } else {
                // A read is the other way round: the interrupt announces a sector, and its status
                // is checked before the data is taken, so a failed sector never reaches the
                // buffer.
                if (!wait_irq(m_)) return kTimeout;
                uint8_t s = decode_status(m_);
                if (s != kOk && s != kCorrected) return s;
                m_.ins16(0x1F0, at_buf, 256);
            }
            ++*done;
        }
        return kOk;
    }

  private:
    bool wait_drq() {
        for (int i = 0; i < kBusyPolls; ++i) {
            uint8_t st = m_.in8(0x1F7);
            if (!(st & 0x80) && (st & 0x08)) return true;
            // An error ends the polling at once instead of using up the whole limit.
            if (!(st & 0x80) && (st & 0x01)) return false;
            m_.idle();
        }
        return false;
    }
    Machine& m_;
    int unit_;
    Fdpt fdpt_;
};

// Effects without a status code of their own give kOk. scsi_transfer then carries on with the
// sector, while bios_fault_status turns it into BBh.
uint8_t media_status(const DiskFault& f) {
    switch (f.effect) {
        case FaultEffect::amnf:
            return kAddressMark;
        case FaultEffect::idnf:
            return kSectorNotFound;
        case FaultEffect::unc:
            return kUncorrectable;
        case FaultEffect::corr:
            return kCorrected;
        case FaultEffect::bbk:
            return kBadSector;
        case FaultEffect::notready:
            return kNotReady;
        case FaultEffect::seekfail:
            return kSeekFailed;
        case FaultEffect::dwf:
            return kWriteFault;
        default:
            return kOk;
    }
}

// Sector access inside the adapter, by the SCSI BIOS's C/H/S: the sectors no fault touches move in
// runs of blocks, a faulty one alone.
uint8_t scsi_transfer(Machine& m, ScsiDisk& disk, const Fdpt& g, uint8_t fn, Chs at, uint8_t count,
                      FarPtr buffer, uint8_t* done) {
    *done = 0;
    if (at.sector == 0 || at.sector > g.sectors || at.head >= g.heads || at.cylinder >= g.cylinders)
        return kSectorNotFound;
    // Sectors count from 1, blocks from 0: with 16 heads and 63 sectors, cylinder 1, head 2,
    // sector 3 is block (16 + 2) * 63 + 2 = 1136.
    const uint32_t first = (at.cylinder * g.heads + at.head) * g.sectors + at.sector - 1;
    const uint8_t op = fn == 0x02 ? kFaultRead : fn == 0x03 ? kFaultWrite : kFaultVerify;
    const uint32_t base = m.mem().linear(buffer);
    uint8_t result = kOk;
    std::vector<uint8_t> blocks;
    uint32_t i = 0;
    while (i < count) {
        // The run from sector i that no fault touches, within the disk; then the sector that ends it.
        const DiskFault* f = nullptr;
        // After the loop f is the fault that ended the run, or null when the count or the disk's
        // end did.
        uint32_t n = 0, bad = 0;
        while (i + n < count && first + i + n <= disk.last_lba() &&
               !(f = disk.media_fault(op, first + i + n, 1, &bad)))
            ++n;
        if (n) {
            blocks.resize(size_t(n) * 512);
            uint32_t phys = base + i * 512;
            if (fn == 0x02) {
                if (!disk.read_blocks(first + i, blocks)) return kSectorNotFound;
                m.mem().write_block(phys, blocks);
            } else if (fn == 0x03) {
                m.mem().read_block(phys, blocks);
                if (!disk.write_blocks(first + i, blocks)) return kSectorNotFound;
            }
            i += n;
            *done = uint8_t(i);
            if (i >= count) break;
        }
        const uint32_t lba = first + i;
        if (lba > disk.last_lba()) return kSectorNotFound;
        uint8_t s = f ? media_status(*f) : kOk;
        // A hard error stops here with *done at the sectors before it: 8 sectors with the fifth
        // uncorrectable give 4 and status 10h. A corrected one still moves its data and is
        // remembered for the final status.
        if (s != kOk && s != kCorrected) return s;
        if (s == kCorrected) result = kCorrected;
        std::vector<uint8_t> sector(512);
        uint32_t phys = base + i * 512;
        if (fn == 0x02) {
            if (!disk.read_blocks(lba, sector)) return kSectorNotFound;
            // Flips bits in one byte of the data handed over; the disk's own contents stay as they
            // are.
            if (f && f->effect == FaultEffect::corrupt) sector[f->arg[0] % 512] ^= uint8_t(f->arg[1]);
            m.mem().write_block(phys, sector);
        } else if (fn == 0x03) {
            m.mem().read_block(phys, sector);
            // A lost write leaves the disk untouched, yet the sector counts as done and no error
            // is reported.
            if (!(f && f->effect == FaultEffect::lostwrite) && !disk.write_blocks(lba, sector))
                return kSectorNotFound;
        }
        *done = uint8_t(++i);
    }
    return result;
}

void finish(Machine& m, Regs& r, uint8_t status) {
    bda(m).disk_status = status;
    r.set_ah(status);
    r.set_cf(status != kOk && status != kCorrected);
}

uint8_t op_of_function(uint8_t ah) {
    switch (ah) {
        case 0x02:
            return kFaultRead;
        case 0x03:
            return kFaultWrite;
        case 0x04:
            return kFaultVerify;
        case 0x0C:
            return kFaultSeek;
        default:
            return 0;
    }
}

const DiskFault* bios_fault(DiskSet& set, const BiosDrive& d, const Regs& r) {
    for (const DiskFault& f : set.faults()) {
        if (f.where != FaultWhere::bios || f.disk != d.spec->name) continue;
        // place[1] is compared with AL only when place[2] is set; otherwise the fault applies to
        // the function with any AL.
        if (f.place[0] != r.ah() || (f.place[2] && f.place[1] != r.al())) continue;
        if (f.ops != kFaultAny && !(f.ops & op_of_function(r.ah()))) continue;
        // Asked last, so a call that fails an earlier test does not reach the fault counters.
        if (disk_fault_fires(f, set.counters())) return &f;
    }
    return nullptr;
}

// The BIOS's answer to a call that a `bios` fault fails: `cf AH` gives AH itself, a media or
// drive effect the code the ROM would give for it.
uint8_t bios_fault_status(const DiskFault& f) {
    switch (f.effect) {
        case FaultEffect::cf:
            return uint8_t(f.arg[0]);
        case FaultEffect::tk0nf:
            return kSeekFailed;
        case FaultEffect::abrt:
            return kBadCommand;
        case FaultEffect::busy:
        case FaultEffect::noirq:
        case FaultEffect::nodrq:
            return kTimeout;
        default: {
            uint8_t s = media_status(f);
            return s == kOk ? kUndefined : s;
        }
    }
}

// Read from memory on each use, so a program that points the vector at its own table changes the
// geometry. Drive 0 uses vector 41h, any other 46h.
Fdpt table_of(Machine& m, int drive) {
    FarPtr t = m.vector(drive == 0 ? 0x41 : 0x46);
    uint32_t p = m.mem().linear(t);
    Fdpt f;
    f.cylinders = m.mem().read16(p);
    f.heads = m.mem().read8(p + 2);
    f.precomp = m.mem().read16(p + 5);
    f.control = m.mem().read8(p + 8);
    f.landing = m.mem().read16(p + 12);
    f.sectors = m.mem().read8(p + 14);
    return f;
}

// Returns the highest cylinder and head numbers, not counts: 1024 cylinders, 16 heads and 63
// sectors give CH = FFh, CL = FFh, DH = 0Fh. DL is the number of drives.
void drive_parameters(Machine& m, Regs& r, const std::vector<BiosDrive>& drives, const BiosDrive& d) {
    uint32_t max_cyl = d.fdpt.cylinders ? d.fdpt.cylinders - 1u : 0;
    r.set_ch(uint8_t(max_cyl));
    r.set_cl(uint8_t((d.fdpt.sectors & 0x3F) | ((max_cyl >> 2) & 0xC0)));
    r.set_dh(uint8_t(d.fdpt.heads - 1));
    r.set_dl(uint8_t(drives.size()));
    r.set_al(0);
    finish(m, r, kOk);
}

}  // namespace

void bios_int13(Machine& m, Regs& r) {
    if (r.dl() < 0x80) {
        m.intr(0x40, r);
        return;
    }
    DiskSet* set = m.find_device<DiskSet>();
    // Stands in when there is no disk set: the range check then refuses any drive number, so set
    // is not null further down.
    const std::vector<BiosDrive> none;
    const std::vector<BiosDrive>& drives = set ? set->bios_drives() : none;
    size_t k = size_t(r.dl() - 0x80);
    if (k >= drives.size()) {
        finish(m, r, kBadCommand);
        return;
    }
    const BiosDrive& d = drives[k];
    // Disk work shows that the program works (a poll of the keyboard between tracks is no wait).
    m.mark_progress();
    if (const DiskFault* f = bios_fault(*set, d, r)) {
        finish(m, r, bios_fault_status(*f));
        return;
    }
    uint8_t fn = r.ah();
    // 01h and 15h need nothing from the adapter and take the common path below.
    if (d.esdi && fn != 0x01 && fn != 0x15) {
        finish(m, r, mca_esdi_function(m, r, *d.esdi, int(k), int(drives.size())));
        return;
    }
    Fdpt g = d.scsi || d.esdi ? d.fdpt : table_of(m, int(k));
    // Built for SCSI drives too, which is harmless as the constructor touches no port.
    TaskFileBios tf(m, d.unit, g);
    switch (fn) {
        case 0x00:
        case 0x0D:
            finish(m, r, d.scsi ? kOk : tf.reset());
            return;
        case 0x01: {
            uint8_t last = bda(m).disk_status;
            r.set_ah(last);
            r.set_cf(last != kOk);
            return;
        }
        case 0x02:
        case 0x03:
        case 0x04: {
            uint8_t done = 0;
            Chs at = chs_of(r);
            uint8_t s;
            // 128 sectors are 64 KB, the most one call may move; a refused count reports zero
            // sectors in AL.
            if (r.al() == 0 || r.al() > 128) {
                s = kBadCommand;
            } else if (d.scsi) {
                s = scsi_transfer(m, *d.scsi, g, fn, at, r.al(), {r.es, r.bx()}, &done);
            } else {
                uint8_t cmd = fn == 0x02 ? 0x20 : fn == 0x03 ? 0x30 : 0x40;
                s = tf.transfer(cmd, at, r.al(), {r.es, r.bx()}, &done);
            }
            r.set_al(done);
            finish(m, r, s);
            return;
        }
        case 0x05:
            finish(m, r, d.scsi ? kBadCommand : tf.format(chs_of(r), {r.es, r.bx()}));
            return;
        case 0x08:
            drive_parameters(m, r, drives, d);
            return;
        case 0x09:
            finish(m, r, d.scsi ? kOk : tf.set_params());
            return;
        case 0x0C: {
            Chs at = chs_of(r);
            // A seek has no use for the sector, but the task file still gets a valid number, at
            // least 1.
            at.sector = std::max<uint32_t>(at.sector, 1);
            if (d.scsi) {
                finish(m, r, at.cylinder < g.cylinders && at.head < g.heads ? kOk : kSectorNotFound);
            } else {
                finish(m, r, tf.simple(0x70, at));
            }
            return;
        }
        case 0x10:
            if (d.scsi) {
                finish(m, r, kOk);
            } else {
                // The status register answers for the selected drive, so the drive is chosen
                // before the status is read.
                m.out8(0x1F6, uint8_t(0xA0 | d.unit << 4));
                finish(m, r, decode_status(m));
            }
            return;
        case 0x11:
            finish(m, r, d.scsi ? kOk : tf.simple(0x10));
            return;
        case 0x19: {  // park: a seek to the landing zone (within the table's cylinders)
            // A landing zone past the end is pulled back to the last cylinder: 1023 on a drive of
            // 1000 becomes 999.
            uint32_t landing = std::min<uint32_t>(g.landing, g.cylinders ? g.cylinders - 1u : 0u);
            finish(m, r, d.scsi ? kOk : tf.simple(0x70, {landing, 0, 1}));
            return;
        }
        case 0x1A:
        case 0xD0:
            finish(m, r, d.scsi ? scsi_vendor_function(m, r, *d.scsi, g) : kBadCommand);
            return;
        case 0x15: {
            uint32_t sectors = uint32_t(g.cylinders) * g.heads * g.sectors;
            bda(m).disk_status = kOk;
            // AH is the drive type here, not a status, so finish is not used. CX:DX holds the
            // sector count: 1024 * 16 * 63 = FC000h gives CX = 000Fh, DX = C000h.
            r.set_ah(0x03);
            r.set_cx(uint16_t(sectors >> 16));
            r.set_dx(uint16_t(sectors));
            r.set_cf(false);
            return;
        }
        default:
            finish(m, r, kBadCommand);
            return;
    }
}

void bios_int76(Machine& m, Regs& r) {
    // Reading the status register makes the drive drop its interrupt request; the value itself is
    // not needed.
    m.in8(0x1F7);
    bda(m).disk_interrupt = 0xFF;
    // IRQ 14 comes through the second controller and its cascade on the first, so both need an end
    // of interrupt.
    m.out8(0xA0, 0x20);
    m.out8(0x20, 0x20);
    Regs p;
    p.set_ax(0x9100);
    m.intr(0x15, p);
    (void)r;
}

void add_fixed_disk_tables(RomImage& bios, Machine& m) {
    DiskSet* set = m.find_device<DiskSet>();
    if (!set) return;
    constexpr uint16_t kTable[2] = {kRomFixedDisk0, kRomFixedDisk1};
    const std::vector<BiosDrive>& drives = set->bios_drives();
    for (size_t k = 0; k < drives.size() && k < 2; ++k) {
        const Fdpt& f = drives[k].fdpt;
        uint16_t at = kTable[k];
        // Clears the whole 16-byte entry first, so the bytes not filled in below read as zero. The
        // offsets must agree with those in table_of.
        for (uint16_t i = 0; i < 16; ++i) bios.put8(uint16_t(at + i), 0);
        bios.put16(at, f.cylinders);
        bios.put8(uint16_t(at + 2), f.heads);
        bios.put16(uint16_t(at + 5), f.precomp);
        bios.put8(uint16_t(at + 8), f.control);
        bios.put16(uint16_t(at + 12), f.landing);
        bios.put8(uint16_t(at + 14), f.sectors);
    }
}

void fixed_disk_power_on(Machine& m) {
    DiskSet* set = m.find_device<DiskSet>();
    BiosDataArea& b = bda(m);
    b.disk_count = set ? uint8_t(set->bios_drives().size()) : 0;
    b.disk_status = 0;
    b.disk_interrupt = 0;
    if (!set) return;
    const std::vector<BiosDrive>& drives = set->bios_drives();
    constexpr uint16_t kTable[2] = {kRomFixedDisk0, kRomFixedDisk1};
    for (size_t k = 0; k < drives.size() && k < 2; ++k) {
        // The vectors must be set before set_params runs below, because table_of reads through
        // them.
        m.set_vector(k == 0 ? 0x41 : 0x46, {kBiosSeg, kTable[k]});
    }
    // A unit number of zero or more marks a task-file drive; only these need IRQ 14 and the
    // geometry command.
    bool tf = std::any_of(drives.begin(), drives.end(), [](const BiosDrive& d) { return d.unit >= 0; });
    if (tf) {
        // IRQ 14 and its cascade open, as the AT ROM leaves them.
        m.out8(0xA1, uint8_t(m.in8(0xA1) & ~0x40));
        m.out8(0x21, uint8_t(m.in8(0x21) & ~0x04));
        for (size_t k = 0; k < drives.size(); ++k) {
            // Waits for INT 76h, so it has to come after the unmasking above. A failure here is
            // not reported.
            if (drives[k].unit >= 0) TaskFileBios(m, drives[k].unit, table_of(m, int(k))).set_params();
        }
    }
    bool scsi = std::any_of(drives.begin(), drives.end(), [](const BiosDrive& d) { return d.scsi; });
    if (scsi) m.mem().write8(ebda_base(m) + kEbdaScsiFeature, 0x01);
    // The adapters' lines are level-triggered.
    for (ScsiAdapter* a : set->adapters()) {
        int irq = a->spec().irq;
        // Each register covers eight lines, one bit per line: IRQ 11 is bit 3 of 4D1h. The other
        // lines keep their setting.
        uint16_t elcr = irq < 8 ? 0x4D0 : 0x4D1;
        m.out8(elcr, uint8_t(m.in8(elcr) | 1 << (irq % 8)));
    }
}

}  // namespace pcsim
