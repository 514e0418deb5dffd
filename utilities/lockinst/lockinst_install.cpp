#include "utilities/lockinst/lockinst_install.hpp"

#include <cstring>
#include <optional>
#include <span>

#include "forms/cmos.hpp"
#include "platform/doscall/call.hpp"
#include "platform/doscall/directories.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/ioctl.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"

namespace lockinst {

namespace {

namespace dc = pcsim::doscall;
using pcsim::Regs;

constexpr int kStatusChanged = 0x06;
constexpr int kSectorReads = 4;  // reads while the status is 6 (diskette changed)

constexpr size_t kSectorBytes = 512;

// INT 13h AH=02h (read) or 03h (write) of sector 1 (cylinder 0, head 0) through a block of the
// program's memory; nullopt when no block could be had.
std::optional<Regs> transfer_sector_1(uint8_t function, uint8_t bios_drive, uint8_t* sector) {
    const dc::Allocation block = dc::allocate(32);
    if (!block.ok()) return std::nullopt;
    const pcsim::FarPtr buffer{block.segment, 0};
    const std::span<uint8_t> bytes(sector, kSectorBytes);
    if (function == 0x03) dc::copy_to_far(buffer, bytes);
    Regs r;
    r.set_ah(function);
    r.set_al(1);
    r.set_cx(0x0001);
    r.set_dh(0);
    r.set_dl(bios_drive);
    r.es = buffer.seg;
    r.set_bx(buffer.off);
    pcsim::intr(0x13, r);
    if (function == 0x02) dc::copy_from_far(buffer, bytes);
    (void)dc::free_block(block.segment);
    return r;
}

// Sector 1 (cylinder 0, head 0) of a BIOS disk into the buffer: the BIOS status, 4 for a formatted
// diskette that holds no file system (media descriptor F6h).
int read_sector_1(uint8_t bios_drive, uint8_t* sector) {
    std::memset(sector, 0, kSectorBytes);
    const std::optional<Regs> r = transfer_sector_1(0x02, bios_drive, sector);
    if (!r) return 0xBB;
    if (r->cf()) return r->ah() ? r->ah() : 0xBB;
    return sector[0x15] == 0xF6 ? 4 : 0;
}

// Reads again while the diskette reports a change, at most four times.
int read_until_settled(uint8_t bios_drive, uint8_t* sector) {
    int status = 0;
    for (int i = 0; i < kSectorReads; ++i) {
        status = read_sector_1(bios_drive, sector);
        if (status != kStatusChanged) break;
    }
    return status;
}

// The sector written back after a good read: 3 when the diskette is write-protected.
int write_back(uint8_t bios_drive, uint8_t* sector) {
    const std::optional<Regs> r = transfer_sector_1(0x03, bios_drive, sector);
    return r && r->cf() ? r->ah() : 0;
}

// The BIOS disk DOS keeps a drive on: 0 and 1 for A: and B:, 80h for C:; none (-1) for a drive DOS
// reaches through no BIOS disk (a host directory) and for the drives after C:.
int bios_disk_of(uint8_t drive) {
    dc::Result<bool> remote = dc::drive_is_remote(uint8_t(drive + 1));
    if (remote.ok() && remote.value) return -1;
    if (drive <= 1) return drive;
    return drive == 2 ? 0x80 : -1;
}

bool load_source(Source& p) {
    dc::Result<uint16_t> h = dc::open("TLOCK.COM", 0);
    if (!h.ok()) return false;
    dc::Result<uint32_t> length = dc::file_length(h.value);
    bool ok = length.ok() && length.value <= kBufferSize;
    uint32_t got = 0;
    while (ok && got < length.value) {
        dc::Result<uint16_t> r = dc::read(h.value, std::span<uint8_t>(p.file + got, length.value - got));
        if (!r.ok() || r.value == 0) break;
        got += r.value;
    }
    ok = ok && got == length.value;
    dc::Result<dc::FileStamp> stamp = dc::file_stamp(h.value);
    ok = ok && stamp.ok();
    (void)dc::close(h.value);
    if (!ok) return false;
    p.size = uint16_t(got);
    p.time = stamp.value.time;
    p.date = stamp.value.date;
    p.loaded = true;
    return true;
}

}  // namespace

int check(Source& p, uint8_t current, uint8_t& target, char& letter,
          const std::function<bool()>& insert_prompt) {
    const uint8_t drives = dc::set_current_drive(current);
    const int diskettes = (forms::read_cmos(0x14) >> 6) & 0x03;  // drives - 1
    if (current <= 1 && diskettes == 0) current = 0;
    uint8_t sector[kSectorBytes];
    if (!p.loaded) {
        if (current <= 1) {
            int disk = bios_disk_of(current);
            if (disk >= 0 && read_until_settled(uint8_t(disk), sector) != 0) return kSourceMissing;
        }
        if (!load_source(p)) return kUnreadable;
    }
    if (current <= 1 && target <= 1) {
        if (diskettes == 0) {
            target = current;
            letter = 'A';
        }
        if (target == current && !insert_prompt()) return kCancelled;
    }
    if (target >= drives) return kInvalidDrive;
    const int disk = bios_disk_of(target);
    if (disk >= 0) {
        const int status = read_until_settled(uint8_t(disk), sector);
        if (status == 0x20 || status == 0x80) return kNotReady;
        if (status != 0) return kUnusable;
        if (target <= 1 && write_back(uint8_t(disk), sector) == 3) return kProtected;
    }
    Regs r;
    r.set_ah(0x36);
    r.set_dl(uint8_t(target + 1));
    r = dc::dos(r);
    if (r.ax() == 0xFFFF) return kInvalidDrive;
    const uint32_t free_bytes = uint32_t(r.ax()) * r.bx() * r.cx();
    if (!(free_bytes >= 65536 || free_bytes > p.size)) return kNoSpace;
    return kNone;
}

bool write_copy(const Source& p, const char* path) {
    dc::Result<uint16_t> h = dc::create(path);
    if (!h.ok()) return false;
    dc::Result<uint16_t> w = dc::write(h.value, std::span<const uint8_t>(p.file, p.size));
    bool ok = w.ok() && w.value == p.size;
    ok = dc::close(h.value) == dc::Error::none && ok;
    if (ok) {
        dc::Result<uint16_t> again = dc::open(path, 2);
        ok = again.ok();
        if (ok) {
            ok = dc::set_file_stamp(again.value, {p.date, p.time}) == dc::Error::none;
            ok = dc::close(again.value) == dc::Error::none && ok;
        }
    }
    if (!ok) (void)dc::delete_file(path);
    return ok;
}

}  // namespace lockinst
