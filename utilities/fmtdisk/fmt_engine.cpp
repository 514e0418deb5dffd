// The disk work of the current drive: its parameters by interface, the sector tables, the track
// format, the drive-type record, the MCA ESDI format unit with its progress hook, the SCSI format,
// the surface analysis and the disk-error windows.

#include <cstdio>
#include <cstring>

#include "console/clvideo.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmout.hpp"
#include "utilities/fmtdisk/fmt_report.hpp"
#include "utilities/fmtdisk/fmt_state.hpp"
#include "utilities/fmtdisk/fmt_window.hpp"
#include "utilities/nvload/util_build.hpp"
#include "window/clcons.hpp"

namespace fmt {

namespace {

namespace dc = pcsim::doscall;

constexpr const char* kSt506Patterns[] = {"6DB", "DB6", "B6D", "FFF", "000"};
constexpr const char* kOtherPatterns[] = {"39CE7"};
constexpr uint16_t kFdptImages = kDefectTableBytes;  // the drives' table images behind the defect table

// DL comes from the current drive, so cur_drive must be right before a request is built with this.
pcsim::Regs base_regs(uint8_t function) {
    pcsim::Regs r;
    r.set_ah(function);
    r.set_dl(st().bios_drive());
    return r;
}

// Each image takes 16 bytes: the first drive's starts right behind the defect table, the second's
// 16 bytes further.
pcsim::FarPtr fdpt_image() {
    return {st().defect_seg, uint16_t(kFdptImages + 16 * st().cur_drive)};
}

// On interface 4 the drive's vector points at the image of its table: keep it as `fdpt` stands.
void sync_fdpt_image() {
    // Until param_vec_changed is set the drive's vector does not point at the image, so there is
    // nothing to keep in step.
    if (st().cur().iface != kTaskFileEsdi || !st().param_vec_changed) return;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&st().cur().fdpt);
    for (uint16_t i = 0; i < 16; ++i) pcsim::pokeb(fdpt_image() + i, b[i]);
}

// Changes the count in fdpt and in the image the vector points at together. Callers follow it with
// fmt_init_params so that the controller learns the new count as well.
void set_track_sectors(int sectors) {
    st().cur().fdpt.sectors = uint8_t(sectors);
    sync_fdpt_image();
}

uint8_t cmos_byte(uint8_t reg) {
    pcsim::outb(0x70, reg);
    uint8_t v = pcsim::inb(0x71);
    // The index is left on register 0Dh, and the read completes the access, so the register just
    // used does not stay selected.
    pcsim::outb(0x70, 0x0D);
    (void)pcsim::inb(0x71);
    return v;
}

uint16_t cmos_type_of(int drive) {
    if (st().is_mca) return cmos_byte(uint8_t(0x11 + drive));
    // Register 12h holds the first drive's type in its high half and the second's in its low half,
    // and 0Fh refers to an extended byte. With F2h the first drive's type is read from 19h and the
    // second drive is type 2.
    uint8_t types = cmos_byte(0x12);
    uint8_t nibble = drive == 0 ? types >> 4 : types & 0x0F;
    if (nibble == 0x0F) return cmos_byte(drive == 0 ? 0x19 : 0x1A);
    return nibble;
}

// Asks the board for one drive value: the number goes in the cylinder high register, command E0h
// fetches it, and the answer comes back in the two cylinder registers, low byte first. No status
// is checked after the fixed delay, so fmt_drive_params tests the ranges.
uint16_t esdi_register(uint8_t reg) {
    pcsim::outb(0x1F4, 0x00);
    pcsim::outb(0x1F5, reg);
    pcsim::outb(0x1F7, 0xE0);
    cl_delay(500);
    return uint16_t(pcsim::inb(0x1F4) | pcsim::inb(0x1F5) << 8);
}

void show_number(int row, int col, long v) {
    char buf[24];
    // The trailing blanks wipe digits left from a longer number, as when 1000 is followed by 0.
    std::snprintf(buf, sizeof buf, "%ld    ", v);
    fmt_put_at(row, col, buf);
}

void copy_table_to_buffer(const SectorTable& t) {
    for (uint16_t i = 0; i < kTableBytes; ++i) pcsim::pokeb(st().buffer() + i, t.bytes[i]);
}

// The buffer filled with the pattern (its bytes made once per pattern).
void fill_buffer(const char* pattern) {
    static std::string made;
    static std::vector<uint8_t> bytes(kBufferBytes);
    if (made != pattern) {
        fill_pattern(pattern, bytes);
        made = pattern;
    }
    // The copy is made on each call even when the pattern is unchanged, because the scan reads the
    // disk back into this same buffer.
    dc::copy_to_far(st().buffer(), bytes);
}

// A progress number at its place, written only when it changed since it was last shown there.
class ShownNumber {
  public:
    ShownNumber(int row, int col) : row_(row), col_(col) {}
    void show(long v) {
        // shown_ makes the first value appear even when it is 0, which last_ already holds.
        if (shown_ && v == last_) return;
        show_number(row_, col_, v);
        shown_ = true;
        last_ = v;
    }

  private:
    int row_, col_;
    bool shown_ = false;
    long last_ = 0;
};

// The MCA ESDI format's progress hook on INT 15h.
pcsim::Hook& format_hook() {
    static pcsim::Hook hook;
    return hook;
}

// Must be paired with unhook_format_progress. The counters are set before the handler goes in, and
// interrupts stay off while the vector changes.
void hook_format_progress() {
    Progress& p = st().progress;
    p.phase = 2;
    p.phase_count = 1;
    p.calls = 0;
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    format_hook() = pcsim::machine().hook_vector(0x15, [](pcsim::Regs& r, const pcsim::Chain& prev) {
        // AH=0Fh is the BIOS's periodic call during a format unit, with the phase in AL. Other INT
        // 15h functions go on to the earlier handler.
        if (r.ah() != 0x0F) {
            prev(r);
            return;
        }
        Progress& q = st().progress;
        // The calls are counted within a phase. With the phase starting at 2 and its count at 1, a
        // first call with AL = 3 makes the count 2 and restarts the calls at 0.
        if (r.al() != q.phase) {
            ++q.phase_count;
            q.calls = 0;
            q.phase = r.al();
        }
        show_number(10 + q.row_offset, 33 + q.col_offset, q.phase_count);
        show_number(12 + q.row_offset, 33 + q.col_offset, q.calls);
        ++q.calls;
        r.set_ah(0);
        // A clear carry tells the BIOS to go on with the format.
        r.set_cf(false);
    });
    pcsim::popf(flags);
}

void unhook_format_progress() {
    uint32_t flags = pcsim::pushf();
    pcsim::cli();
    pcsim::machine().unhook(format_hook());
    format_hook() = {};
    st().progress.calls = 0;
    pcsim::popf(flags);
}

// The secondary-map question: 1 go on with 06h added, 0 go on as asked, -1 stop.
int secondary_map_answer() {
    if (!fmt_esdi_query(0x0A, 0, 0, 1)) fmt_fatal(4);
    // Bit 4 of the first configuration byte reports the unreadable secondary map; when it is clear
    // no question is put.
    if (!(st().esdi[size_t(st().cur_drive)].config[0] & 0x10)) return 0;
    int w = fmt_open_or_die(8, 2, 75, 10, kError);
    fmt_win_text(w, kTop, kCentre, " E S D I   I / O   E R R O R ");
    fmt_win_text(w, kBottom, kLeft, "ENTER = Continue   ESC = Exit");
    fmt_win_lines(w, {"The secondary defect map is unreadable. If you choose to continue,",
                      "the drive will be reformatted and the defect map replaced. If you",
                      "choose not to continue no action will be taken."});
    bool go_on = fmt_enter_or_esc();
    fmt_win_close(w);
    return go_on ? 1 : -1;
}

bool esdi_format_unit(int count, uint8_t modifiers, const std::array<uint8_t, 1024>& map) {
    // The map is copied for each format command, since fmt_esdi_query answers into the same
    // buffer.
    dc::copy_to_far(st().buffer(), map);
    pcsim::Regs r = base_regs(0x1A);
    r.set_al(uint8_t(count));
    r.set_cl(modifiers);
    r.es = st().buffer_seg;
    r.set_bx(0);
    pcsim::intr(0x13, r);
    if (!r.cf()) return true;
    // fmt_disk_error takes its text from the saved status block on this interface, so the block is
    // fetched first.
    fmt_esdi_query(0x08, 0, 0, 1);
    fmt_disk_error(r.ah());
    return false;
}

// Reads each sector of a track whose multi-sector read failed; the count of failing sectors.
int track_check(int cylinder, int head) {
    State& s = st();
    DriveRec& d = s.cur();
    int bad = 0;
    pcsim::FarPtr one = s.buffer();
    // SCSI drives have the failing block reassigned by the BIOS; the other interfaces mark the
    // sector in a table and format the track again.
    if (d.iface == kScsi) {
        for (int sec = 1; sec <= d.fdpt.sectors; ++sec) {
            if (!fmt_request(0x02, cylinder, head, sec, 1, one).carry) continue;
            ++bad;
            uint32_t lba = fmt_scsi_lba(cylinder, head, sec);
            // A four-byte header with the list length of 4 is followed by the block address, high
            // byte first. Block 12345h gives 00 00 00 04 00 01 23 45.
            uint8_t list[8] = {
                0, 0, 0, 4, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba)};
            pcsim::FarPtr at = s.buffer() + 4096;
            dc::copy_to_far(at, list);
            pcsim::Regs r = base_regs(0xD0);
            r.set_al(0x07);
            r.set_cx(8);
            r.es = at.seg;
            r.set_bx(at.off);
            pcsim::intr(0x13, r);
            if (r.cf()) fmt_disk_error(r.ah());
            fmt_reset();
        }
        return bad;
    }
    // This is a copy, so the marks stay with this track and do not reach the same head on other
    // cylinders.
    SectorTable t = s.tables[size_t(head & 0x0F)];
    for (int sec = 1; sec <= d.fdpt.sectors; ++sec) {
        if (!fmt_request(0x02, cylinder, head, sec, 1, one).carry) continue;
        ++bad;
        mark_bad(t, sec, d.fdpt.sectors);
        fmt_defect_add(cylinder, head, sec);
        fmt_reset();
    }
    if (bad == 0) return 0;
    // The spare sector is tried first, and further sectors are marked bad only when it cannot take
    // the defect.
    if (d.iface == kTaskFileEsdi && !fmt_spare_remap(cylinder, head, t)) {
        for (int sec = 0; sec < d.fdpt.sectors; ++sec) mark_bad(t, sec, d.fdpt.sectors);
    }
    // Formatting destroys the track's contents, so it waits until each sector has been tried and
    // marked.
    fmt_format_track(cylinder, head, t);
    return bad;
}

}  // namespace

// Builds the disk request in the form the current drive's service expects. The result holds carry,
// AH, CX and DX as returned; callers judge by carry.
Request fmt_request(uint8_t function, int cylinder, int head, int sector, int count, pcsim::FarPtr buffer) {
    pcsim::Regs r = base_regs(function);
    r.set_al(uint8_t(count));
    r.set_ch(uint8_t(cylinder));
    if (st().cur().iface == kTaskFileEsdi) {
        // Cylinder bits 8 to 10 travel in the top of DH, leaving all of CL for sector numbers
        // above 63. Cylinder 700, head 3 gives CH = BCh and DH = 43h.
        r.set_dh(uint8_t(head + ((cylinder >> 3) & 0xE0)));
        r.set_cl(uint8_t(sector));
    } else {
        r.set_dh(uint8_t(head));
        // The usual BIOS form puts cylinder bits 8 and 9 in the top of CL: cylinder 700, sector 5
        // gives CH = BCh and CL = 85h.
        r.set_cl(uint8_t(sector + ((cylinder >> 2) & 0xC0)));
    }
    r.es = buffer.seg;
    r.set_bx(buffer.off);
    pcsim::intr(0x13, r);
    return {r.cf(), r.ah(), r.cx(), r.dx()};
}

bool fmt_reset() {
    return !fmt_request(0x00, 0, 0, 1, 0, st().buffer()).carry;
}

bool fmt_recal() {
    return !fmt_request(0x11, 0, 0, 1, 0, st().buffer()).carry;
}

// Function 09h makes the BIOS load the controller from the table behind vector 41h or 46h, so that
// table must be up to date first.
bool fmt_init_params() {
    return !fmt_request(0x09, 0, 0, 1, 0, st().buffer()).carry;
}

bool fmt_esdi_query(uint8_t al, int cylinder, int head, int sector) {
    pcsim::Regs r = base_regs(0x1C);
    r.set_al(al);
    r.set_ch(uint8_t(cylinder));
    r.set_cl(uint8_t(sector + ((cylinder >> 2) & 0xC0)));
    r.set_dh(uint8_t(head));
    r.es = st().buffer_seg;
    r.set_bx(0);
    pcsim::intr(0x13, r);
    // On failure the block saved by an earlier query stays as it was.
    if (r.cf()) return false;
    EsdiBlocks& b = st().esdi[size_t(st().cur_drive)];
    // The subfunction selects the saved block, and the size of that block sets how many bytes are
    // copied.
    std::span<uint8_t> out = al == 0x08   ? std::span<uint8_t>(b.status)
                             : al == 0x0A ? std::span<uint8_t>(b.config)
                                          : std::span<uint8_t>(b.rba);
    dc::copy_from_far(st().buffer(), out);
    return true;
}

// Fills the current drive's record and readies its interface. It must run before fmt_skew_tables
// and the format routines, which rely on the geometry found here.
void fmt_drive_params() {
    State& s = st();
    DriveRec& d = s.cur();
    const uint8_t vec = s.cur_drive == 0 ? 0x41 : 0x46;
    // An MCA ESDI drive uses neither the parameter table nor a CMOS type; its geometry comes from
    // INT 13h function 08h further down.
    if (d.iface != kMcaEsdi) {
        d.param_vec = dc::get_vector(vec).packed();
        d.cmos_type = cmos_type_of(s.cur_drive);
        // On MCA an empty type byte falls back to the other drive's before the checks below treat
        // 0 as fatal.
        if (s.is_mca && d.cmos_type == 0) d.cmos_type = cmos_type_of(1 - s.cur_drive);
        uint8_t* b = reinterpret_cast<uint8_t*>(&d.fdpt);
        for (uint16_t i = 0; i < 16; ++i) b[i] = pcsim::peekb(pcsim::FarPtr::from_packed(d.param_vec) + i);
    }
    d.defect_count = 0;
    switch (d.iface) {
        case kSt506:
            if (d.cmos_type == 0) fmt_fatal(0);
            // There is one sector table per head up to kHeadTables, and fmt_format_tracks goes no
            // further than that.
            if (d.fdpt.heads > kHeadTables) fmt_fatal(0);
            break;
        case kMcaEsdi: {
            if (!fmt_esdi_query(0x0A, 0, 0, 1)) fmt_fatal(4);
            pcsim::Regs r = base_regs(0x08);
            pcsim::intr(0x13, r);
            if (r.cf()) fmt_fatal(5);
            d.fdpt = {};
            // The BIOS returns the highest cylinder number, with bits 8 and 9 in the top of CL,
            // hence the added 1. CH = 2Bh and CL = A4h give 200h + 2Bh + 1 = 556 cylinders, and 36
            // sectors.
            d.fdpt.cylinders = uint16_t(((r.cl() << 2) & 0x300) + r.ch() + 1);
            d.fdpt.heads = uint8_t(r.dh() + 1);
            d.fdpt.sectors = uint8_t(r.cl() & 0x3F);
            break;
        }
        case kScsi: {
            if (d.cmos_type == 0) fmt_fatal(0);
            pcsim::Regs r = base_regs(0xD0);
            // Reads the feature's present setting and switches it off for the work;
            // fmt_scsi_feature_restore brings it back.
            r.set_al(0x10);
            r.es = s.buffer_seg;
            r.set_bx(0);
            pcsim::intr(0x13, r);
            if (!r.cf()) {
                s.scsi_feature = pcsim::peekb(s.buffer() + 2) ? 1 : 0;
                s.feature_from_ebda = false;
                if (s.scsi_feature) {
                    pcsim::Regs off = base_regs(0xD0);
                    off.set_al(0x11);
                    off.set_cl(0x00);
                    pcsim::intr(0x13, off);
                    s.scsi_feature_off = true;
                }
            } else {
                // When the BIOS lacks that call, the setting is taken from byte 6Ch of the
                // extended BIOS data area, whose segment INT 15h AH=C1h returns. The old byte is
                // kept before it is zeroed.
                pcsim::Regs e;
                e.set_ah(0xC1);
                pcsim::intr(0x15, e);
                s.scsi_feature = 0;
                if (!e.cf()) {
                    s.scsi_feature = pcsim::peekb({e.es, 0x6C});
                    pcsim::pokeb({e.es, 0x6C}, 0);
                    s.feature_from_ebda = true;
                    s.scsi_feature_off = s.scsi_feature != 0;
                }
            }
            break;
        }
        case kTaskFileEsdi: {
            if (d.cmos_type == 0) fmt_fatal(0);
            uint16_t cyl = esdi_register(0x31), heads = esdi_register(0x33), spt = esdi_register(0x36);
            uint16_t track = esdi_register(0x34), sector = esdi_register(0x35);
            // esdi_register does not detect failure, so values out of range are caught here. The
            // limits also keep the subtractions below positive and let heads and sectors fit in a
            // byte.
            if (heads == 0 || heads > 16 || spt <= 1 || spt - 1 > 98 || cyl < 19 || sector == 0) fmt_fatal(4);
            d.fdpt.cylinders = uint16_t(cyl - 9);
            d.fdpt.heads = uint8_t(heads);
            // One sector per track is held back as the spare: a drive reporting 36 gets 35 here,
            // and the format routines add the one again.
            d.fdpt.sectors = uint8_t(spt - 1);
            d.raw_track_bytes = track;
            d.raw_sector_bytes = int16_t(sector);
            // The order matters: sync_fdpt_image does nothing until this flag is set, and the
            // image must be filled before the vector points at it and function 09h reads it.
            s.param_vec_changed = true;
            sync_fdpt_image();
            dc::set_vector(vec, fdpt_image());
            fmt_init_params();
            tf_install();
            break;
        }
        default:
            break;
    }
}

// The tables depend on interleave, sector count and head skew, so they must be rebuilt when one of
// these changes.
void fmt_skew_tables() {
    DriveRec& d = st().cur();
    st().tables = skew_tables(d.interleave, d.fdpt.sectors, d.head_skew);
}

// Cylinders count from 0, and ST506 drives keep one more back: 1024 cylinders give 1022 there and
// 1023 elsewhere.
int max_cylinder_shown() {
    DriveRec& d = st().cur();
    return d.iface == kSt506 ? d.fdpt.cylinders - 2 : d.fdpt.cylinders - 1;
}

bool fmt_format_tracks() {
    State& s = st();
    DriveRec& d = s.cur();
    const int spt = d.fdpt.sectors;
    fmt_reset();
    fmt_recal();
    if (d.iface == kTaskFileEsdi) {
        // The spare sector must be laid down too, so the table shows one sector more while the
        // tracks are formatted.
        set_track_sectors(spt + 1);
        fmt_init_params();
    }
    // Read after the change above, so on the task-file interface the count includes the spare.
    const int count = d.fdpt.sectors;
    bool stopped = false;
    for (int c = 0; c < d.fdpt.cylinders && !stopped; ++c) {
        for (int h = 0; h < d.fdpt.heads && h < kHeadTables; ++h) {
            copy_table_to_buffer(s.tables[size_t(h)]);
            show_number(10, 33, c);
            show_number(11, 33, h);
            // Esc is looked at between tracks, so a track already begun is completed.
            if (fmt_esc_pressed()) {
                stopped = true;
                break;
            }
            Request q = fmt_request(0x05, c, h, 1, count, s.buffer());
            if (q.carry) {
                fmt_disk_error(q.status);
                stopped = true;
                break;
            }
        }
    }
    // This runs after a stop or an error as well, because the rest of the program expects the
    // count without the spare.
    if (d.iface == kTaskFileEsdi) {
        set_track_sectors(spt);
        fmt_init_params();
    }
    if (stopped) return false;
    if (d.iface == kSt506) {
        // The type record is written only after a complete format, which would otherwise erase it.
        fmt_type_rec_write();
        return true;
    }
    if (d.iface == kTaskFileEsdi) {
        fmt_mfr_list_read();
        // The plain format has just overwritten the marks on the maker's defective tracks, so each
        // listed one is formatted again with its defect, and the list is then emptied.
        for (int i = 0; i < d.defect_count; ++i) fmt_reformat_entry(defect_at(i), true);
        d.defect_count = 0;
    }
    return true;
}

bool fmt_reformat_entry(const DefectEntry& e, bool all_sectors) {
    DriveRec& d = st().cur();
    SectorTable t = st().tables[size_t(e.head & 0x0F)];
    mark_bad(t, e.sector, d.fdpt.sectors);
    // The remap is tried even for an entry with sector 0, since it may change the table. The rest
    // of the track is marked only for a numbered sector that found no spare.
    if (d.iface == kTaskFileEsdi && !fmt_spare_remap(e.cylinder, e.head, t) && e.sector != 0) {
        int last = all_sectors ? d.fdpt.sectors : d.fdpt.sectors - 1;
        for (int sec = 1; sec <= last; ++sec) mark_bad(t, sec, d.fdpt.sectors);
        // Sector 0 is the spare itself, the one fmt_spare_remap reads.
        mark_bad(t, 0, d.fdpt.sectors);
    }
    return fmt_format_track(e.cylinder, e.head, t);
}

bool fmt_format_track(int cylinder, int head, const SectorTable& table) {
    DriveRec& d = st().cur();
    const int spt = d.fdpt.sectors;
    if (d.iface == kTaskFileEsdi) {
        set_track_sectors(spt + 1);
        fmt_init_params();
    }
    copy_table_to_buffer(table);
    Request q = fmt_request(0x05, cylinder, head, 1, d.fdpt.sectors, st().buffer());
    // The count goes back before the result is judged, so both returns leave fdpt as it was found.
    if (d.iface == kTaskFileEsdi) {
        set_track_sectors(spt);
        fmt_init_params();
    }
    if (q.carry) {
        fmt_disk_error(q.status);
        return false;
    }
    return true;
}

bool fmt_spare_remap(int cylinder, int head, SectorTable& table) {
    // The spare is first read as sector 0 to see whether it is usable. The data lands 1024 bytes
    // into the buffer, and on failure the table is left untouched.
    if (fmt_request(0x02, cylinder, head, 0, 1, st().buffer() + 1024).carry) {
        fmt_reset();
        return false;
    }
    return remap_to_spare(table, st().cur().fdpt.sectors);
}

void fmt_type_rec_write() {
    DriveRec& d = st().cur();
    std::vector<uint8_t> sector(512, 0);
    DriveTypeRecord rec = drive_type_record(d.cmos_type, d.fdpt);
    // The record sits at the start of an otherwise zeroed sector, written to cylinder 0, head 0,
    // sector 2.
    std::memcpy(sector.data(), &rec, sizeof rec);
    dc::copy_to_far(st().buffer(), sector);
    if (fmt_request(0x03, 0, 0, 2, 1, st().buffer()).carry) fmt_fatal(6);
}

bool fmt_esdi_format(int count, const std::array<uint8_t, 1024>& map) {
    int answer = secondary_map_answer();
    // Stopping here comes before the hook is set, so nothing has to be undone.
    if (answer < 0) return false;
    // 10h asks the BIOS for the periodic INT 15h calls that feed the progress display. An
    // interactive run with a readable map sends CL = 14h.
    uint8_t mod = st().interactive ? 0x10 : uint8_t(st().opt_bits + 0x10);
    if (answer > 0) mod = uint8_t(mod + 0x06);
    hook_format_progress();
    fmt_reset();
    fmt_recal();
    bool ok = esdi_format_unit(count, uint8_t(mod + 0x04), map);
    unhook_format_progress();
    return ok;
}

void fmt_esdi_analysis(int count, const std::array<uint8_t, 1024>& map) {
    int answer = secondary_map_answer();
    if (answer < 0) return;
    uint8_t mod = uint8_t(0x10 + (answer > 0 ? 0x06 : 0));
    hook_format_progress();
    fmt_reset();
    fmt_recal();
    // The second command, with 08h added for the surface analysis, is sent only when the first
    // succeeded. With a readable map CL is 14h and then 1Ch.
    if (esdi_format_unit(count, uint8_t(mod + 0x04), map))
        (void)esdi_format_unit(count, uint8_t(mod + 0x04 + 0x08), map);
    unhook_format_progress();
    fmt_reset();
    fmt_recal();
}

bool fmt_scsi_format(int count, pcsim::FarPtr list) {
    fmt_reset();
    fmt_recal();
    pcsim::Regs r = base_regs(0x1A);
    r.set_cx(uint16_t(count));
    // The option bits go out only in an unattended run that supplies a defect list; otherwise AL
    // is 0.
    r.set_al(count != 0 && !st().interactive ? st().opt_bits : 0);
    r.es = list.seg;
    r.set_bx(list.off);
    pcsim::intr(0x13, r);
    if (r.cf()) {
        fmt_disk_error(r.ah());
        return false;
    }
    return true;
}

// Writes and reads back each track with each pattern. Esc ends the scan with true, as completion
// does; false means an error that is not a media defect.
bool fmt_surface_scan() {
    State& s = st();
    DriveRec& d = s.cur();
    const bool st506 = d.iface == kSt506;
    std::span<const char* const> patterns =
        st506 ? std::span<const char* const>(kSt506Patterns) : std::span<const char* const>(kOtherPatterns);
    long defects = 0;
    ShownNumber cylinder(10, 33), head(11, 33), shown_defects(12, 33);
    const char* shown_pattern = nullptr;
    fmt_reset();
    fmt_recal();
    for (int c = 0; c < d.fdpt.cylinders; ++c) {
        for (int h = 0; h < d.fdpt.heads; ++h) {
            for (const char* pattern : patterns) {
                // On an ST506 drive the first track starts at sector 3, which keeps sector 1 and
                // the type record in sector 2.
                for (int start = (st506 && c == 0 && h == 0) ? 3 : 1; start <= d.fdpt.sectors; start += 10) {
                    fill_buffer(pattern);
                    cylinder.show(c);
                    head.show(h);
                    shown_defects.show(defects);
                    // Comparing pointers is enough, because the patterns come from one array and
                    // each keeps its address.
                    if (pattern != shown_pattern) fmt_put_at(13, 33, pattern);
                    shown_pattern = pattern;
                    if (fmt_esc_pressed()) return true;
                    // The result of the write is not used; the read of the same sectors decides
                    // through its carry.
                    fmt_request(0x03, c, h, start, 10, s.buffer());
                    Request q = fmt_request(0x02, c, h, start, 10, s.buffer());
                    if (!q.carry) continue;
                    // Only a media status leads to the sector-by-sector check. Others, such as a
                    // timeout, would recur on each sector and end the scan instead.
                    if (!is_media_status(q.status)) {
                        fmt_disk_error(q.status);
                        return false;
                    }
                    defects += track_check(c, h);
                }
            }
        }
    }
    return true;
}

uint32_t fmt_scsi_lba(int cylinder, int head, int sector) {
    pcsim::Regs r = base_regs(0xD0);
    r.set_al(0x0B);
    r.set_ch(uint8_t(cylinder));
    r.set_cl(uint8_t((sector & 0x3F) + ((cylinder & 0x300) >> 2)));
    r.set_dh(uint8_t(head));
    pcsim::intr(0x13, r);
    // The block address returns with its high word in CX: CX = 1 and DX = 2345h make 12345h.
    return uint32_t(r.cx()) << 16 | r.dx();
}

bool fmt_scsi_feature_restore() {
    State& s = st();
    if (!s.scsi_feature_off) return true;
    // Cleared before the attempt, so a second call does nothing and returns true.
    s.scsi_feature_off = false;
    pcsim::Regs r = base_regs(0xD0);
    r.set_al(0x11);
    r.set_cl(0x80);
    pcsim::intr(0x13, r);
    if (!r.cf()) return true;
    pcsim::Regs e;
    e.set_ah(0xC1);
    pcsim::intr(0x15, e);
    // If the BIOS call fails the saved value goes straight into the extended BIOS data area. The
    // result is false even then, as it reports on the call.
    if (!e.cf()) pcsim::pokeb({e.es, 0x6C}, s.scsi_feature);
    return false;
}

void fmt_disk_error(uint8_t status) {
    State& s = st();
    int code = status;
    std::string text = bios_status_text(status);
    const char* title = " H D U   I / O   E R R O R ";
    if (s.cur().iface == kMcaEsdi) {
        title = " E S D I   I / O   E R R O R ";
        const auto& b = s.esdi[size_t(s.cur_drive)].status;
        // Byte 1 of the status block says where the error lies: 8, 13 and 14 take the command
        // error in byte 0, 12 the device error in byte 2. The block is the one last fetched, so
        // callers refresh it with query 08h.
        if (b[1] == 8 || b[1] == 13 || b[1] == 14) {
            code = b[0];
            text = esdi_command_error_text(code);
        } else if (b[1] == 12) {
            code = b[2];
            text = esdi_device_error_text(code);
        } else {
            code = 0xFF;
            text = "COMMAND STATUS NOT AVAILABLE";
        }
    }
    // The window is opened directly, so that a failure to open it can still be reported as plain
    // text on the console.
    int w = fmt_win_open(8, 2, 75, 10, 0, fmt_colour(kError));
    if (!w) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "\nERROR OPENNING WINDOW\nERROR CODE    = %02x\nPRESS ANY KEY TO EXIT...", code);
        (void)dc::write(dc::handle::standard_output, tm_text_mode(line));
        uint8_t c = 0;
        (void)dc::read(dc::handle::standard_input, {&c, 1});
        return;
    }
    fmt_win_text(w, kTop, kCentre, title);
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    char line[120];
    std::snprintf(line, sizeof line, "%s = %02X", "ERROR CODE   ", code);
    fmt_put_at(11, 5, line);
    std::snprintf(line, sizeof line, "%s = %s", "ERROR MESSAGE", text.c_str());
    fmt_put_at(13, 5, line);
    fmt_log(uint16_t(code), text);
    fmt_cursor_off();
    if (s.interactive) {
        fmt_wait_esc();
    } else {
        // An unattended run has nobody to press Esc, so the window stays for a second and the work
        // goes on.
        cl_wait_seconds(1);
    }
    fmt_win_close(w);
    fmt_cursor_on();
    // The controller is reset and recalibrated so that the next request starts from a known state.
    // Neither call reports its own failure, so this function is not entered again from here.
    fmt_reset();
    fmt_recal();
}

}  // namespace fmt
