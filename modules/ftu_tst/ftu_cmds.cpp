// The command layer of FTU_TST.EXE on its drive, detection and configuration, the buffers and the
// release.

#include "console/clkb.hpp"
#include "modules/ftu_tst/ftu_drv.hpp"
#include "modules/ftu_tst/ftu_tst.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Counts changes of DOS's seconds while `busy` holds; false after `limit` of them.
template <class Busy>
bool wait_seconds(int limit, Busy busy) {
    // The first change may come at once, so a limit of 2 lasts between one and two seconds. The
    // comparison is for inequality, which also catches the step from 59 to 0.
    uint8_t last = pcsim::doscall::get_time().second;
    int changes = 0;
    while (busy()) {
        uint8_t now = pcsim::doscall::get_time().second;
        if (now != last) {
            last = now;
            if (++changes >= limit) return false;
        }
        pcsim::idle();
    }
    return true;
}

}  // namespace

FtuState& ftu() {
    static FtuState s;
    return s;
}

const char* ftu_msg(int n) {
    // Before the message table is set this gives an empty text, so callers needn't check for null.
    return ftu().msgs ? ftu().msgs[n] : "";
}

void ftu_fail(int msg, uint16_t number) {
    tm_report_error(ftu_msg(msg), number, 0);
}

const char* ftu_pattern() {
    const tm_choice_value* p = ftu().pattern;
    return p ? p->items[p->selected].text : "6DB6";
}

int ftu_track_number() {
    const tm_number_value* t = ftu().track_param;
    // The track parameter counts only in an interactive run; otherwise, or without the parameter,
    // it is track 2.
    return ftu().interactive && t ? int(t->value) : 2;
}

void ftu_flush_keys() {
    cl_kb_flush();
}

int ftu_status_bit() {
    return ftu_drv_status(ftu().unit);
}

// The listed commands are followed by a stop and a wait for the drive. The value returned is that
// of the command itself, so a failed stop goes unnoticed by the caller.
uint16_t ftu_cmd(int n) {
    uint16_t r = ftu_drv_command(ftu().unit, n);
    switch (n) {
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 18:
            ftu_stop();
            break;
        default:
            break;
    }
    return r;
}

bool ftu_wait_ready() {
    // Status 0 is taken as busy. The result is false after 75 changes of the second, which the
    // callers in this file ignore.
    return wait_seconds(75, [] { return ftu_status_bit() == 0; });
}

void ftu_stop() {
    // Waits only if the driver accepted the command, since a refused one gives nothing to wait
    // for.
    if (ftu_drv_command(ftu().unit, 2) == 0) ftu_wait_ready();
}

void ftu_pause() {
    if (ftu_drv_command(ftu().unit, 3) == 0) ftu_wait_ready();
}

bool ftu_query(int q) {
    int unit = ftu().unit;
    ftu_drv_command(unit, 19);
    // The answer is yes when command q returns 0. It is kept before command 2 is sent, which
    // follows in either case.
    bool yes = ftu_drv_command(unit, q) == 0;
    ftu_drv_command(unit, 2);
    return yes;
}

// Collects the bits lowest first, one for each command 3, where status 0 means a set bit and
// status 1 a clear one. Statuses 0, 1, 0 give 5. A status above 1 ends the reading with the bits
// gathered so far, and a refused report gives 0, so callers can't tell failure from a true zero.
uint16_t ftu_report(int r, int bits) {
    int unit = ftu().unit;
    ftu_drv_command(unit, 19);
    ftu_drv_command(unit, r);
    uint16_t value = 0;
    if (ftu_drv_status(unit) == 0) {
        for (int i = 0; i < bits; ++i) {
            ftu_drv_command(unit, 3);
            uint16_t st = ftu_drv_status(unit);
            if (st > 1) break;
            if (st == 0) value = uint16_t(value | 1u << i);
        }
    }
    ftu_drv_status(unit);
    ftu_stop();
    return value;
}

bool ftu_parameter(int p) {
    int unit = ftu().unit;
    ftu_wait_ready();
    ftu_drv_command(unit, 30);
    ftu_wait_ready();
    bool ok = ftu_drv_command(unit, 11) == 0;
    // The delay stands before the check of ok, so it is taken for parameter 15 even when command
    // 11 failed.
    if (p == 15) pcsim::count_loop(70000, pcsim::kCyclesCountedLoopStep);
    if (!ok) return false;
    ftu_wait_ready();
    return ftu_drv_command(unit, p) == 0;
}

uint16_t ftu_seek(int t) {
    FtuState& s = ftu();
    uint16_t r;
    // An extended drive gets command 28 first and then 4 + t, others a single 20 + t: track 5 is
    // 28 and 9, or 25. The track is recorded only on success.
    if (s.extended) {
        ftu_drv_command(s.unit, 28);
        r = ftu_drv_command(s.unit, 4 + t);
    } else {
        r = ftu_drv_command(s.unit, 20 + t);
    }
    if (r == 0) s.track = t;
    return r;
}

uint16_t ftu_passing_time() {
    FtuState& s = ftu();
    return s.wide ? 4000 : uint16_t(3 * s.segment_time);
}

// Seeks, lets two segments pass, pauses and seeks to the same track again; the second result
// counts. A failed first seek returns before the tape is moved.
uint16_t ftu_settled_seek(int t) {
    uint16_t r = ftu_seek(t);
    if (r) return r;
    ftu_drv_pass_segments(ftu().unit, 2, ftu_passing_time());
    ftu_pause();
    return ftu_seek(t);
}

void ftu_rewind() {
    int unit = ftu().unit;
    if (ftu_status_bit() == 0) ftu_stop();
    ftu_drv_command(unit, 6);
    ftu_wait_ready();
    // ftu_cmd has already sent a stop after command 7. If 7 was refused, command 4 is tried in its
    // place.
    if (ftu_cmd(7) != 0) {
        ftu_wait_ready();
        ftu_drv_command(unit, 4);
        ftu_wait_ready();
    }
}

bool ftu_cartridge_present() {
    // A busy drive counts as holding a cartridge, and then command 11 is not sent.
    return ftu_status_bit() == 0 || ftu_cmd(11) == 0;
}

bool ftu_write_protected() {
    ftu_wait_ready();
    uint8_t wp = 0;
    ftu_drv_write_protect(ftu().unit, &wp);
    // A protected cartridge also releases the unit and closes the driver, so after a true result
    // no more drive commands may follow until the drive is detected again.
    if (wp) ftu_release();
    return wp != 0;
}

bool ftu_tape_writable() {
    return ftu_query(4);
}

void ftu_release() {
    int unit = ftu().unit;
    ftu_stop();
    ftu_drv_command(unit, 6);
    ftu_drv_release_unit(unit);
    ftu_drv_close();
}

namespace {

// A DOS block of `bytes`, or 0.
uint16_t allocate(uint32_t bytes) {
    pcsim::doscall::Allocation a = pcsim::doscall::allocate(pcsim::doscall::paragraphs_for(bytes));
    return a.ok() ? a.segment : 0;
}

}  // namespace

bool ftu_allocate() {
    FtuState& s = ftu();
    const uint32_t segment_bytes = 1024u * s.profile.sectors;
    // A block that is large enough for four segments of the current profile is kept, so a repeated
    // detection costs no new memory.
    if (s.buffers && s.block_bytes >= 4 * segment_bytes) return true;
    if (!s.buffers) {
        uint16_t table = allocate(2600), header = allocate(4096);
        if (!table || !header) {
            ftu_release();
            ftu_fail(3, 1);
            return false;
        }
        s.table = {table, 0};
        s.header = {header, 0};
    }
    // The smaller block is freed first so that DOS can use its space for the larger one.
    if (s.block_seg) (void)pcsim::doscall::free_block(s.block_seg);
    s.block_seg = allocate(4 * segment_bytes);
    if (!s.block_seg) {
        s.buffers = false;
        ftu_release();
        ftu_fail(3, 1);
        return false;
    }
    s.block_bytes = 4 * segment_bytes;
    // A and B: the first two of the four segment slots that cross no 64 KB boundary.
    int placed = 0;
    // With 32 sectors a segment is 32 KB. A block at 21000h then has slot 0 at 21000h, slot 1 at
    // 29000h, which crosses 30000h and is skipped, and slot 2 at 31000h, so A and B are slots 0
    // and 2. Four such slots hold at most two crossings, which leaves two for use.
    for (uint32_t slot = 0; slot < 4 && placed < 2; ++slot) {
        uint32_t phys = uint32_t(s.block_seg) * 16 + slot * segment_bytes;
        if (ftu_boundary(phys, segment_bytes)) continue;
        pcsim::FarPtr p{uint16_t(phys >> 4), uint16_t(phys & 0x0F)};
        (placed++ ? s.b : s.a) = p;
    }
    s.buffers = true;
    return true;
}

void ftu_configure() {
    FtuState& s = ftu();
    ftu_wait_ready();
    if (ftu_cmd(18) != 0) {
        s.extended = false;
        s.profile = ftu_profile(0);
        s.servo_time = 360;
    } else {
        s.extended = true;
        ftu_query(6);
        ftu_query(4);
        if (ftu_query(12)) {
            // Bits 0-4 are the model and bits 5-9 the profile code: 64h is model 4 with code 3.
            uint16_t r12 = ftu_report(12, 10);
            s.model_code = r12 & 31;
            int code = r12 >> 5 & 31;
            s.wide = s.model_code > 4;
            // Code 31 has all five bits set. Command 4 is sent and the report read once more, but
            // only the code is taken from it; the model stays.
            if (code == 31) {
                ftu_drv_command(s.unit, 4);
                ftu_wait_ready();
                r12 = ftu_report(12, 10);
                code = r12 >> 5 & 31;
            }
            bool high = ftu_query(10) && ftu_model_number(s.model_code) != 265;
            uint16_t r13 = ftu_report(13, 8);
            s.servo_time = ftu_servo_time(s.model_code, r13 & 0x80, s.servo_time);
            s.profile = ftu_profile(code);
            uint16_t r15 = ftu_report(15, 8);
            (void)r15;
            if (high && ftu_drv_mbps_capable()) {
                ftu_parameter(7);
                // The high-rate profile is taken only if the drive, read back after the request,
                // shows 3 in the low three bits.
                uint16_t setting = ftu_report(15, 8) & 7;
                if (setting == 3) s.profile = ftu_profile(code, true);
            }
        } else {
            // All three queries are sent before any branch, so the drive sees the same sequence
            // whatever it answers. If neither 6 nor 4 is answered, the profile and servo time stay
            // as they were.
            bool q5 = ftu_query(5), q6 = ftu_query(6), q4 = ftu_query(4);
            if (q6 && q4) {
                s.servo_time = 370;
                s.profile = ftu_profile(q5 ? 4 : 2);
            } else if (q6) {
                s.servo_time = 310;
                s.profile = ftu_profile(q5 ? 3 : 0);
            } else if (q4) {
                s.profile = ftu_profile(2);
                s.servo_time = 440;
            }
        }
    }
    // The rate is set again only when rate or factor has changed, and an earlier setting is undone
    // first.
    if (!s.rate_set || s.rate != s.profile.rate || s.factor != s.profile.factor) {
        if (s.rate_set) ftu_drv_unset_rate(s.unit);
        ftu_drv_set_rate(s.unit, s.profile.rate, s.profile.factor);
        s.rate = s.profile.rate;
        s.factor = s.profile.factor;
        s.rate_set = true;
    }
    s.segment_time = ftu_segment_time(s.profile);
}

namespace {

enum class Probe { found, not_found, timed_out };

Probe probe(int unit, bool long_wait) {
    if (ftu_drv_reset_unit(unit) != 0) return Probe::not_found;
    FtuState& s = ftu();
    // The shared unit is set before the drive answers, because the other routines address their
    // commands through it.
    s.unit = unit;
    if (ftu_drv_status(unit) == 0) {
        ftu_drv_command(unit, 1);
        // A found drive stays held for the caller, while a timeout or a refused command 8 releases
        // it.
        if (!wait_seconds(long_wait ? 20 : 2, [unit] { return ftu_drv_status(unit) == 0; })) {
            ftu_drv_release_unit(unit);
            return Probe::timed_out;
        }
    }
    if (ftu_drv_command(unit, 8) != 0) {
        ftu_drv_release_unit(unit);
        return Probe::not_found;
    }
    return Probe::found;
}

bool find_drive() {
    FtuState& s = ftu();
    if (s.found) return probe(s.unit, true) == Probe::found;
    const int mca[4] = {1, 3, 2, 0}, other[4] = {3, 2, 1, 0};
    const int* order = ftu_drv_info().mca ? mca : other;
    // The first round waits briefly on each unit and notes those that timed out. Only these get
    // the long wait in the second round, so empty positions don't cost 20 seconds each.
    for (int i = 0; i < 4; ++i) {
        Probe p = probe(order[i], false);
        if (p == Probe::found) return true;
        s.long_probe[order[i]] = p == Probe::timed_out;
    }
    for (int i = 0; i < 4; ++i) {
        if (s.long_probe[order[i]] && probe(order[i], true) == Probe::found) return true;
    }
    return false;
}

}  // namespace

bool ftu_detect() {
    FtuState& s = ftu();
    ftu_drv_init(0, 480, 6, 23);
    bool found = find_drive();
    if (found) {
        // Set before the buffers are requested, since ftu_cleanup looks at it. The configuration
        // must come before ftu_allocate, which sizes the block from the profile's sectors.
        s.found = true;
        ftu_configure();
        if (!ftu_allocate()) return false;
        ftu_rewind();
    }
    return found;
}

void ftu_cleanup() {
    if (ftu().found) ftu_release();
}
