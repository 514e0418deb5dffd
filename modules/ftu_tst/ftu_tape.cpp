// The tape layer of FTU_TST.EXE: the tape's status, the header, positioning before a segment, the
// write test, track format, write and read, the header restore and the servo write.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modules/ftu_tst/ftu_drv.hpp"
#include "modules/ftu_tst/ftu_tst.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"

namespace {

// Positions the tape and moves segments between it and the buffers held in ftu(). A track pass
// calls ftu_position once to reach the starting end, then starts and awaits one segment after
// another while the tape streams, so that each start must come before its segment passes the head.
// Results are 0, a driver code, or 99 once a failure has been reported. ftu_allocate has to come
// before the transfers; header_read and ids_readable spare later calls a second read until the
// cartridge changes.
uint32_t segment_bytes() {
    return 1024u * ftu().profile.sectors;
}

// The driver codes after which a pass over the track goes no further.
bool fatal_code(uint16_t c) {
    return c == ftu_code::kNoResult || c == ftu_code::kNotTaken || c == ftu_code::kNotReady ||
           c == ftu_code::kTimeout || c == ftu_code::kEndOfCylinder;
}

// The drive released and `msg` reported with `number`: the tape layer's failure (99).
int fail(int msg, uint16_t number) {
    ftu_release();
    ftu_fail(msg, number);
    return 99;
}

// Winds by `count` segments (command 5 towards EOT, 6 towards BOT), then streams on.
void skip(bool towards_eot, int count) {
    FtuState& s = ftu();
    ftu_drv_command(s.unit, towards_eot ? 5 : 6);
    ftu_drv_pass_segments(s.unit, count, ftu_passing_time());
    ftu_stop();
    ftu_drv_command(s.unit, 15);
}

// A segment of the data pattern: "6DB6" the word 6DB6h (bytes B6h, 6Dh), "AA" or "FF" bytes.
void fill_pattern(uint8_t* b, const char* pattern) {
    const bool word = !std::strcmp(pattern, "6DB6");
    // A name other than the two compared gives FFh bytes.
    const uint8_t even = word ? 0xB6 : !std::strcmp(pattern, "AA") ? 0xAA : 0xFF;
    const uint8_t odd = word ? 0x6D : even;
    const uint32_t n = segment_bytes();
    for (uint32_t i = 0; i < n; ++i) b[i] = i % 2 ? odd : even;
}

cl_win* progress_window() {
    return cl_win_open(5, 11, 5, 45, 0x17);
}

void progress(cl_win* w, int msg, int t, int segment) {
    // The row is blanked first, so that a shorter text leaves nothing of a longer one.
    cl_win_str_put(w, std::string(39, ' ').c_str(), 0x17, 3, 1);
    cl_win_str_ctr(w, tm_format(ftu_msg(msg), t, segment).c_str(), 0x17, 3);
}

}  // namespace

int ftu_tape_status() {
    FtuState& s = ftu();
    // The answer is kept because it is needed twice: a changed cartridge rules out the shortcut
    // below, and it also drops the stored header, so that ftu_read_header reads the new one.
    bool changed = ftu_cmd(13) == 0;
    if (s.ids_readable && !changed) return 0;
    ftu_rewind();
    ftu_settled_seek(0);
    uint16_t c = 0, r = 0;
    uint16_t code = ftu_drv_read_id(s.unit, &c, &r);
    ftu_stop();
    s.ids_readable = code == 0;
    if (changed) s.header_read = false;
    return code;
}

int ftu_read_header(bool force) {
    FtuState& s = ftu();
    if (!force && s.header_read) return 0;
    ftu_rewind();
    ftu_flush_keys();
    ftu_settled_seek(0);
    if (!ftu_cartridge_present()) return fail(24, 9);
    uint16_t done = 0;
    // Four sectors of 1024 bytes from sector 1 fill the 4096 bytes copied to s.header; byte 56 is
    // what ftu_header_use judges.
    uint16_t code = ftu_drv_read(s.unit, s.a, 0, 1, 4, &done);
    if (code == 0) {
        s.byte56 = pcsim::far_bytes(s.a, 64)[56];
        std::memcpy(pcsim::far_bytes(s.header, 4096), pcsim::far_bytes(s.a, 4096), 4096);
        s.header_read = true;
    }
    ftu_stop();
    return code;
}

uint16_t ftu_position(int t, int target) {
    FtuState& s = ftu();
    int unit = s.unit;
    // Even tracks run from BOT to EOT and odd ones back, so segment 0 of an odd track lies at EOT
    // and is reached with command 5.
    if (target == 0) {
        if (ftu_status_bit() == 0) ftu_stop();
        ftu_drv_command(unit, t % 2 ? 5 : 6);
        ftu_wait_ready();
        return ftu_seek(t);
    }
    int status = ftu_status_bit();
    if (status == 1) {
        bool even = t % 2 == 0, cur_even = s.track % 2 == 0;
        if ((even && cur_even && ftu_cmd(10) != 0) || (!even && !cur_even && ftu_cmd(9) != 0)) ftu_pause();
        // The tape stands where the wanted track finishes, an odd one at BOT or an even one at
        // EOT. Streaming two segments along the old track brings it off that end before an ID is
        // looked for.
        if (even != cur_even && ((!even && ftu_cmd(10) == 0) || (even && ftu_cmd(9) == 0))) {
            ftu_drv_command(unit, 15);
            ftu_drv_pass_segments(unit, 2, ftu_passing_time());
            ftu_stop();
        }
    } else {
        ftu_pause();
    }
    uint16_t code = 0, c = 0, r = 0;
    // Up to four tries for a readable ID, with a pause before each retry; a fatal code ends them
    // early.
    for (int tries = 0; tries < 4; ++tries) {
        if (tries || ftu_status_bit() == 0) ftu_pause();
        ftu_seek(t);
        code = ftu_drv_read_id(unit, &c, &r);
        if (code == 0 || fatal_code(code)) break;
    }
    if (fatal_code(code)) {
        ftu_stop();
        return code;
    }
    int current = c;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Success means that the ID of the segment before the target has just passed and the tape
        // still streams, so the caller must start its transfer at once.
        if (current == target - 1 && code == 0) return 0;
        ftu_flush_keys();
        if (current >= target) {
            int d = current - target;
            // Goes back five segments further than the overshoot: from 60 to target 40, d is 20,
            // the wind is 25 and the estimate 35.
            skip(t % 2 != 0, d + 5);
            current = std::max(current - (d + 5), 0);
        } else if (target - current >= 10) {
            int e = target - current;
            // Far ahead, it winds and stops short: from 10 to target 40, e is 30, the wind is 26
            // and the estimate 38. The IDs read below replace the estimate.
            skip(t % 2 == 0, e - 4);
            current = current + e - 2;
        }
        while (current < target - 1) {
            code = ftu_drv_read_id(unit, &c, &r);
            if (fatal_code(code)) return code;
            // An unreadable ID counts as two segments passed, so the loop still ends on a stretch
            // of bad IDs.
            current = code == 0 ? int(c) : current + 2;
        }
        if (current == target - 1) return 0;
        ftu_pause();
        ftu_seek(t);
        code = ftu_drv_read_id(unit, &c, &r);
        if (fatal_code(code)) break;
        current = c;
    }
    ftu_drv_command(unit, 2);
    // Two attempts have missed, so the result must not be 0 even if the last ID was read well.
    return code ? code : 1;
}

int ftu_write_test(int t, int segment) {
    FtuState& s = ftu();
    ftu_wait_ready();
    ftu_position(t, segment);
    if (!ftu_cartridge_present()) return fail(41, 11);
    uint8_t* b = pcsim::far_bytes(s.b, 4096 + 1024);
    uint8_t* copy = b + 4096;
    uint16_t done = 0;
    uint16_t code = ftu_drv_read(s.unit, s.b, uint16_t(segment), 1, 1, &done);
    ftu_stop();
    // Changes the sector, so that a write that did nothing shows up: byte 1 gains 1, byte 254
    // gains 254, while bytes 0 and 255 stay. The change remains on the tape.
    for (int i = 0; i < 1024; ++i) b[i] = uint8_t(b[i] + i % 255);
    std::memcpy(copy, b, 1024);
    if (code) return fail(42, 12);
    ftu_position(t, segment);
    ftu_cartridge_present();
    code = ftu_drv_write(s.unit, s.b, uint16_t(segment), 1, 1, &done);
    ftu_stop();
    if (code) return fail(45, 13);
    // Cleared so that the comparison sees what the tape returns and not what was just written.
    std::memset(b, 0, 1024);
    ftu_position(t, segment);
    ftu_cartridge_present();
    code = ftu_drv_read(s.unit, s.b, uint16_t(segment), 1, 1, &done);
    ftu_stop();
    if (code) return fail(42, 12);
    if (std::memcmp(b, copy, 1024) != 0) return fail(41, 11);
    return 0;
}

int ftu_format_track(int t, bool write_test) {
    FtuState& s = ftu();
    if (ftu_drv_check_format_buffer(s.b, s.profile.sectors, 0x6D)) return fail(15, 26);
    // Command 16 before the format is paired with 17 on both ways out below.
    ftu_cmd(16);
    if (uint16_t code = ftu_position(t, 0)) {
        ftu_cmd(17);
        return code;
    }
    cl_win* w = progress_window();
    uint16_t code = 0;
    bool retried = false;
    for (int segment = 0; segment < s.profile.segments && !code; ++segment) {
        if (segment) progress(w, 62, t, segment);
        uint16_t done = 0;
        code = ftu_drv_format_start(s.unit, s.b, uint16_t(segment), 1, s.profile.sectors, 0x36, &done);
        if (!code) code = ftu_drv_wait_end(s.unit, &done);
        ftu_flush_keys();
        // One fresh start is allowed when the first segment fails: -1 becomes 0 at the loop's
        // increment, and retried prevents a second.
        if (code && segment == 0 && !retried) {
            retried = true;
            ftu_stop();
            ftu_position(t, 0);
            code = 0;
            segment = -1;
        }
    }
    cl_win_close(w);
    ftu_wait_ready();
    ftu_cmd(17);
    if (code) return fail(16, 27);
    if (write_test) return ftu_write_test(t, s.profile.segments - 1);
    return 0;
}

int ftu_write_track(int t, const char* pattern) {
    FtuState& s = ftu();
    fill_pattern(pcsim::far_bytes(s.b, segment_bytes()), pattern);
    ftu_position(t, 0);
    cl_win* w = progress_window();
    uint16_t code = 0;
    for (int segment = 0; segment < s.profile.segments && !code; ++segment) {
        if (segment) progress(w, 63, t, segment);
        uint16_t done = 0;
        // Segment 0 of track 0 holds the header and is not overwritten. Reading an ID lets it
        // pass, so that segment 1 follows in stride.
        if (t == 0 && segment == 0) {
            uint16_t c = 0, r = 0;
            code = ftu_drv_read_id(s.unit, &c, &r);
        } else {
            code = ftu_drv_write_start(s.unit, s.b, uint16_t(segment), 1, s.profile.sectors, &done);
            if (!code) code = ftu_drv_wait_end(s.unit, &done);
        }
        ftu_flush_keys();
    }
    cl_win_close(w);
    ftu_stop();
    if (code) return fail(51, 28);
    return ftu_write_test(t, s.profile.segments - 1);
}

int ftu_read_track(int t) {
    FtuState& s = ftu();
    uint8_t* table = pcsim::far_bytes(s.table, 2600);
    std::memset(table, 0, 2600);
    ftu_wait_ready();
    if (ftu_position(t, 0)) return fail(43, 22);
    // The pattern the track was written with, to compare each segment read against.
    std::vector<uint8_t> expected(segment_bytes());
    fill_pattern(expected.data(), ftu_pattern());
    cl_win* w = progress_window();
    bool position_next = false, any_failed = false;
    for (int segment = 0; segment < s.profile.segments; ++segment) {
        if (segment) progress(w, 64, t, segment);
        uint16_t code = 0, done = 0;
        if (position_next) code = ftu_position(t, segment);
        // With double buffering, odd segments go to a and even ones to b.
        pcsim::FarPtr into = s.double_buffered && segment % 2 ? s.a : s.b;
        if (!code) code = ftu_drv_read_start(s.unit, into, uint16_t(segment), 1, s.profile.sectors, &done);
        if (!code) code = ftu_drv_wait_end(s.unit, &done);
        // The header segment does not hold the pattern, so it is read but not compared.
        if (!code && s.compare && !(t == 0 && segment == 0)) {
            // The write test left its change in the last segment's first sector.
            uint32_t from = segment == s.profile.segments - 1 ? 1024 : 0;
            if (std::memcmp(pcsim::far_bytes(into, segment_bytes()) + from, expected.data() + from,
                            segment_bytes() - from))
                code = 1;
        }
        if (fatal_code(code)) {
            cl_win_close(w);
            return fail(43, 22);
        }
        // After these codes the next segment is read in stride. Another code, such as 1 for a
        // mismatch, stops the tape and has ftu_position find the next segment.
        position_next = !(code == 0 || code == 6 || code == 12 || code == 13);
        if (position_next) ftu_stop();
        if (code) {
            // A bad segment is flagged and the pass goes on, so the one report comes after the
            // whole track.
            table[segment] = 1;
            any_failed = true;
        }
    }
    cl_win_close(w);
    ftu_stop();
    if (any_failed) return fail(53, 23);
    return 0;
}

void ftu_restore_header() {
    FtuState& s = ftu();
    ftu_wait_ready();
    ftu_drv_command(s.unit, 6);
    uint8_t* a = pcsim::far_bytes(s.a, segment_bytes());
    std::memset(a, 0, segment_bytes());
    std::memcpy(a, pcsim::far_bytes(s.header, 1024), 1024);
    // The header's first sector goes to sector 1 and again to sector 5, at offset 4096; the rest
    // of the segment is zero.
    std::memcpy(a + 4096, pcsim::far_bytes(s.header, 1024), 1024);
    ftu_wait_ready();
    ftu_rewind();
    ftu_position(0, 0);
    uint16_t done = 0;
    ftu_drv_write(s.unit, s.a, 0, 1, s.profile.sectors, &done);
    ftu_stop();
}

int ftu_servo_write() {
    FtuState& s = ftu();
    if (!ftu_cartridge_present()) return fail(9, 15);
    if (ftu_write_protected()) {
        ftu_fail(27, 9);
        return 99;
    }
    // Repeats until the tape shows no servo, so a servo-written one must be erased while the
    // question stands. Command 6 has already sent it towards BOT.
    for (;;) {
        if (!ftu_allocate()) return 99;
        int status = ftu_tape_status();
        ftu_drv_command(s.unit, 6);
        if (status == 10) break;
        if (tm_warning_ask(ftu_msg(57)) == 0) return 2;
    }
    ftu_wait_ready();
    ftu_flush_keys();
    ftu_cmd(16);
    if (ftu_drv_command(s.unit, 31) != 0) return fail(58, 29);
    uint8_t last = pcsim::doscall::get_time().second;
    int seconds = 0;
    // Counts changes of the clock's second, so the step from 59 to 0 is one second like the
    // others. The limit is servo_time, 360 by default.
    while (ftu_status_bit() == 0 && seconds < s.servo_time) {
        pcsim::Regs r;
        r.set_ah(0x54);
        pcsim::intr(0x21, r);
        uint8_t now = pcsim::doscall::get_time().second;
        if (now != last) {
            last = now;
            ++seconds;
        }
        pcsim::idle();
    }
    if (ftu_status_bit() == 0) ftu_stop();
    // A write stopped at the time limit has no result of its own; command 7 decides for both
    // endings.
    if (ftu_drv_command(s.unit, 7) != 0) {
        ftu_fail(58, 29);
        return 99;
    }
    ftu_cmd(17);
    ftu_rewind();
    ftu_seek(0);
    ftu_drv_pass_segments(s.unit, 2, ftu_passing_time());
    ftu_pause();
    // The new tape is configured afresh before the buffers are allocated and track 0 is formatted
    // and read.
    ftu_configure();
    if (!ftu_allocate()) return 99;
    s.ids_readable = false;
    if (int r = ftu_format_track(0, false)) return r;
    return ftu_read_track(0);
}
