/*
 * Emulates an AT disk controller with two drives behind ports 1F0h-1F7h and 3F6h, and injects
 * configured disk faults into its commands. Port writes fill the registers in TaskFileState; a
 * write to 1F7h runs command(), which either ends through finish() or raises DRQ and leaves the
 * data to in16 and out16. Those move one 512-byte buffer at a time and call transfer_sector for
 * each sector, with advance() stepping the registers between sectors. locate() turns the registers
 * into a place on the disk, and the fault lookups match that place or the command. power_on() must
 * run first, as it sets the geometry that addressing uses.
 */
#include "platform/devices/task_file.hpp"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr int kIrq = 14;

constexpr uint8_t kBusy = 0x80;
constexpr uint8_t kReady = 0x40;
constexpr uint8_t kSeekDone = 0x10;
constexpr uint8_t kDrq = 0x08;
constexpr uint8_t kErr = 0x01;
constexpr uint8_t kIdle = kReady | kSeekDone;

// Error register values, read at 1F1h; finish() stores them along with the status.
constexpr uint8_t kErrAbort = 0x04;
constexpr uint8_t kErrIdnf = 0x10;
constexpr uint8_t kErrUnc = 0x40;
constexpr uint8_t kErrBadBlock = 0x80;

// Sorts a command by its high nibble, so 20h and 21h are both reads. Zero means the command has no
// class: command_fault then ignores a drive fault's operations filter, while quiet_irq finds no
// match for a drive fault.
uint8_t op_of(uint8_t command) {
    switch (command & 0xF0) {
        case 0x20:
            return kFaultRead;
        case 0x30:
            return kFaultWrite;
        case 0x40:
            return kFaultVerify;
        case 0x10:
        case 0x70:
            return kFaultSeek;
        default:
            return 0;
    }
}

}  // namespace

TaskFileController::TaskFileController(Machine& m, TaskFileState* s, TaskFilePersonality p,
                                       DiskFaultCounters& counters)
    : m_(m), s_(s), personality_(p), counters_(counters) {}

void TaskFileController::claim_ports(Machine& m) {
    m.bus().claim(0x1F0, 0x1F7, this);
    m.bus().claim(0x3F6, 0x3F6, this);
}

void TaskFileController::power_on() {
    std::memset(static_cast<void*>(s_), 0, sizeof *s_);
    s_->status = kIdle;
    // The same code that the diagnostic command 90h leaves when no diag fault fires.
    s_->error = 0x01;
    s_->count = 1;
    s_->sector = 1;
    s_->drive_head = 0xA0;
    // Each drive starts with its default geometry; command 91h replaces it for the selected drive
    // only.
    for (int u = 0; u < 2; ++u) {
        s_->geo_heads[u] = units_[size_t(u)].default_heads;
        s_->geo_sectors[u] = units_[size_t(u)].default_sectors;
    }
}

// A drive with no blocks counts as absent. Its status reads as 0 and command() drops what is sent
// to it.
TaskFileUnit* TaskFileController::selected() {
    TaskFileUnit& u = units_[size_t(unit())];
    return u.blocks ? &u : nullptr;
}

// Finds a fault of one effect tied to the current command code or to the whole drive.
// disk_fault_fires comes last in the test because it counts a hit, so it must run only for a fault
// that matches in every other way.
const DiskFault* TaskFileController::command_fault(const TaskFileUnit& u, FaultEffect effect) {
    for (const DiskFault& f : u.faults) {
        if (f.effect != effect) continue;
        bool here = f.where == FaultWhere::drive || (f.where == FaultWhere::tf && f.place[0] == s_->command);
        if (here && (f.where == FaultWhere::tf || !op_of(s_->command) || (f.ops & op_of(s_->command))) &&
            disk_fault_fires(f, counters_))
            return &f;
    }
    return nullptr;
}

// Finds a fault tied to a place on the disk, for the operation bit in op. Faults on the drive, a
// command code, or the A0h and E0h replies fall to the default case here and are matched by other
// lookups.
const DiskFault* TaskFileController::fault_here(const TaskFileUnit& u, const Target& t, uint8_t op) {
    uint32_t spt = u.sectors ? u.sectors : 63;
    uint32_t heads = u.heads ? u.heads : 16;
    // Behind the adapter a place is named by the adapter's view of its LBA.
    uint32_t c = t.cylinder, h = t.head, id = t.id;
    // With 16 heads and 63 sectors, LBA 1000 becomes cylinder 0, head 15, sector 56: 15 * 63 is
    // 945, and 55 sectors remain, counted from 1.
    if (!u.medium && t.lba >= 0) {
        c = uint32_t(t.lba / (heads * spt));
        h = uint32_t(t.lba / spt % heads);
        id = uint32_t(t.lba % spt + 1);
    }
    // Healing silences faults named by LBA, by cylinder/head/sector or by track. Slot faults don't
    // test it, so they outlast a format.
    bool healed =
        u.medium && (u.medium->track_healed(c, h) || (t.lba >= 0 && u.medium->lba_healed(uint32_t(t.lba))));
    for (const DiskFault& f : u.faults) {
        if (!(f.ops & op)) continue;
        bool here = false;
        switch (f.where) {
            case FaultWhere::lba:
                here = !healed && t.lba >= 0 && f.place[0] == t.lba;
                break;
            case FaultWhere::chs:
                here = !healed && f.place[0] == c && f.place[1] == h && f.place[2] == id;
                break;
            case FaultWhere::track:
                here = !healed && f.place[0] == c && f.place[1] == h;
                break;
            // With a medium the number is the physical slot, which stays put when format_track
            // gives the sectors other IDs; without one it is the sector number.
            case FaultWhere::slot:
                here = f.place[0] == c && f.place[1] == h &&
                       (u.medium ? f.place[2] == t.slot : f.place[2] == id);
                break;
            default:
                break;
        }
        if (here && disk_fault_fires(f, counters_)) return &f;
    }
    return nullptr;
}

// Compares physical slots, not sector IDs: bfi_slot turns the list's byte offset into a slot on
// the track. A sector whose ID has been moved to another slot therefore no longer hits the defect.
bool TaskFileController::factory_defect(const TaskFileUnit& u, const Target& t) const {
    for (const DefectPlace& d : u.mfr_list) {
        if (d.cylinder == t.cylinder && d.head == t.head && bfi_slot(d.bfi, u.raw_sector_bytes) == t.slot)
            return true;
    }
    return false;
}

// Tells whether a noirq fault swallows the interrupt for this sector, counted from 1. With arg[0]
// at 3, a read still interrupts for sectors 1 and 2 and goes quiet from the third.
bool TaskFileController::quiet_irq(const TaskFileUnit& u, uint32_t sector_index) {
    for (const DiskFault& f : u.faults) {
        if (f.effect != FaultEffect::noirq || sector_index < f.arg[0]) continue;
        bool here = f.where == FaultWhere::drive ? (f.ops & op_of(s_->command)) != 0
                                                 : f.where == FaultWhere::tf && f.place[0] == s_->command;
        if (here && disk_fault_fires(f, counters_)) return true;
    }
    return false;
}

// Turns the registers into an LBA under the geometry the host set, or -1 if they lie outside it or
// past the last block. With 16 heads and 63 sectors, cylinder 1, head 2, sector 3 gives (1 * 16 +
// 2) * 63 + 3 - 1 = 1136.
int64_t TaskFileController::native_block(const TaskFileUnit& u) const {
    uint32_t c = uint32_t(s_->cyl_hi) << 8 | s_->cyl_lo;
    uint32_t h = s_->drive_head & 0x0F;
    uint32_t sec = s_->sector;
    uint32_t gh = s_->geo_heads[unit()], gs = s_->geo_sectors[unit()];
    if (gh == 0 || gs == 0 || sec == 0 || sec > gs || h >= gh) return -1;
    uint64_t lba = (uint64_t(c) * gh + h) * gs + sec - 1;
    return lba < u.blocks ? int64_t(lba) : -1;
}

// Without a medium or a full physical geometry, the result is only an LBA. Otherwise the track's
// ID table is searched as a drive would search the track, which also yields the physical slot. The
// fault and defect checks need that slot.
TaskFileController::Target TaskFileController::locate(const TaskFileUnit& u) const {
    Target t;
    if (!u.medium || !u.cylinders || !u.heads || !u.sectors) {
        t.lba = native_block(u);
        if (t.lba < 0) t.error = kErrIdnf;
        return t;
    }
    uint32_t slots = u.sectors + (u.spare ? 1u : 0u);
    uint32_t gh = s_->geo_heads[unit()], gs = s_->geo_sectors[unit()];
    // When the host uses the physical geometry, with or without the spare counted, the registers
    // name the track directly. This also lets it ask for IDs outside the normal range, such as the
    // spare's 0.
    if (gh == u.heads && (gs == u.sectors || gs == slots)) {
        t.cylinder = uint32_t(s_->cyl_hi) << 8 | s_->cyl_lo;
        t.head = s_->drive_head & 0x0Fu;
        t.id = s_->sector;
        if (t.cylinder >= u.cylinders || t.head >= u.heads) {
            t.error = kErrIdnf;
            return t;
        }
    } else {
        int64_t lba = native_block(u);
        if (lba < 0) {
            t.error = kErrIdnf;
            return t;
        }
        // Translated access goes through the LBA. On a disk with 5 heads and 17 sectors, LBA 100
        // lands on cylinder 1, head 0, sector 16.
        t.cylinder = uint32_t(lba / (u.heads * u.sectors));
        t.head = uint32_t(lba / u.sectors % u.heads);
        t.id = uint8_t(lba % u.sectors + 1);
    }
    std::vector<DiskIdSlot> table = u.medium->id_table(t.cylinder, t.head);
    // A track with no stored table is taken as freshly formatted: IDs 1 up to the sector count in
    // order, with ID 0 in the spare slot.
    if (table.empty()) {
        for (uint32_t i = 0; i < slots; ++i)
            table.push_back(
                {kIdSlotGood, uint16_t(t.cylinder), uint8_t(t.head), uint8_t(i < u.sectors ? i + 1 : 0)});
    }
    // The ID in a good slot, else in a flagged one.
    auto holds = [&](const DiskIdSlot& s) {
        return s.sector == t.id && s.cylinder == t.cylinder && s.head == t.head;
    };
    auto held = std::find_if(table.begin(), table.end(),
                             [&](const DiskIdSlot& s) { return holds(s) && s.flag == kIdSlotGood; });
    // Flagged slots are tried only when no good slot holds the ID. The bad block error below thus
    // appears only for a sector that was not given a good slot elsewhere.
    if (held == table.end()) held = std::find_if(table.begin(), table.end(), holds);
    if (held == table.end()) {
        t.error = kErrIdnf;
        return t;
    }
    // Slots count from 1, as in slot faults and in the result of bfi_slot that factory_defect
    // compares.
    t.slot = uint32_t(held - table.begin()) + 1;
    if (held->flag == kIdSlotBad) t.error = kErrBadBlock;
    // Other IDs get no LBA here; transfer_sector reaches them by cylinder, head and ID through
    // read_kept and write_kept.
    if (t.id >= 1 && t.id <= u.sectors)
        t.lba = (int64_t(t.cylinder) * u.heads + t.head) * u.sectors + t.id - 1;
    return t;
}

// Steps the registers to the next sector in the host's geometry, not the disk's. With 4 heads and
// 17 sectors, head 3 sector 17 of cylinder 0 goes to cylinder 1, head 0, sector 1. The upper half
// of drive_head, which holds more than the head number, is kept.
void TaskFileController::advance() {
    uint32_t c = uint32_t(s_->cyl_hi) << 8 | s_->cyl_lo;
    uint32_t h = s_->drive_head & 0x0F;
    if (++s_->sector > s_->geo_sectors[unit()]) {
        s_->sector = 1;
        if (++h >= s_->geo_heads[unit()]) {
            h = 0;
            ++c;
        }
    }
    s_->cyl_lo = uint8_t(c);
    s_->cyl_hi = uint8_t(c >> 8);
    s_->drive_head = uint8_t((s_->drive_head & 0xF0) | (h & 0x0F));
}

void TaskFileController::interrupt(bool irq) {
    if (!irq) return;
    s_->irq_pending = 1;
    m_.pulse_irq(kIrq);
}

// Ends a command. Clearing direction makes the data port ignore further transfers, and the
// registers are set before the interrupt so that the handler reads the final status.
void TaskFileController::finish(uint8_t status, uint8_t error, bool irq) {
    s_->status = status;
    s_->error = error;
    s_->direction = 0;
    s_->words = 0;
    interrupt(irq);
}

// Moves one sector between the buffer and the disk at the current registers. On false the command
// has already been ended with an error and its interrupt, so callers must return without touching
// the status.
bool TaskFileController::transfer_sector(bool to_host) {
    TaskFileUnit& u = *selected();
    Target t = locate(u);
    if (t.error) {
        finish(kIdle | kErr, t.error);
        return false;
    }
    uint8_t op = to_host ? kFaultRead : kFaultWrite;
    const DiskFault* f = fault_here(u, t, op);
    // A configured fault that fires here takes the place of the factory defect, so the test runs
    // only without one.
    if (!f && u.medium && factory_defect(u, t)) {
        finish(kIdle | kErr, kErrUnc);
        return false;
    }
    // A misdirected write keeps its sector offset but lands on the track given by the fault. With
    // 16 heads, 63 sectors and target cylinder 2, head 5, LBA 100 becomes 37 * 63 + 37 = 2368.
    // Clearing f lets the write finish as a normal success.
    if (f && f->effect == FaultEffect::misdirect && !to_host) {
        uint32_t spt = u.sectors ? u.sectors : 63, heads = u.heads ? u.heads : 16;
        t.lba = (int64_t(f->arg[0]) * heads + f->arg[1]) * spt + (t.lba >= 0 ? t.lba % spt : 0);
        f = nullptr;
    }
    // Reports success without storing anything, so the host sees a good write and the old data
    // remain.
    if (f && f->effect == FaultEffect::lostwrite && !to_host) return true;
    std::span<uint8_t> buffer(s_->buffer, 512);
    bool ok = t.lba >= 0 ? (to_host ? u.read(uint32_t(t.lba), buffer) : u.write(uint32_t(t.lba), buffer))
                         : (to_host ? u.medium->read_kept(t.cylinder, t.head, t.id, buffer)
                                    : u.medium->write_kept(t.cylinder, t.head, t.id, buffer));
    if (!ok) {
        finish(kIdle | kErr, kErrIdnf);
        return false;
    }
    if (f && f->effect == FaultEffect::corrupt && to_host) {
        // Flips the chosen bits of one byte and leaves the status alone, so the host gets wrong
        // data with no error. The modulo keeps the offset inside the sector.
        s_->buffer[f->arg[0] % 512] ^= uint8_t(f->arg[1]);
        return true;
    }
    if (f && (f->media_effect() || f->effect == FaultEffect::status)) {
        TaskFileError e = task_file_error_of(*f);
        if (f->effect != FaultEffect::corr) {
            finish(e.status, e.error);
            return false;
        }
        // A corrected error still delivers its data. The read paths keep bit 2 of this status when
        // they raise DRQ, which is how the host learns of the correction.
        s_->status = e.status;
    }
    return true;
}

void TaskFileController::identify(const TaskFileUnit& u) {
    uint16_t w[256] = {};
    w[0] = 0x0040;
    // Without a physical geometry the cylinders follow from 16 heads and 63 sectors: 1,008,000
    // blocks give 1000. The cap keeps larger disks from wrapping the 16-bit word.
    w[1] = u.cylinders ? u.cylinders : uint16_t(std::min<uint64_t>(u.blocks / (16 * 63), 0xFFFF));
    w[3] = u.heads ? u.heads : 16;
    w[6] = u.sectors ? u.sectors : 63;
    const char model[] = "PCSIM TASK-FILE DISK";
    // The first character of each pair goes in the high byte. As words are stored low byte first,
    // the buffer holds each pair swapped, "PC" as "CP".
    for (size_t i = 0; i + 1 < sizeof model; i += 2) w[27 + i / 2] = uint16_t(model[i] << 8 | model[i + 1]);
    for (int i = 0; i < 256; ++i) {
        s_->buffer[2 * i] = uint8_t(w[i]);
        s_->buffer[2 * i + 1] = uint8_t(w[i] >> 8);
    }
}

// Builds the defect list for the head in drive_head: the header words, then five bytes for each
// defect. a0_header must not be longer than a0_words, which sets the size of the result.
std::vector<uint8_t> TaskFileController::defect_words(const TaskFileUnit& u) const {
    std::vector<uint8_t> out(size_t(u.a0_words) * 2, 0xFF);
    size_t at = 0;
    for (uint16_t w : u.a0_header) {
        out[at++] = uint8_t(w);
        out[at++] = uint8_t(w >> 8);
    }
    uint32_t head = s_->drive_head & 0x0F;
    for (const DefectPlace& d : u.mfr_list) {
        // Ten bytes are asked for, five for the entry and five for the FFh end mark, so a full
        // list still ends properly.
        if (d.head != head || at + 10 > out.size()) continue;
        // Cylinder and offset go high byte first, unlike the header words: cylinder 0123h with
        // offset 0456h becomes 01 23 04 56 00.
        uint8_t e[5] = {uint8_t(d.cylinder >> 8), uint8_t(d.cylinder), uint8_t(d.bfi >> 8), uint8_t(d.bfi),
                        0};
        std::memcpy(out.data() + at, e, 5);
        at += 5;
    }
    // Five FFh bytes end the list; the fill is FFh already.
    return out;
}

// Rebuilds the whole list for each 512-byte piece, so the head number must stay the same until the
// transfer ends. A piece past the end is all FFh; the size test also keeps the subtraction below
// from wrapping.
void TaskFileController::load_defect_chunk(const TaskFileUnit& u, uint32_t chunk) {
    std::vector<uint8_t> all = defect_words(u);
    std::memset(s_->buffer, 0xFF, sizeof s_->buffer);
    size_t from = size_t(chunk) * sizeof s_->buffer;
    if (from < all.size())
        std::memcpy(s_->buffer, all.data() + from, std::min(sizeof s_->buffer, all.size() - from));
}

const DiskFault* TaskFileController::a0_fault(const TaskFileUnit& u, uint32_t head) {
    for (const DiskFault& f : u.faults) {
        if (f.where == FaultWhere::a0 && f.place[0] == head && disk_fault_fires(f, counters_)) return &f;
    }
    return nullptr;
}

// Reads one register of the drive's configuration. A matching e0 fault replaces the value, and a
// register not listed reads as 0.
uint16_t TaskFileController::config_register(const TaskFileUnit& u, uint8_t reg) {
    for (const DiskFault& f : u.faults) {
        if (f.where == FaultWhere::e0 && f.place[0] == reg && disk_fault_fires(f, counters_))
            return uint16_t(f.arg[0]);
    }
    switch (reg) {
        case 0x31:
            return uint16_t(u.cylinders + 9);
        case 0x33:
            return u.heads;
        case 0x34:
            return uint16_t(u.raw_track_bytes);
        case 0x35:
            return uint16_t(u.raw_sector_bytes);
        case 0x36:
            return uint16_t(u.sectors + 1);
        default:
            return 0;
    }
}

// Formatting needs the host's geometry to count the spare: a drive of 35 sectors with a spare
// wants 36 set through command 91h. locate() is looser and takes either count.
bool TaskFileController::native_geometry(const TaskFileUnit& u) const {
    if (!u.medium || !u.heads || !u.sectors) return false;
    uint32_t slots = u.sectors + (u.spare ? 1u : 0u);
    return s_->geo_heads[unit()] == u.heads && s_->geo_sectors[unit()] == slots;
}

void TaskFileController::format_track(TaskFileUnit& u) {
    uint32_t c = uint32_t(s_->cyl_hi) << 8 | s_->cyl_lo, h = s_->drive_head & 0x0Fu;
    if (c >= u.cylinders || h >= u.heads) {
        finish(kIdle | kErr, kErrIdnf);
        return;
    }
    // A count of 0 means 256 pairs, which fills the 512-byte buffer exactly. Each pair is a flag
    // byte followed by the sector ID for the next slot.
    uint32_t pairs = s_->count ? s_->count : 256;
    std::vector<DiskIdSlot> slots;
    for (uint32_t i = 0; i < pairs; ++i)
        slots.push_back({s_->buffer[2 * i], uint16_t(c), uint8_t(h), s_->buffer[2 * i + 1]});
    if (!u.medium->set_id_table(c, h, slots)) {
        finish(kIdle | kErr, kErrAbort);
        return;
    }
    std::vector<uint8_t> zero(512, 0);
    for (uint32_t id = 1; id <= u.sectors; ++id) u.write((c * u.heads + h) * u.sectors + id - 1, zero);
    if (u.spare) u.medium->write_kept(c, h, 0, zero);
    // Comes after the new table and the zero fill have been written, so a refused table leaves the
    // track's faults active.
    u.medium->heal_track(c, h);
    finish(kIdle);
}

// Starts a command. Faults on the command or the drive are tried before the command itself, so one
// that ends it keeps it from having any effect. Commands with data return with DRQ set and are
// finished by in16 or out16.
void TaskFileController::command(uint8_t c) {
    s_->command = c;
    TaskFileUnit* u = selected();
    if (!u) return;
    s_->done = 0;
    // A sector count of 0 means 256.
    s_->left = s_->count ? s_->count : 256;
    s_->direction = 0;
    s_->words = 0;
    if (command_fault(*u, FaultEffect::busy)) {
        // The drive hangs with no interrupt. Setting and then clearing the reset bit at 3F6h
        // brings it back to idle.
        s_->status = kBusy;
        return;
    }
    for (FaultEffect e :
         {FaultEffect::notready, FaultEffect::dwf, FaultEffect::seekfail, FaultEffect::abrt}) {
        if (command_fault(*u, e)) {
            // Each code is the error bit plus what the drive still reports: 11h lacks ready, 41h
            // lacks seek done, 51h has both, and 71h adds bit 5 to them.
            uint8_t st = e == FaultEffect::notready   ? 0x11
                         : e == FaultEffect::dwf      ? 0x71
                         : e == FaultEffect::seekfail ? 0x41
                                                      : 0x51;
            finish(st, e == FaultEffect::abrt ? kErrAbort : 0);
            return;
        }
    }
    if (const DiskFault* f = command_fault(*u, FaultEffect::status)) {
        finish(uint8_t(f->arg[0]), uint8_t(f->arg[1]));
        return;
    }
    // A media effect on the command or the drive: its pair ends the command (a corrected error
    // only marks the status).
    for (FaultEffect e :
         {FaultEffect::amnf, FaultEffect::tk0nf, FaultEffect::idnf, FaultEffect::unc, FaultEffect::bbk}) {
        if (const DiskFault* f = command_fault(*u, e)) {
            TaskFileError te = task_file_error_of(*f);
            finish(te.status, te.error);
            return;
        }
    }
    switch (c) {
        case 0x10:
            s_->cyl_lo = s_->cyl_hi = 0;
            finish(kIdle);
            return;
        case 0x70: {
            // Only a missing ID fails a seek; a sector in a flagged slot can still be sought.
            uint8_t e = locate(*u).error == kErrIdnf ? kErrIdnf : 0;
            finish(e ? kIdle | kErr : kIdle, e);
            return;
        }
        case 0x20:
        case 0x21:
            // The first sector is loaded before DRQ is shown, so an error ends the command before
            // the host reads any data.
            if (!transfer_sector(true)) return;
            s_->status = uint8_t((s_->status & 0x04) | kIdle | kDrq);
            s_->direction = 1;
            s_->word = 0;
            s_->words = 256;
            interrupt(!quiet_irq(*u, 1));
            return;
        case 0x30:
        case 0x31:
            if (command_fault(*u, FaultEffect::nodrq)) {
                s_->status = kIdle;
                return;
            }
            // The first sector is requested through DRQ alone, without an interrupt; the later
            // ones are announced by out16.
            s_->status = kIdle | kDrq;
            s_->direction = 2;
            s_->word = 0;
            s_->words = 256;
            return;
        case 0x40:
        case 0x41:
            while (s_->left) {
                Target t = locate(*u);
                if (t.error) {
                    finish(kIdle | kErr, t.error);
                    return;
                }
                const DiskFault* f = fault_here(*u, t, kFaultVerify);
                if (!f && u->medium && factory_defect(*u, t)) {
                    finish(kIdle | kErr, kErrUnc);
                    return;
                }
                if (f) {
                    TaskFileError e = task_file_error_of(*f);
                    if (f->effect != FaultEffect::corr &&
                        (f->media_effect() || f->effect == FaultEffect::status)) {
                        finish(e.status, e.error);
                        return;
                    }
                }
                // Steps only between sectors, so the registers end on the last sector verified, or
                // on the failing one after an error.
                if (--s_->left) advance();
            }
            finish(kIdle);
            return;
        case 0x90: {
            const DiskFault* f = command_fault(*u, FaultEffect::diag);
            finish(kIdle, f ? uint8_t(f->arg[0]) : 0x01);
            return;
        }
        case 0x91:
            // The head field holds the highest head number, so 15 sets 16 heads. A count of 0 is
            // stored as it is, and native_block then refuses every address.
            s_->geo_heads[unit()] = uint8_t((s_->drive_head & 0x0F) + 1);
            s_->geo_sectors[unit()] = s_->count;
            finish(kIdle);
            return;
        case 0xEC:
            identify(*u);
            s_->status = kIdle | kDrq;
            s_->direction = 1;
            s_->word = 0;
            s_->words = 256;
            s_->left = 1;
            interrupt();
            return;
        case 0x50:
            // Breaking out ends in the abort below. When accepted, the command takes one block of
            // flag and ID pairs, and format_track runs once its last word arrives.
            if (!native_geometry(*u)) break;
            s_->status = kIdle | kDrq;
            s_->direction = 2;
            s_->word = 0;
            s_->words = 256;
            s_->left = 1;
            return;
        case 0xE0:
            if (personality_ != TaskFilePersonality::esdi) break;
            {
                // The register number comes in cyl_hi and the value goes back in the two cylinder
                // registers. No interrupt is raised, so the host has to poll.
                uint16_t v = config_register(*u, s_->cyl_hi);
                s_->cyl_lo = uint8_t(v);
                s_->cyl_hi = uint8_t(v >> 8);
                finish(kIdle, 0, false);
            }
            return;
        case 0xA0:
            if (personality_ != TaskFilePersonality::esdi) break;
            if (const DiskFault* f = a0_fault(*u, s_->drive_head & 0x0Fu)) {
                if (f->effect == FaultEffect::busy)
                    s_->status = kBusy;
                else if (f->effect == FaultEffect::nodrq)
                    finish(kIdle);
                else
                    finish(kIdle | kErr, kErrAbort);
                return;
            }
            load_defect_chunk(*u, 0);
            // Bits 5 and 6 tell the host the list's length: 40h for 512 words, 60h for 1024,
            // otherwise 20h. The head number in the low bits is kept, as later pieces depend on
            // it.
            s_->drive_head = uint8_t((s_->drive_head & 0x9F) | (u->a0_words == 512    ? 0x40
                                                                : u->a0_words == 1024 ? 0x60
                                                                                      : 0x20));
            s_->status = kIdle | kDrq;
            s_->direction = 1;
            s_->word = 0;
            s_->words = 256;
            s_->left = uint16_t(u->a0_words / 256);
            interrupt();
            return;
        default:
            break;
    }
    finish(kIdle | kErr, kErrAbort);
}

uint16_t TaskFileController::in16(uint16_t port) {
    if (port != 0x1F0) return uint16_t(in8(port) | in8(uint16_t(port + 1)) << 8);
    // Outside a transfer to the host, the data port reads as all ones and the position doesn't
    // move.
    if (!(s_->status & kDrq) || s_->direction != 1) return 0xFFFF;
    uint16_t v = uint16_t(s_->buffer[2 * s_->word] | s_->buffer[2 * s_->word + 1] << 8);
    if (++s_->word < s_->words) return v;
    ++s_->done;
    // The pieces of a defect list follow one another with DRQ held and no interrupt between them;
    // done serves as the index of the next piece.
    if (s_->command == 0xA0 && s_->left > 1) {
        --s_->left;
        load_defect_chunk(*selected(), s_->done);
        s_->word = 0;
        return v;
    }
    // The decrement must come first in this test. Commands other than a sector read, such as ECh,
    // end here after one buffer.
    if (--s_->left == 0 || (s_->command & 0xF0) != 0x20) {
        s_->status = kIdle;
        s_->direction = 0;
        return v;
    }
    advance();
    // On an error the last word of the previous, good sector is still returned; the failure shows
    // in the status, and the registers point at the failing sector.
    if (!transfer_sector(true)) return v;
    s_->status = uint8_t((s_->status & 0x04) | kIdle | kDrq);
    s_->word = 0;
    interrupt(!quiet_irq(*selected(), s_->done + 1u));
    return v;
}

void TaskFileController::out16(uint16_t port, uint16_t v) {
    if (port != 0x1F0) {
        out8(port, uint8_t(v));
        out8(uint16_t(port + 1), uint8_t(v >> 8));
        return;
    }
    if (!(s_->status & kDrq) || s_->direction != 2) return;
    s_->buffer[2 * s_->word] = uint8_t(v);
    s_->buffer[2 * s_->word + 1] = uint8_t(v >> 8);
    if (++s_->word < s_->words) return;
    // DRQ drops as soon as the buffer is full, before the sector is stored. It returns below only
    // if another sector is due.
    s_->status = kIdle;
    if (s_->command == 0x50) {
        format_track(*selected());
        return;
    }
    if (!transfer_sector(false)) return;
    ++s_->done;
    if (--s_->left == 0) {
        finish(kIdle);
        return;
    }
    advance();
    s_->status = kIdle | kDrq;
    s_->word = 0;
    interrupt(!quiet_irq(*selected(), s_->done + 1u));
}

uint8_t TaskFileController::in8(uint16_t port) {
    TaskFileUnit* u = selected();
    switch (port) {
        case 0x1F0:
            // A byte read uses up a whole word of the buffer and returns its low half.
            return uint8_t(in16(port));
        case 0x1F1:
            return s_->error;
        case 0x1F2:
            return s_->count;
        case 0x1F3:
            return s_->sector;
        case 0x1F4:
            if (u) {
                for (const DiskFault& f : u->faults) {
                    // Skips disk_fault_fires, so reading the register doesn't use up the fault's
                    // count.
                    if (f.effect == FaultEffect::nolatch) return 0xFF;
                }
            }
            return s_->cyl_lo;
        case 0x1F5:
            return s_->cyl_hi;
        case 0x1F6:
            return s_->drive_head;
        case 0x1F7:
        case 0x3F6:
            if (!u) return 0x00;
            // Only 1F7h acknowledges the interrupt. Reading the same status at 3F6h leaves it
            // pending, so a program can poll there without losing it.
            if (port == 0x1F7) s_->irq_pending = 0;
            return s_->status;
        default:
            return 0xFF;
    }
}

void TaskFileController::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case 0x1F0:
            out16(port, uint16_t(v | v << 8));
            return;
        case 0x1F1:
            s_->precomp = v;
            return;
        case 0x1F2:
            s_->count = v;
            return;
        case 0x1F3:
            s_->sector = v;
            return;
        case 0x1F4:
            s_->cyl_lo = v;
            return;
        case 0x1F5:
            s_->cyl_hi = v;
            return;
        case 0x1F6:
            s_->drive_head = v;
            return;
        case 0x1F7:
            // Commands are dropped while the reset bit is held.
            if (s_->control & 0x04) return;
            command(v);
            return;
        case 0x3F6: {
            bool was_reset = s_->control & 0x04;
            s_->control = v;
            // Bit 2 acts as a level: busy while set, idle with error code 01h once cleared.
            // Clearing direction cancels a transfer in progress. The geometry set by command 91h
            // isn't touched, so it survives this reset, unlike power_on().
            if (v & 0x04) {
                s_->status = kBusy;
                s_->direction = 0;
            } else if (was_reset) {
                s_->status = kIdle;
                s_->error = 0x01;
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace pcsim
