// The format utility's program state, its drive set-up, the fatal path and the restore.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/doscall/environment.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/process.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmout.hpp"
#include "utilities/fmtdisk/fmt_report.hpp"
#include "utilities/fmtdisk/fmt_state.hpp"
#include "utilities/fmtdisk/fmt_window.hpp"
#include "utilities/nvload/util_build.hpp"

namespace fmt {

namespace {

namespace dc = pcsim::doscall;

// Holds the utility's single State and the ways a run ends. The drives, the DOS buffers and the
// saved vectors are reached through st(), and fmt_drive_setup readies the current drive there from
// its parameters and the environment. A fatal code or a window that will not open passes through
// fmt_restore and then exits with code 1, after a FAIL report in a batch run. The restore works
// from flags and segments in State, so a change to the machine has to be recorded there to be
// undone.
const char* const kFatalTexts[15] = {"BAD DRIVE TYPE IN CMOS.",
                                     "NO HDU ADAPTER IN SYSTEM.",
                                     "CANNOT ALLOCATE SPACE FOR W/R BUFFER",
                                     "NO HDUs PRESENT IN THIS SYSTEM",
                                     "ERROR DURING BIOS RESERVED CALL",
                                     "ERROR DURING WRITE PARAMS CALL",
                                     "ERROR WRITING DRIVE TYPE RECORD",
                                     "",
                                     "CMOS ERROR, RUN AUTOMATIC CONFIGURATION",
                                     "ERROR OPENNING WINDOW",
                                     "ERROR PARKING THE HEADS OF THE DRIVE(S)",
                                     "HARD DISK #2 IS NOT PRESENT IN SYSTEM.",
                                     "",
                                     "ERROR READING DEFECT LIST ON HEAD %d",
                                     "CANNOT ALLOCATE SPACE FOR DEFECTS."};
constexpr const char* kWindowFail = "ERROR OPENNING WINDOW";
constexpr const char* kParkFail = "ERROR PARKING THE HEADS OF THE DRIVE(S)";

// An unset name gives 0 with *set false. Text without a leading number also gives 0 but counts as
// set, so callers for which 0 is a valid value must test *set. The clamp keeps the later casts to
// int16_t exact: "70000" gives 32767.
int env_int(const char* name, bool* set) {
    std::optional<std::string> v = dc::get_env(name);
    *set = v.has_value();
    if (!v) return 0;
    long n = std::strtol(v->c_str(), nullptr, 10);
    return int(std::clamp<long>(n, INT16_MIN, INT16_MAX));
}

// Limits come from d.fdpt, so the table must be filled first. With 17 sectors, INTERLEAVE=3 is
// kept, while 0, 18 or an unset name gives 1. A skew that is unset or out of range falls back to a
// default for ST506 and task-file ESDI; for the other interfaces the field keeps its value.
void read_environment(DriveRec& d) {
    bool set = false;
    int v = env_int("INTERLEAVE", &set);
    d.interleave = int16_t(v >= 1 && v <= d.fdpt.sectors ? v : 1);
    v = env_int("HEAD_SKEW", &set);
    if (set && v >= 0 && v <= d.fdpt.heads)
        d.head_skew = int16_t(v);
    else if (d.iface == kSt506)
        d.head_skew = 2;
    else if (d.iface == kTaskFileEsdi)
        d.head_skew = 1;
    v = env_int("CYL_SKEW", &set);
    if (set && v >= 0 && v <= d.fdpt.cylinders)
        d.cyl_skew = int16_t(v);
    else if (d.iface == kSt506)
        d.cyl_skew = 0;
    else if (d.iface == kTaskFileEsdi)
        d.cyl_skew = 10;
    if (d.iface == kSt506) {
        v = env_int("RBPS", &set);
        d.raw_sector_bytes = int16_t(set && v > 0 ? v : 596);
    }
}

}  // namespace

void fmt_print(uint16_t handle, const std::string& text) {
    (void)dc::write(handle, tm_text_mode(text));
}

// Lets go of the current drive: the task-file service and the drive's table, the SCSI feature.
void fmt_release_drive() {
    // Works on cur_drive alone, and that index also picks vector 41h or 46h, so call it before
    // switching drives.
    State& s = st();
    DriveRec& d = s.cur();
    if (d.iface == kTaskFileEsdi) {
        tf_remove();
        if (s.param_vec_changed) {
            dc::set_vector(s.cur_drive == 0 ? 0x41 : 0x46, pcsim::FarPtr::from_packed(d.param_vec));
            s.param_vec_changed = false;
            // Comes after the vector is back, so that the drive parameters are set again from the
            // original table.
            fmt_init_params();
        }
    }
    if (d.iface == kScsi && s.scsi_feature_off) fmt_scsi_feature_restore();
}

[[noreturn]] void fmt_batch_fail() {
    fmt_cursor_put(20, 0);
    fmt_status("FAIL");
    dc::exit(1);
}

State& st() {
    static State s;
    return s;
}

// Copies the entry byte by byte out of simulated DOS memory: slot 253 covers offsets 4048 to 4063,
// the end of the 4064-byte block. A bad index or an unallocated table gives an all-zero entry.
DefectEntry defect_at(int i) {
    DefectEntry e{};
    if (i < 0 || i >= kDefectSlots || !st().defect_seg) return e;
    for (uint16_t b = 0; b < sizeof e; ++b)
        reinterpret_cast<uint8_t*>(&e)[b] = pcsim::peekb({st().defect_seg, uint16_t(i * sizeof e + b)});
    return e;
}

void defect_put(int i, const DefectEntry& e) {
    if (i < 0 || i >= kDefectSlots || !st().defect_seg) return;
    for (uint16_t b = 0; b < sizeof e; ++b)
        pcsim::pokeb({st().defect_seg, uint16_t(i * sizeof e + b)}, reinterpret_cast<const uint8_t*>(&e)[b]);
}

std::vector<DefectEntry> defect_list() {
    std::vector<DefectEntry> list;
    // The count belongs to the current drive but the table is one shared block, so the block must
    // hold this drive's entries when the list is taken.
    for (int i = 0; i < st().cur().defect_count; ++i) list.push_back(defect_at(i));
    return list;
}

void fmt_wait_esc() {
    while (fmt_key_flush_get() != 0x1B) {
    }
}

void fmt_wait_any_key() {
    if (fmt_key_flush_get() == 0) fmt_key_get();
}

// The caller keeps ownership of the window either way; on a refusal the warning is still showing
// in it.
bool fmt_guard(int w, int drive_row, int drive_col, int field_row, int field_col) {
    fmt_win_lines(w, {"  ", "W A R N I N G  -  This operation will", "                  DESTROY DATA on ",
                      "                  Drive", "  ", "  ", "  ", "  ",
                      "Press \x11"
                      "1\x10\x11"
                      "2\x10\x11"
                      "3\x10\x11"
                      "4\x10 \x11"
                      "ENTER\x10 to proceed."});
    fmt_put_at(drive_row, drive_col, drive_text());
    if (fmt_num_field(field_row, field_col, 1234, 1234, 0, true, false) != 1234) return false;
    fmt_win_clear(w);
    return true;
}

// Drive index 0 gives "1 (80h)." and index 1 gives "2 (81h).".
std::string drive_text() {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d (%xh).", st().cur_drive + 1, 0x80 + st().cur_drive);
    return buf;
}

int fmt_open_or_die(int row, int col, int width, int height, int colour) {
    int w = fmt_win_open(row, col, width, height, colour == kHelp ? 1 : 0, fmt_colour(colour));
    if (w) return w;
    // There is no window to show the message in, so it goes to standard output.
    fmt_print(dc::handle::standard_output, std::string("\n") + kWindowFail);
    fmt_window_fail();
}

void fmt_window_fail() {
    fmt_restore();
    fmt_log(9, kWindowFail);
    if (!st().interactive) fmt_batch_fail();
    dc::exit(1);
}

// Logs the code before restoring the machine. If the error window itself cannot open,
// fmt_open_or_die ends the run and message 9 is logged in place of this code.
void fmt_fatal(int code) {
    State& s = st();
    char text[64];
    std::snprintf(text, sizeof text, "%s", code >= 0 && code < 15 ? kFatalTexts[code] : "");
    int w = fmt_open_or_die(8, 2, 75, 7, kError);
    fmt_win_text(w, kTop, kCentre, " G E N E R A L   E R R O R ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    fmt_put_at(11, 5, text);
    fmt_log(uint16_t(code), text);
    fmt_cursor_off();
    if (s.interactive)
        fmt_wait_esc();
    else
        cl_wait_seconds(1);
    fmt_win_close(w);
    fmt_cursor_on();
    fmt_restore();
    if (!s.interactive) fmt_batch_fail();
    dc::exit(1);
}

// Each flag and segment is cleared once dealt with, so a second call does not set these vectors or
// free these blocks again.
void fmt_restore() {
    State& s = st();
    fmt_release_drive();
    if (s.handlers_set) {
        dc::set_vector(0x23, pcsim::FarPtr::from_packed(s.old_int23));
        dc::set_vector(0x24, pcsim::FarPtr::from_packed(s.old_int24));
        dc::set_vector(0x1B, pcsim::FarPtr::from_packed(s.old_int1b));
        s.handlers_set = false;
    }
    if (s.int13_taken) {
        // Writes straight to the interrupt table, offset word first: F000:1234 puts 1234h at
        // 0:004C and F000h at 0:004E.
        pcsim::pokew({0, 0x13 * 4}, uint16_t(s.old_int13));
        pcsim::pokew({0, 0x13 * 4 + 2}, uint16_t(s.old_int13 >> 16));
        s.int13_taken = false;
    }
    if (s.buffer_seg) (void)dc::free_block(s.buffer_seg);
    if (s.defect_seg) (void)dc::free_block(s.defect_seg);
    s.buffer_seg = s.defect_seg = 0;
}

// The order matters: the environment values are checked against the drive's parameter table, and
// the skew tables depend on the interleave and skews chosen from them.
void fmt_drive_setup() {
    State& s = st();
    fmt_reset();
    fmt_recal();
    fmt_drive_params();
    read_environment(s.cur());
    fmt_skew_tables();
    fmt_reset();
    fmt_recal();
}

}  // namespace fmt
