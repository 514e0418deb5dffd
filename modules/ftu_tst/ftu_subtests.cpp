// The fourteen subtests of FTU_TST.EXE.

#include "modules/ftu_tst/ftu_drv.hpp"
#include "modules/ftu_tst/ftu_tst.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Turns checks of the drive, the cartridge and the head into subtest results. They share the state
// behind ftu(): a check moves the tape through the command or tape layer, judges the code that
// comes back and reports a message with an error number, through failed(), which releases the
// drive first unless told not to, or through ftu_fail directly. ask_until serves the checks an
// operator can put right. The two that rewrite a whole track pass ready_to_write and chosen_track
// before ftu_allocate supplies the buffers, and look for a backup program's header before they
// write.
int failed(int msg, uint16_t number, bool release = true) {
    if (release) ftu_release();
    ftu_fail(msg, number);
    return kTmSubtestFailed;
}

// The track of subtests 12 and 13; -1 (reported) when it lies past the tape's tracks.
int chosen_track() {
    // Tracks count from 0, so a 14-track tape takes 0 to 13 and refuses 14.
    int t = ftu_track_number();
    if (t >= ftu().profile.tracks) {
        tm_stdout("Invalid track number\n");
        return -1;
    }
    return t;
}

// Cartridge, write protection and writability, as subtests 12 and 13 check them.
bool ready_to_write() {
    if (!ftu_cartridge_present()) {
        failed(9, 15);
        return false;
    }
    if (!ftu_tape_writable()) {
        failed(39, 16);
        return false;
    }
    if (ftu_write_protected()) {
        ftu_fail(27, 9);
        return false;
    }
    return true;
}

// The operator's answer to `msg`, up to three times, until `ok` holds after a new detection.
int ask_until(int msg, bool (*ok)()) {
    // Three outcomes: an answer of 0 fails at once, a condition that holds and a detection that
    // succeeds pass, and -1 after three rounds leaves the report to the caller, which tells it
    // apart by r >= 0.
    for (int i = 0; i < 3; ++i) {
        if (tm_warning_ask(ftu_msg(msg)) == 0) return kTmSubtestFailed;
        if (ok() && ftu_detect()) return kTmSubtestPassed;
    }
    return -1;
}

}  // namespace

int ftu_online() {
    ftu_rewind();
    if (!ftu_detect()) return failed(5, 2);
    return kTmSubtestPassed;
}

int ftu_cartridge() {
    if (ftu_cartridge_present()) return kTmSubtestPassed;
    int r = ask_until(11, ftu_cartridge_present);
    if (r >= 0) return r;
    return failed(9, 31);
}

int ftu_format_check() {
    int status = ftu_tape_status();
    if (status == 0) return kTmSubtestPassed;
    // 10 is the tape without servo, the same value ftu_servo_write waits for.
    if (status == 10) {
        ftu_drv_command(ftu().unit, 4);
        ftu_wait_ready();
        return failed(13, 3);
    }
    return failed(18, 4);
}

int ftu_head_motion() {
    FtuState& s = ftu();
    ftu_settled_seek(2);
    ftu_drv_pass_segments(s.unit, 26, ftu_passing_time());
    ftu_stop();
    if (ftu_cmd(12) != 0) return failed(32, 5);
    return kTmSubtestPassed;
}

int ftu_last_tracks() {
    FtuState& s = ftu();
    // With 14 tracks this seeks track 11.
    ftu_settled_seek(s.profile.tracks - 3);
    ftu_drv_pass_segments(s.unit, 24, ftu_passing_time());
    ftu_stop();
    if (ftu_cmd(12) != 0) return failed(32, 5, false);
    return kTmSubtestPassed;
}

int ftu_eot_sensor() {
    ftu_drv_command(ftu().unit, 5);
    ftu_wait_ready();
    if (ftu_cmd(9) != 0) return failed(34, 6);
    return kTmSubtestPassed;
}

int ftu_bot_sensor() {
    ftu_drv_command(ftu().unit, 6);
    ftu_wait_ready();
    if (ftu_cmd(10) != 0) return failed(36, 7);
    return kTmSubtestPassed;
}

int ftu_header_test() {
    // Forced, so that a header read earlier cannot pass the test without the tape being read.
    if (ftu_read_header(true) != 0) return failed(24, 8);
    return kTmSubtestPassed;
}

int ftu_protect_switch() {
    if (!ftu_write_protected()) return kTmSubtestPassed;
    int r = ask_until(26, [] { return !ftu_write_protected(); });
    if (r >= 0) return r;
    return failed(27, 9);
}

int ftu_servo_write_check() {
    if (ftu_tape_writable()) return kTmSubtestPassed;
    return failed(38, 10);
}

int ftu_tape_write() {
    // The tape loaded is altered: a backup program's tape is refused.
    if (ftu_read_header(false) == 0 && ftu_header_use(ftu().byte56) == FtuHeaderUse::backup_program)
        return failed(29, 17);
    if (ftu_write_test(0, 3) != 0) return failed(41, 11);
    return kTmSubtestPassed;
}

int ftu_write_read_track() {
    FtuState& s = ftu();
    if (!ready_to_write()) return kTmSubtestFailed;
    int t = chosen_track();
    if (t < 0) return kTmSubtestFailed;
    const char* pattern = ftu_pattern();
    ftu_flush_keys();
    if (!ftu_allocate()) return kTmSubtestFailed;
    int status = ftu_tape_status();
    if (status == 9) return failed(19, 19);
    if (status == 10) return failed(17, 20);
    // Lets ftu_read_track take odd segments into the second buffer.
    s.double_buffered = true;
    if (ftu_read_header(false) != 0) return failed(44, 25);
    switch (ftu_header_use(s.byte56)) {
        case FtuHeaderUse::free_tape:
            break;
        case FtuHeaderUse::foreign:
            return failed(20, 24);
        case FtuHeaderUse::backup_program:
            return failed(21, 17);
    }
    if (ftu_write_track(t, pattern) != 0) return kTmSubtestFailed;
    // Set for this one read: the read in ftu_format_read_track follows a format, which does not
    // lay down the data pattern.
    s.compare = true;
    int r = ftu_read_track(t);
    s.compare = false;
    return r == 0 ? kTmSubtestPassed : kTmSubtestFailed;
}

int ftu_format_read_track() {
    FtuState& s = ftu();
    if (!ready_to_write()) return kTmSubtestFailed;
    int t = chosen_track();
    if (t < 0) return kTmSubtestFailed;
    ftu_flush_keys();
    if (!ftu_allocate()) return kTmSubtestFailed;
    int status = ftu_tape_status();
    bool header = false;
    if (status == 0) {
        header = ftu_read_header(false) == 0;
        if (header && ftu_header_use(s.byte56) == FtuHeaderUse::backup_program) return failed(29, 17);
    }
    // An unformatted tape may go on, since the format comes next; a tape without servo may not.
    if (status == 10) return failed(14, 18);
    if (ftu_format_track(t, true) != 0) return kTmSubtestFailed;
    // Formatting track 0 wipes segment 0, where the header lies, so it is put back before the
    // track is read.
    if (t == 0 && header) ftu_restore_header();
    return ftu_read_track(t) == 0 ? kTmSubtestPassed : kTmSubtestFailed;
}

int ftu_servo_track0() {
    // Declining this notice aborts the subtest; declining the later question, result 2, fails it.
    if (tm_warning_ask(ftu_msg(55)) == 0) {
        ftu_release();
        return kTmSubtestAborted;
    }
    int r = ftu_servo_write();
    if (r == 2) return kTmSubtestFailed;
    return r == 0 ? kTmSubtestPassed : kTmSubtestFailed;
}
