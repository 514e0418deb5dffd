// The nine subtests and what they share: track operations with retries, the per-sector fallback,
// patterns and stamps with their compare, the progress window, the destructive-test warning, and
// the extended-memory test through the adapter's bus-master transfers.

#include <cstring>
#include <string>

#include "console/clcmos.hpp"
#include "console/clkb.hpp"
#include "modules/hdu_tst/hdu_codes.hpp"
#include "modules/hdu_tst/hdu_tables.hpp"
#include "modules/hdu_tst/hdu_tst.hpp"
#include "platform/doscall/clock.hpp"
#include "testfw/testfw.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

using pcsim::FarPtr;

namespace {

// Runs the nine subtests on the drive that cur_drive() names, sending each operation to the
// adapter or to the task file as the access mode says. The write and read tests go track by track
// through one buffer: pattern and stamps go in, op_retry moves the track, and a failed track is
// taken again sector by sector. Reads are compared with a saved copy of the unstamped pattern, so
// pattern_fill, pattern_save and stamp_track have to run in that order. A Next value carries the
// outcome up to finish, which closes the progress window kept here. The memory test uses the same
// buffer for its block moves.
struct Progress {
    cl_win* win = nullptr;
};
Progress& progress() {
    static Progress p;
    return p;
}

uint8_t* buffer_bytes() {
    const hd_geometry& g = cur_drive().geometry;
    return pcsim::far_bytes(hdu().buffer, uint32_t(g.sectors) * 512 + 4);
}

// A sector is 512 bytes, or 32 paragraphs, so stepping the segment reaches sector k without
// touching the offset: sector 3 lies 64 paragraphs on. k counts from 1.
FarPtr sector_in_buffer(int k) {
    FarPtr b = hdu().buffer;
    return {uint16_t(b.seg + (k - 1) * 32), b.off};
}

// The access mode is asked for on each call, and everything but the full SCSI mode goes through
// the task file routines. A verify moves no data, so its buffer argument is ignored.
uint8_t drive_op(uint8_t type, uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, FarPtr buffer) {
    bool scsi = hdu_access_mode() == kAccessScsi;
    switch (type) {
        case kOpRead:
            return scsi ? qba_read(cyl, head, sector, count, buffer)
                        : at_read(cyl, head, sector, count, buffer);
        case kOpWrite:
            return scsi ? qba_write(cyl, head, sector, count, buffer)
                        : at_write(cyl, head, sector, count, buffer);
        default:
            return scsi ? qba_verify(cyl, head, sector, count) : at_verify(cyl, head, sector, count);
    }
}

// Sets the top two bits of port 92h for the life of the object and puts back the value saved at
// program start. Because the destructor does it, each early return of a subtest restores the port
// too.
class Port92 {
  public:
    Port92() { pcsim::outb(0x92, uint8_t(hdu().port92 | 0xC0)); }
    ~Port92() { pcsim::outb(0x92, hdu().port92); }
};

void progress_open(int title) {
    cl_win* w = cl_win_open(1, 8, 2, 38, cl_norm_color_get());
    uint8_t a = cl_win_attr_get(w);
    cl_win_str_ctr(w, hdu_msg(title), a, 1);
    cl_win_str_put(w, hdu_msg(6), a, 4, 3);
    cl_win_str_put(w, hdu_msg(7), a, 5, 3);
    const hd_geometry& g = cur_drive().geometry;
    // The limits shown are the last valid numbers, not the counts: 1023 cylinders appear as 1022.
    cl_win_str_put(w, hdu_format("%s %5d", hdu_msg(8), g.cylinders - 1).c_str(), a, 4, 20);
    cl_win_str_put(w, hdu_format("%s %5d", hdu_msg(8), (g.heads - 1) & 0xFF).c_str(), a, 5, 20);
    progress().win = w;
}

void progress_close() {
    if (progress().win) cl_win_close(progress().win);
    progress().win = nullptr;
}

void progress_pos(int cyl, int head) {
    cl_win* w = progress().win;
    // Without an open window the position is dropped, so callers need not check.
    if (!w) return;
    cl_kb_flush();
    uint8_t a = cl_win_attr_get(w);
    cl_win_str_put(w, hdu_format("%5d", cyl).c_str(), a, 4, 13);
    cl_win_str_put(w, hdu_format("%5d", head & 0xFF).c_str(), a, 5, 13);
}

void progress_status(const std::string& text) {
    cl_win* w = progress().win;
    if (!w) return;
    uint8_t a = cl_win_attr_get(w);
    // Blanks 30 columns first, or the tail of a longer earlier text would stay beside a shorter
    // new one.
    cl_win_str_ctr(w, std::string(30, ' ').c_str(), a, 3);
    cl_win_str_ctr(w, text.c_str(), a, 3);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Packs the hex digits two to a byte and runs the text round and round over the whole track. With
// an odd number of digits the bytes repeat only after two rounds: "39CE7" gives 39 CE 73 9C E7,
// five bytes for five digits, so the digit count also serves as the period in bytes. An empty text
// leaves the buffer as it is and sets the length to 1.
void pattern_fill(const char* text) {
    size_t n = std::strlen(text);
    hdu().pattern_length = int(n ? n : 1);
    uint8_t* b = buffer_bytes();
    size_t bytes = size_t(cur_drive().geometry.sectors) * 512;
    size_t d = 0;
    for (size_t i = 0; i < bytes && n; ++i) {
        int hi = hex_digit(text[d++ % n]);
        int lo = hex_digit(text[d++ % n]);
        b[i] = uint8_t(hi << 4 | lo);
    }
}

// Has to run before stamp_track: the reference must hold the bare pattern, because the compare
// puts each sector's stamp into it by itself.
void pattern_save() {
    std::memcpy(hdu().reference, buffer_bytes(), sizeof hdu().reference);
}

// Zeroing before a read keeps the data just written from passing as data read: if a transfer
// reported success but delivered nothing, the compare would meet zeros instead of a matching
// track.
void buffer_clear() {
    std::memset(buffer_bytes(), 0, size_t(cur_drive().geometry.sectors) * 512);
}

void stamp_track(int cyl, int head) {
    uint8_t* b = buffer_bytes();
    for (int k = 1; k <= cur_drive().geometry.sectors; ++k) hdu_stamp(b + (k - 1) * 512, cyl, head, k);
}

int track_compare(int cyl, int head) {
    HduState& s = hdu();
    const uint8_t* b = buffer_bytes();
    // The pattern runs on across sector borders, so phase lives outside the loop and the sectors
    // must be taken in order from 1. Skipping one would shift the expected bytes of those after
    // it.
    int phase = 0;
    for (int k = 1; k <= cur_drive().geometry.sectors; ++k) {
        uint8_t expected = 0, found = 0;
        int off = hdu_sector_compare(b + (k - 1) * 512, s.reference, cyl, head, k, s.pattern_length, phase,
                                     &expected, &found);
        // Only the first difference of a track is reported; the sectors after it are not looked
        // at.
        if (off >= 0) {
            hdu_compare_error(cyl, head, k, off, expected, found);
            return 0;
        }
    }
    return 1;
}

// The count is the total number of attempts, not of extra ones: 5 allows five, and 0 still makes
// one because the test stands at the end. Each failed attempt with a media code is entered as a
// soft error, and each failure resets the drive before the next try. The result is that of the
// last attempt, so 0 may still have left soft errors behind.
int op_retry(uint8_t type, uint32_t retries, int cyl, int head, int sector, int count) {
    uint8_t result;
    int32_t left = int32_t(uint16_t(retries));
    do {
        result = drive_op(type, uint16_t(cyl), uint8_t(head), uint8_t(sector), uint16_t(count), hdu().buffer);
        --left;
        if (hdu_media_code(result)) hdu_soft_add(cyl, head, sector, result);
        if (result) hdu_reset();
    } while (result != 0 && left > 0);
    return result;
}

// What a subtest does next after a track operation.
enum class Next { go_on, failed, passed };

// The per-sector fallback after a failed track: each sector alone, each failure reported.
Next sector_fallback(uint8_t type, uint8_t code, int cyl, int head, bool limits_each) {
    // op_retry entered the track's failure under sector 1, since it could not tell which sector
    // was at fault. That entry is taken back here, before the single-sector pass finds the real
    // places.
    if (hdu_media_code(code)) hdu_soft_remove(cyl, head, 1);
    hdu_reset();
    for (int k = 1; k <= cur_drive().geometry.sectors; ++k) {
        // Each sector gets one attempt without retries, at its own place in the buffer, so a write
        // still sends the stamp that belongs to it.
        uint8_t r = drive_op(type, uint16_t(cyl), uint8_t(head), uint8_t(k), 1, sector_in_buffer(k));
        if (!r) continue;
        // The order decides the outcome: a report that returns 0 fails the subtest, then a wish to
        // quit at the first defect ends it as passed, and only then are the limits looked at, if
        // the caller asked for that.
        if (!hdu_status_report(type, cyl, head, k, r)) return Next::failed;
        if (hdu().quit_at_defect) return Next::passed;
        if (limits_each && !hdu_limits_check()) return Next::failed;
    }
    return Next::go_on;
}

// One track operation with retries, the limits check or the fallback.
Next track(uint8_t type, uint32_t retries, int cyl, int head, bool limits_each = false) {
    int r = op_retry(type, retries, cyl, head, 1, cur_drive().geometry.sectors);
    // Success is checked against the limits as well, because the retries that led to it may have
    // added soft errors.
    if (r == 0) return hdu_limits_check() ? Next::go_on : Next::failed;
    return sector_fallback(type, uint8_t(r), cyl, head, limits_each);
}

// Both passed and go_on count as a pass; they differ only inside the loops, where passed stops the
// work early.
int finish(Next n) {
    progress_close();
    return n == Next::failed ? kTmSubtestFailed : kTmSubtestPassed;
}

// Called first by each subtest, so the question comes before the first one that runs, even if that
// one only reads. It is put once a run, in interactive mode only and only when a writing subtest
// is selected; refusing leaves the program.
void destructive_warning() {
    HduState& s = hdu();
    if (!hdu_destructive_selected() || !s.interactive || s.warning_given) return;
    if (!tm_warning_ask(hdu_msg(81))) tm_exit(2);
    s.warning_given = true;
}

bool defects_check() {
    // The limit itself is still accepted: with a maximum of 80, 80 defects pass and 81 fail.
    if (hdu().existing_defects > int32_t(hdu_params().max_bad)) {
        hdu_error(53);
        return false;
    }
    return true;
}

// The write passes of subtests 6 and 7; Next::go_on leaves the window open for the reads.
Next write_pass(int subtest) {
    HduParams p = hdu_params();
    // Once is enough for all passes: writing does not change the buffer, and each track's stamps
    // overwrite those of the track before. The reads that follow depend on the reference saved
    // here, even when the pass count is 0 and nothing is written.
    pattern_fill(hdu_pattern_text());
    pattern_save();
    const hd_geometry& g = cur_drive().geometry;
    uint32_t passes = uint16_t(subtest == 6 ? p.seq_writes : p.random_writes);
    for (uint32_t i = 1; i <= passes; ++i) {
        progress_status(hdu_format(hdu_msg(78), int(i), int(passes)));
        for (int c = 0; c < g.cylinders; ++c) {
            for (int h = 0; h < g.heads; ++h) {
                progress_pos(c, h);
                stamp_track(c, h);
                Next n = track(kOpWrite, p.write_retries, c, h);
                if (n != Next::go_on) return n;
            }
        }
    }
    return Next::go_on;
}

// Expects the reference and pattern length of the data last written. Only a track read whole is
// compared; one that went through the sector fallback is judged by its status codes alone.
Next read_compare(int c, int h) {
    buffer_clear();
    int r = op_retry(kOpRead, hdu_params().read_retries, c, h, 1, cur_drive().geometry.sectors);
    if (r == 0) {
        if (!hdu_limits_check()) return Next::failed;
        return track_compare(c, h) ? Next::go_on : Next::failed;
    }
    return sector_fallback(kOpRead, uint8_t(r), c, h, false);
}

// Register 12h holds drive 0 in its high half and drive 1 in its low half. The value 15 means that
// the type stands in an extended byte: F0h sends drive 0 to register 19h.
uint8_t cmos_drive_type(int drive) {
    uint8_t t = cl_cmos_get(0x12);
    uint8_t type = drive == 0 ? t >> 4 : t & 0x0F;
    if (type == 15) type = cl_cmos_get(drive == 0 ? 0x19 : 0x1A);
    cl_cmos_get(0x0D);
    return type;
}

// Extended memory through the bus master: fill, move, verify.
struct Xmem {
    // Moves 16 KB with INT 15h, function 87h, which takes a table of six 8-byte descriptors. The
    // caller fills in the source at 10h and the target at 18h; the others stay zero.
    static void move(uint32_t from, uint32_t to) {
        uint8_t table[48] = {};
        // The 32-bit base is split over the descriptor: bits 0 to 23 in bytes 2 to 4, bits 24 to
        // 31 in byte 7. For 00110000h bytes 2 to 4 are 00 00 11.
        auto desc = [&](int at, uint32_t base) {
            table[at] = 0xFF;
            table[at + 1] = 0xFF;
            table[at + 2] = uint8_t(base);
            table[at + 3] = uint8_t(base >> 8);
            table[at + 4] = uint8_t(base >> 16);
            table[at + 5] = 0x93;
            table[at + 6] = 0xC0;
            table[at + 7] = uint8_t(base >> 24);
        };
        desc(0x10, from);
        desc(0x18, to);
        // The table sits just behind the 16 KB of data, so the move cannot overwrite it.
        // allocate_buffer reserves these 48 bytes even for drives with short tracks.
        FarPtr t = hdu().buffer + uint16_t(16384);
        for (uint16_t i = 0; i < 48; ++i) pcsim::machine().poke8(t + i, table[i]);
        pcsim::Regs r;
        r.set_ah(0x87);
        // The count is in words: 8192 of them make 16 KB.
        r.set_cx(8192);
        r.es = t.seg;
        r.set_si(t.off);
        pcsim::intr(0x15, r);  // the result is not looked at
    }
    // The linear address of the buffer, segment times 16 plus offset: 2000h:0000h is 20000h.
    static uint32_t conventional() { return uint32_t(hdu().buffer.seg) * 16 + hdu().buffer.off; }
    // Builds each 16 KB block in the buffer and moves it up. The value runs on from block to
    // block, so starting at the address with step 4 makes each dword hold its own address: the
    // second block from 100000h begins with 104000h.
    static void fill(uint32_t value, int32_t step, uint32_t address, uint32_t blocks) {
        pcsim::Machine& m = pcsim::machine();
        for (uint32_t b = 0; b < blocks; ++b) {
            uint8_t* p = m.mem().raw(conventional(), 16384).data();
            for (int i = 0; i < 4096; ++i, value += uint32_t(step)) std::memcpy(p + 4 * i, &value, 4);
            move(conventional(), address + b * 16384);
        }
    }
    // Has to be given the same start value and step as the fill. It brings each block down into
    // the buffer, overwriting it, and stops at the first wrong dword after reporting address,
    // expected and found value.
    static int verify(uint32_t value, int32_t step, uint32_t address, uint32_t blocks) {
        pcsim::Machine& m = pcsim::machine();
        for (uint32_t b = 0; b < blocks; ++b) {
            move(address + b * 16384, conventional());
            const uint8_t* p = m.mem().raw(conventional(), 16384).data();
            for (int i = 0; i < 4096; ++i, value += uint32_t(step)) {
                uint32_t got;
                std::memcpy(&got, p + 4 * i, 4);
                if (got != value) {
                    hdu_report_text(hdu_format(hdu_msg(93), (unsigned long)(address + b * 16384 + 4 * i),
                                               (unsigned long)value, (unsigned long)got),
                                    93);
                    return 0;
                }
            }
        }
        return 1;
    }
};

}  // namespace

void hdu_compare_error(int cyl, int head, int sector, int offset, int expected, int found) {
    std::string format = hdu_msg(43);
    if (hdu_access_mode() != kAccessScsi) format += " (AT)";
    hdu_compare_report(hdu_format(format.c_str(), cyl, head, sector, offset, expected, found));
}

// Turns the driver's code round: 1 means the reset worked, while the codes elsewhere use 0 for
// success.
int hdu_reset() {
    uint8_t r = hdu_access_mode() == kAccessScsi ? qba_rezero() : at_reset();
    return r == 0 ? 1 : 0;
}

void hdu_seek_home() {
    if (hdu_access_mode() == kAccessScsi) qba_seek(0);
}

int hdu_disp_drv_info() {
    destructive_warning();
    HduState& s = hdu();
    const hd_drive_rec& d = cur_drive();
    cl_win* w = cl_win_open(5, 18, 2, 70, cl_norm_color_get());
    uint8_t a = cl_win_attr_get(w);
    cl_win_str_ctr(w, hdu_msg(85), a, 2);
    struct Line {
        int msg;
        const char* filler;
        int value;
        bool mb;
    };
    const Line lines[] = {
        {86, "                  :", d.scsi_id, false},
        {87, "              :", s.slot, false},
        {88, "                 :", d.capacity, true},
        {89, "                :", d.geometry.cylinders, false},
        {90, "                    :", d.geometry.heads, false},
        {91, "        :", d.geometry.sectors, false},
        {92, "                  :", int(s.existing_defects), false},
    };
    int row = 4;
    for (const Line& l : lines) {
        // A skipped line takes no row, so the rows below move up without a gap.
        if (l.msg == 86 && hdu_access_mode() == kAccessTaskFile) continue;
        std::string text =
            hdu_format(l.mb ? "%s%s  %5d MB" : "%s%s  %5d ", hdu_msg(l.msg), l.filler, l.value);
        cl_win_str_put(w, text.c_str(), a, row++, 8);
    }
    if (s.interactive) {
        cl_win_str_ctr(w, hdu_msg(83), a, cl_win_rows_get(w) - 3);
        while (cl_kb_get() != 0x1B) {
        }
    } else {
        cl_delay(2000);
    }
    cl_win_close(w);
    uint8_t type = cmos_drive_type(s.drive);
    // The CMOS type has to fit the way the drive is reached: below 46 for the task file, exactly
    // 46 for the first drive on the adapter and 47 for the second.
    bool ok = hdu_access_mode() == kAccessTaskFile ? type < 46 : type == (s.drive == 0 ? 46 : 47);
    if (!ok) {
        hdu_error(39);
        return kTmSubtestFailed;
    }
    return kTmSubtestPassed;
}

int hdu_controller_check() {
    destructive_warning();
    // A reset comes before and after the self test, so the drive is known to respond again when
    // the next subtest starts. The ready check lies between, and its code is reported in full,
    // unlike the self test's.
    if (!hdu_reset()) {
        hdu_error(16);
        return kTmSubtestFailed;
    }
    uint8_t code = hdu_access_mode() == kAccessScsi ? qba_test_unit_ready() : at_select();
    if (code) {
        hdu_status_report(kOpControllerCheck, 0, 0, 1, code);
        return kTmSubtestFailed;
    }
    code = hdu_access_mode() == kAccessScsi ? qba_self_test() : at_self_test();
    if (code) {
        hdu_error(20);
        return kTmSubtestFailed;
    }
    if (!hdu_reset()) {
        hdu_error(16);
        return kTmSubtestFailed;
    }
    return kTmSubtestPassed;
}

int hdu_test_cyl_write_read() {
    destructive_warning();
    if (!defects_check()) return kTmSubtestFailed;
    Port92 bits;
    const hd_geometry& g = cur_drive().geometry;
    // The cylinder count used as a number is one past the last data cylinder, which is the
    // diagnostic cylinder. The writes below therefore stay off the data area.
    int cyl = g.cylinders;
    for (int h = 0; h < g.heads; ++h) {
        uint8_t r = drive_op(kOpVerify, uint16_t(cyl), uint8_t(h), 1, g.sectors, hdu().buffer);
        // Media errors and code 0Ah are tolerated here, as a worn spot on this cylinder says
        // nothing against the controller path. The drive is only brought back to a known state;
        // other codes fail the subtest.
        if (hdu_media_code(r) || r == 0x0A) {
            hdu_reset();
            hdu_seek_home();
        } else if (r) {
            hdu_error(40);
            return kTmSubtestFailed;
        }
    }
    pattern_fill("39CE7");
    for (int h = 0; h < g.heads; ++h) {
        uint8_t r = drive_op(kOpWrite, uint16_t(cyl), uint8_t(h), 1, g.sectors, hdu().buffer);
        int message = 41;
        if (r == 0) {
            // The read is judged by its status alone, and the message number tells which of the
            // two steps failed.
            r = drive_op(kOpRead, uint16_t(cyl), uint8_t(h), 1, g.sectors, hdu().buffer);
            message = 42;
        }
        if (hdu_media_code(r) || r == 0x0A) {
            hdu_reset();
            hdu_seek_home();
        } else if (r) {
            hdu_error(message);
            return kTmSubtestFailed;
        }
    }
    return kTmSubtestPassed;
}

int hdu_seq_seek_verify() {
    destructive_warning();
    if (!defects_check()) return kTmSubtestFailed;
    progress_open(62);
    Port92 bits;
    const hd_geometry& g = cur_drive().geometry;
    for (int c = 0; c < g.cylinders; ++c) {
        for (int h = 0; h < g.heads; ++h) {
            progress_pos(c, h);
            // Here the limits are also checked after each bad sector of the fallback, so one poor
            // track can end the subtest before its last sector.
            Next n = track(kOpVerify, hdu_params().read_retries, c, h, true);
            if (n != Next::go_on) return finish(n);
        }
    }
    return finish(Next::go_on);
}

int hdu_surface_write_read() {
    destructive_warning();
    if (!defects_check()) return kTmSubtestFailed;
    int n = hdu_pattern_list_count();
    progress_open(58);
    HduParams p = hdu_params();
    const hd_geometry& g = cur_drive().geometry;
    for (int j = 0; j < n; ++j) {
        const char* text = hdu_pattern_list_item(j);
        pattern_fill(text);
        pattern_save();
        progress_status(hdu_format(hdu_msg(80), text, j + 1, n));
        Port92 bits;
        for (int c = 0; c < g.cylinders; ++c) {
            for (int h = 0; h < g.heads; ++h) {
                progress_pos(c, h);
                // Needed for each track, since read_compare has cleared the buffer and read the
                // previous track into it.
                pattern_fill(text);
                stamp_track(c, h);
                Next w = track(kOpWrite, p.write_retries, c, h);
                if (w != Next::go_on) return finish(w);
                Next r = read_compare(c, h);
                if (r != Next::go_on) return finish(r);
            }
        }
    }
    return finish(Next::go_on);
}

int hdu_seq_write_read() {
    destructive_warning();
    if (!defects_check()) return kTmSubtestFailed;
    progress_open(59);
    Port92 bits;
    // All passes over the drive finish before the first read, so a track written to the wrong
    // place shows up later through its stamp.
    Next w = write_pass(6);
    if (w != Next::go_on) return finish(w);
    uint32_t reads = uint16_t(hdu_params().reads);
    const hd_geometry& g = cur_drive().geometry;
    for (uint32_t i = 1; i <= reads; ++i) {
        progress_status(hdu_format(hdu_msg(79), int(i), int(reads)));
        for (int c = 0; c < g.cylinders; ++c) {
            for (int h = 0; h < g.heads; ++h) {
                progress_pos(c, h);
                Next r = read_compare(c, h);
                if (r != Next::go_on) return finish(r);
            }
        }
    }
    return finish(Next::go_on);
}

int hdu_random_read() {
    destructive_warning();
    if (!defects_check()) return kTmSubtestFailed;
    // The seed is the clock's second, 0 to 59, so runs starting on the same second visit the same
    // tracks.
    uint32_t state = pcsim::doscall::get_time().second;
    auto draw = [&state] { return hdu_random_next(state); };
    progress_open(60);
    Port92 bits;
    Next w = write_pass(7);
    if (w != Next::go_on) return finish(w);
    uint32_t reads = uint16_t(hdu_params().reads);
    const hd_geometry& g = cur_drive().geometry;
    for (uint32_t i = 1; i <= reads; ++i) {
        progress_status(hdu_format(hdu_msg(79), int(i), int(reads)));
        // Twenty draws for each cylinder, so 1023 cylinders give 20460 reads. Tracks may come up
        // more than once or not at all.
        uint16_t steps = uint16_t(20 * g.cylinders);
        for (uint16_t k = 0; k < steps; ++k) {
            int c = draw() % g.cylinders;
            int h = draw() % g.heads;
            progress_pos(c, h);
            Next r = read_compare(c, h);
            if (r != Next::go_on) return finish(r);
        }
    }
    return finish(Next::go_on);
}

int hdu_funnel_seek() {
    destructive_warning();
    if (!defects_check()) return kTmSubtestFailed;
    progress_open(61);
    Port92 bits;
    const hd_geometry& g = cur_drive().geometry;
    // Both start in the middle and move apart, so each pair of seeks is longer than the last. With
    // 1024 cylinders the pairs run from 512 and 512 to 1023 and 1; up stays below the cylinder
    // count.
    int up = g.cylinders / 2, down = g.cylinders / 2;
    uint32_t retries = hdu_params().read_retries;
    while (down != 0) {
        for (int h = 0; h < g.heads; ++h) {
            for (int c : {up, down}) {
                progress_pos(c, h);
                Next n = track(kOpVerify, retries, c, h);
                if (n != Next::go_on) return finish(n);
            }
        }
        ++up;
        --down;
    }
    return finish(Next::go_on);
}

int hdu_memory() {
    destructive_warning();
    cl_win* w = cl_win_open(1, 6, 2, 28, cl_norm_color_get());
    uint8_t a = cl_win_attr_get(w);
    cl_win_str_ctr(w, hdu_msg(63), a, 1);
    // CMOS 17h and 18h give the extended memory in KB, low byte first: 3072 KB put top at 400000h
    // and make 192 blocks of 16 KB.
    uint32_t kb = cl_cmos_get(0x17) + 256u * cl_cmos_get(0x18);
    uint32_t top = kb * 1024 + 0x100000;
    uint32_t blocks = (top - 0x100000) / 16384;
    // The capacity in MB becomes sectors of 512 bytes, with the last MB kept out. Starting at
    // block 1 keeps the test off block 0.
    uint32_t limit = uint32_t(cur_drive().capacity) * 2048 - 2048;
    uint32_t lba = 1;
    // Sends each megabyte of memory to the disk and back, so that the later verify sees what the
    // bus master delivered. The disk position is shared by both passes and moves on only after a
    // failure.
    auto pass = [&](bool complement) {
        for (uint32_t at = 0x100000; at < top; at += 0x100000) {
            // A full megabyte is 64 units of 16 KB; 512 KB at the top would be 32.
            uint16_t units = top - at < 0x100000 ? uint16_t((top - at) / 16384) : 64;
            cl_win_str_put(w, hdu_format(hdu_msg(94), (unsigned long)at).c_str(), a, 3, 5);
            for (;;) {
                if (lba >= limit) {
                    cl_win_close(w);
                    hdu_report_text(hdu_msg(38), 38);
                    return false;
                }
                if (units == 0) break;
                // A failed write leaves the memory as it was, so the next place on the disk can be
                // tried at once.
                if (qba_xmem(0x2A, lba, units, at) != 0) {
                    lba += 512;
                    continue;
                }
                // Wiping the memory between write and read makes sure the values found later came
                // from the disk.
                Xmem::fill(0, 0, at, units);
                if (qba_xmem(0x28, lba, units, at) == 0) break;
                // The wipe destroyed this megabyte's values, so they are rebuilt before another
                // try. For the complement the step is -4, because ~(at + 4) equals ~at - 4.
                Xmem::fill(complement ? ~at : at, complement ? -4 : 4, at, units);
                lba += 512;
            }
        }
        return true;
    };
    Xmem::fill(0x100000, 4, 0x100000, blocks);
    // When the disk places run out, pass has already closed the window, so it must not be closed
    // again here.
    if (!pass(false)) return kTmSubtestFailed;
    if (!Xmem::verify(0x100000, 4, 0x100000, blocks)) {
        cl_win_close(w);
        return kTmSubtestFailed;
    }
    // The second round uses the complement, so each bit of each dword is carried once as 0 and
    // once as 1.
    Xmem::fill(~0x100000u, -4, 0x100000, blocks);
    if (!pass(true)) return kTmSubtestFailed;
    cl_win_close(w);
    return Xmem::verify(~0x100000u, -4, 0x100000, blocks) ? kTmSubtestPassed : kTmSubtestFailed;
}
