// The track subtests: prepare, sequential write and read, funnel seek, verify, random read, the
// system diskette's file test and the last track's format, write and read; the retry discipline
// and the compare under them.

#include <cstring>

#include "console/clkb.hpp"
#include "modules/fdu_tst/fdu_tst.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/doscall/files.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Track callbacks return 1 for a good track, 0 for a failed one after which the run goes on, and
// this value when the run must end. It is nonzero, so callers have to compare against it
// explicitly rather than test a result for truth.
constexpr int kStop = 0xF0;

void reset_drive() {
    pcsim::Regs r;
    r.set_ah(0x00);
    r.set_dl(uint8_t(fdu().test_drive));
    pcsim::intr(0x13, r);
}

// 1 when the operator or the policy goes on, F0h when it stops.
int report_go_on(const std::string& text, uint16_t number) {
    // Going on yields 0, not 1, so a track that was reported still counts as failed in the
    // caller's result.
    return tm_report_error(text.c_str(), number, 1) ? 0 : kStop;
}

// Reports without continuation, closes the window, fails the subtest.
int fail_now(int message, uint16_t number) {
    tm_report_error(fdu_msg(message), number, 0);
    fdu_close_window();
    return 0;
}

// The result of a whole-track run: 0 marks failure and goes on, F0h ends it failed.
template <typename Track>
int every_track(Track track) {
    // A failure is sticky: later good tracks never raise the result back to 1. Both heads of a
    // cylinder are done before the next cylinder, and the window is closed on either way out.
    FduState& s = fdu();
    int result = 1;
    for (int c = 0; c < s.geometry.cylinders; ++c) {
        for (int h = 0; h < 2; ++h) {
            int r = track(c, h);
            if (r == kStop) {
                fdu_close_window();
                return 0;
            }
            if (r == 0) result = 0;
        }
    }
    fdu_close_window();
    return result;
}

// On the run's first pass: a scratch diskette, then the set-up again for it (in the same window).
void first_pass_scratch() {
    if (!tm_first_pass()) return;
    if (!fdu_scratch_prompt()) {
        fdu_close_window();
        tm_exit(1);
    }
    FduState& s = fdu();
    fdu_subtest_setup(s.title, true);
    fdu_window_row(3, fdu_msg(s.geometry.message));
}

}  // namespace

// Makes one attempt plus s.retries more, so a retry count of 2 gives up to three transfers. The
// drive is reset after each failed one, the last included, so the next command starts from a reset
// drive. Nothing is reported here; the caller picks the message.
int fdu_track_retry(uint8_t function, int cylinder, int head) {
    FduState& s = fdu();
    for (int attempt = 0; attempt <= s.retries; ++attempt) {
        if (fdu_int13(function, uint8_t(s.geometry.sectors), cylinder, 1, head) == 0) return 1;
        reset_drive();
    }
    return 0;
}

// Retries cover only the transfer itself. Once a read succeeds, a mismatch in its data is reported
// by the compare and is not read again.
int fdu_track_io(uint8_t function, int cylinder, int head, bool compare) {
    FduState& s = fdu();
    fdu_status_line(cylinder, head);
    for (int attempt = 0; attempt <= s.retries; ++attempt) {
        // Clearing before each attempt keeps bytes left by an earlier track or attempt from
        // passing the compare. With 18 sectors this clears 9216 bytes.
        if (compare) std::memset(fdu_track_bytes(), 0, size_t(s.geometry.sectors) * 512);
        if (fdu_int13(function, uint8_t(s.geometry.sectors), cylinder, 1, head) == 0)
            return compare ? fdu_track_compare(cylinder, head) : 1;
        reset_drive();
    }
    return report_go_on(s.failure_text, s.failure_number);
}

// Stops at the first sector that differs, so a track gives at most one report. The first three
// expected bytes are rebuilt for each sector from its position: cylinder 79, head 1, sector 18
// gives 4Fh, 01h, 12h. The other 29 come from s.expected, which must be set up beforehand.
int fdu_track_compare(int cylinder, int head) {
    FduState& s = fdu();
    const uint8_t* t = fdu_track_bytes();
    for (int sector = 1; sector <= s.geometry.sectors; ++sector) {
        uint8_t expected[32];
        std::memcpy(expected, s.expected, 32);
        expected[0] = uint8_t(cylinder);
        expected[1] = uint8_t(head);
        expected[2] = fdu_cl_byte(cylinder, sector);
        const uint8_t* data = t + (sector - 1) * 512;
        int j = fdu_compare_sector(data, expected);
        if (j < 0) continue;
        std::string text =
            tm_format(fdu_msg(44), cylinder, head, sector, j, fdu_expected_at(expected, j), data[j]);
        if (text.size() > 80) text.resize(80);
        return report_go_on(text, 34);
    }
    return 1;
}

// Returns 0 when good, 1 when the format failed and 2 when the verify after it failed; callers map
// these to different messages. The address table overwrites the start of the track buffer, so data
// to be written afterwards must be filled in again.
int fdu_format_track(int cylinder, int head) {
    FduState& s = fdu();
    uint8_t* t = fdu_track_bytes();
    for (int sector = 1; sector <= s.geometry.sectors; ++sector) {
        uint8_t* e = t + (sector - 1) * 4;
        e[0] = uint8_t(cylinder);
        e[1] = uint8_t(head);
        e[2] = uint8_t(sector);
        // Size code 2 means 512-byte sectors. Each entry takes four bytes, so sector 18 has its
        // entry at offset 68.
        e[3] = 2;
    }
    fdu_status_line(cylinder, head);
    if (!fdu_track_retry(0x05, cylinder, head)) return 1;
    if (!fdu_track_retry(0x04, cylinder, head)) return 2;
    return 0;
}

int fdu_prepare_disk() {
    fdu_subtest_setup(61, false);
    first_pass_scratch();
    FduState& s = fdu();
    for (int c = 0; c < s.geometry.cylinders; ++c) {
        for (int h = 0; h < 2; ++h) {
            int r = fdu_format_track(c, h);
            if (r == 1) return fail_now(19, 32);
            if (r == 2) return fail_now(20, 33);
        }
    }
    fdu_close_window();
    return 1;
}

int fdu_seq_write() {
    fdu_subtest_setup(63, false);
    first_pass_scratch();
    fdu_pattern_fill();
    return every_track([](int c, int h) {
        // The pattern is filled once for the whole run; only the stamp is renewed here, before
        // each write.
        fdu_stamp_track(c, h);
        return fdu_track_io(0x03, c, h, false);
    });
}

int fdu_seq_read() {
    fdu_subtest_setup(64, false);
    fdu_pattern_fill();
    fdu_take_expected();
    return every_track([](int c, int h) { return fdu_track_io(0x02, c, h, true); });
}

int fdu_verify_disk() {
    fdu_subtest_setup(62, false);
    // Without the compare, any track that can be read passes, whatever it holds.
    return every_track([](int c, int h) { return fdu_track_io(0x02, c, h, false); });
}

int fdu_funnel_seek() {
    fdu_subtest_setup(65, false);
    FduState& s = fdu();
    for (auto [c, h] : fdu_funnel_order(s.geometry.cylinders)) {
        fdu_status_line(c, h);
        // Verifies a single sector, without retries, just to make the head move. The first error
        // ends the subtest, whatever the report call answers.
        if (fdu_int13(0x04, 1, c, 1, h) != 0) {
            tm_report_error(s.failure_text.c_str(), s.failure_number, 1);
            fdu_close_window();
            return 0;
        }
    }
    fdu_close_window();
    return 1;
}

int fdu_random_read() {
    fdu_subtest_setup(66, false);
    FduState& s = fdu();
    fdu_pattern_fill();
    fdu_take_expected();
    s.random.seed = pcsim::doscall::get_time().second;
    int result = 1;
    // The division comes first: 80 cylinders give 100 reads, 40 give 50.
    int reads = s.geometry.cylinders / 40 * 50;
    for (int i = 0; i < reads; ++i) {
        int c = s.random.range(s.geometry.cylinders) - 1;
        // Only the low bit of this second draw is used, which picks head 0 or 1.
        int h = s.random.range(s.geometry.cylinders) & 1;
        int r = fdu_track_io(0x02, c, h, true);
        if (r == kStop) {
            result = 0;
            break;
        }
        if (r == 0) result = 0;
    }
    fdu_close_window();
    return result;
}

namespace {

// "fdu_test.fil" beside the program (argv[0]'s directory).
std::string test_file_path() {
    const std::string& a = fdu().argv0;
    // "A:\X\FDU_TST.EXE" keeps "A:\X\" and "A:FDU_TST.EXE" keeps "A:". With neither separator the
    // bare name is used, which means the current directory.
    size_t cut = a.find_last_of("\\:");
    return (cut == std::string::npos ? std::string() : a.substr(0, cut + 1)) + "FDU_TEST.FIL";
}

// Writes 18 blocks of 512 bytes, then reopens the file and checks them. Cylinder and head are only
// stamp values here, not disk positions; they change by step with each block so that a misplaced
// block shows up.
int file_test(int cylinder, int head, int step) {
    FduState& s = fdu();
    int16_t sectors = s.geometry.sectors;
    int result = 1;
    {
        pcsim::doscall::File f(test_file_path(), pcsim::doscall::open_mode::write);
        if (!f.ok()) {
            tm_report_error(fdu_msg(7), 23, 0);
            return 0;
        }
        // With one sector per track, the stamp and compare routines handle exactly one block. The
        // real count must be put back before returning, since the geometry is shared state.
        s.geometry.sectors = 1;
        for (int b = 0, c = cylinder, h = head; b < 18; ++b, c += step, h += step) {
            fdu_pattern_fill();
            fdu_stamp_track(c, h);
            auto w = pcsim::doscall::write_far(f.handle(), s.track, 512);
            if (!w.ok() || w.value != 512) {
                tm_report_error(fdu_msg(8), 24, 1);
                result = 0;
                break;
            }
        }
        s.geometry.sectors = sectors;
    }
    if (!result) return 0;
    pcsim::doscall::File f(test_file_path(), pcsim::doscall::open_mode::read);
    if (!f.ok()) {
        tm_report_error(fdu_msg(7), 23, 0);
        return 0;
    }
    s.geometry.sectors = 1;
    for (int b = 0, c = cylinder, h = head; b < 18; ++b, c += step, h += step) {
        auto r = pcsim::doscall::read_far(f.handle(), s.track, 512);
        if (!r.ok() || r.value != 512) {
            tm_report_error(fdu_msg(9), 25, 1);
            result = 0;
            break;
        }
        if (fdu_track_compare(c, h) != 1) {
            result = 0;
            break;
        }
    }
    s.geometry.sectors = sectors;
    return result;
}

}  // namespace

int fdu_system_disk() {
    fdu_subtest_setup(60, true);
    FduState& s = fdu();
    for (int i = 0; i < 32; ++i) s.expected[i] = kFduPattern[i % 8];
    // The first pass stamps cylinders 5 up to 22, the second 18 down to 1. No block gets the same
    // cylinder in both, so data left from the first pass cannot satisfy the second, which runs
    // only if the first succeeds.
    int result = file_test(5, 3, 1) && file_test(18, 15, -1) ? 1 : 0;
    fdu_subtest_setup(60, true);
    return result;
}

void fdu_write_back_last_track() {
    FduState& s = fdu();
    if (!s.last_track_saved || !s.track.seg) return;
    // Cleared before the write, so a second call does nothing even if this one fails.
    s.last_track_saved = false;
    std::memcpy(fdu_track_bytes(), fdu_save_bytes(), kFduTrackBytes);
    fdu_window_row(3, fdu_msg(17));
    if (!fdu_track_retry(0x03, s.geometry.cylinders - 1, s.last_track_head))
        tm_report_error(fdu_msg(15), 31, 0);
}

// Tests both heads of the last cylinder and puts the original data back. The save buffer holds one
// track, so head 0 must be restored before head 1 is saved.
int fdu_format_last() {
    fdu_subtest_setup(75, false);
    FduState& s = fdu();
    int16_t media = 0;
    if (s.cmos_type == 2 || s.cmos_type == 4)
        media = fdu_media_of_bios(pcsim::peekb({0x40, uint16_t(0x90 + s.test_drive)}));
    s.geometry = fdu_geometry(s.cmos_type, media);
    int c = s.geometry.cylinders - 1;
    for (int h = 0; h < 2; ++h) {
        fdu_status_line(c, h);
        fdu_window_row(3, fdu_msg(18));
        // Nothing has been changed on this track yet, so a failure here needs no write-back.
        if (!fdu_track_retry(0x02, c, h)) return fail_now(30, 10);
        std::memcpy(fdu_save_bytes(), fdu_track_bytes(), kFduTrackBytes);
        s.last_track_saved = true;
        s.last_track_head = int16_t(h);
        fdu_window_row(3, fdu_msg(16));
        // From here on every way out writes the saved track back first.
        auto fail_after_write_back = [](int message, uint16_t number) {
            fdu_write_back_last_track();
            return fail_now(message, number);
        };
        int f = fdu_format_track(c, h);
        if (f == 1) return fail_after_write_back(19, 32);
        if (f == 2) return fail_after_write_back(20, 33);
        fdu_pattern_fill();
        fdu_take_expected();
        fdu_stamp_track(c, h);
        fdu_window_row(3, fdu_msg(17));
        if (!fdu_track_retry(0x03, c, h)) return fail_after_write_back(15, 31);
        fdu_window_row(3, fdu_msg(18));
        if (!fdu_track_retry(0x02, c, h)) return fail_after_write_back(30, 10);
        // The normal restore follows directly, so the flag is dropped first and a later write-back
        // call has nothing to do.
        s.last_track_saved = false;
        std::memcpy(fdu_track_bytes(), fdu_save_bytes(), kFduTrackBytes);
        fdu_window_row(3, fdu_msg(17));
        if (!fdu_track_retry(0x03, c, h)) return fail_now(15, 31);
    }
    fdu_close_window();
    return 1;
}
