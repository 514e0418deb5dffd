// fmtdisk: low-level format and surface analysis of the machine's hard disks, interactively through
// a menu of five actions, in a batch form for test stations (/NON), or its title in the mailbox (/M).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/clcmos.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/process.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/tmout.hpp"
#include "utilities/fmtdisk/fmt_args.hpp"
#include "utilities/fmtdisk/fmt_report.hpp"
#include "utilities/fmtdisk/fmt_state.hpp"
#include "utilities/fmtdisk/fmt_window.hpp"
#include "utilities/fmtdisk/title_mailbox.hpp"
#include "utilities/nvload/util_build.hpp"

namespace fmt {

namespace {

namespace dc = pcsim::doscall;

// The log entry and the result window of park_all share this text, so both report a failure in the
// same words.
constexpr const char* kParkFail = "ERROR PARKING THE HEADS OF THE DRIVE(S)";

// Ctrl-C and Ctrl-Break empty DOS's keyboard buffer and do nothing else.
void break_stub(pcsim::Regs& r, const pcsim::Chain&) {
    pcsim::Regs f;
    // DOS function 0Ch empties the keyboard buffer and then runs the input function named in AL. 0
    // names none, so the call returns at once and waits for no key.
    f.set_ax(0x0C00);
    pcsim::intr(0x21, f);
    (void)r;
}

// The segment is stored only when DOS grants the block, so a caller must look at the result before
// using *seg. The block stays allocated; nothing here frees it.
bool allocate_cleared(uint16_t bytes, uint16_t* seg) {
    dc::Allocation a = dc::allocate(dc::paragraphs_for(bytes));
    if (!a.ok()) return false;
    *seg = a.segment;
    // The 16-bit counter cannot wrap: bytes is at most 65535 and the loop stops before reaching
    // it, so one block stays inside its segment.
    for (uint16_t i = 0; i < bytes; ++i) pcsim::pokeb({a.segment, i}, 0);
    return true;
}

// The old vectors are saved before the new ones go in, and handlers_set is raised before the first
// check that can call fmt_fatal. The checks then run from the cheapest, a byte in the BIOS data
// area, to the drive set-up, which works on cur_drive; batch_run must therefore choose the drive
// before it calls this.
void startup() {
    State& s = st();
    s.old_int24 = fmt_crit_install();
    s.old_int23 = dc::get_vector(0x23).packed();
    s.old_int1b = dc::get_vector(0x1B).packed();
    static pcsim::FarPtr stub = pcsim::machine().make_stub(break_stub);
    dc::set_vector(0x23, stub);
    dc::set_vector(0x1B, stub);
    s.handlers_set = true;
    fmt_rom_int13();
    // 0040:0075 is where the BIOS keeps its count of hard disks.
    s.hd_count = pcsim::peekb({0x40, 0x75});
    // Bits 7 and 6 of CMOS byte 0Eh report lost battery power and a bad checksum. Either ends the
    // run here, before any drive type kept in CMOS is used.
    if (cl_cmos_read(0x0E) & 0xC0) fmt_fatal(8);
    if (s.hd_count == 0) fmt_fatal(3);
    s.is_mca = fmt_mca_check();
    // An MCA machine is searched through its POS ids, which are then classified; any other goes
    // through the EISA scan. Finding no adapter on either path is the same fatal 1.
    if (s.is_mca) {
        std::array<uint16_t, 4> ids{};
        if (!fmt_pos_scan(ids)) fmt_fatal(1);
        fmt_mca_classify(ids);
    } else if (!fmt_eisa_scan()) {
        fmt_fatal(1);
    }
    fmt_colour_init();
    if (!allocate_cleared(kBufferBytes, &s.buffer_seg)) fmt_fatal(2);
    // The drives' parameter table images (interface 4) follow the defect table in its block.
    if (!allocate_cleared(kDefectTableBytes + 2 * sizeof(Fdpt), &s.defect_seg)) fmt_fatal(14);
    fmt_drive_setup();
}

// The main menu's guard: the action window, or 0 when the answer was not 1234.
int guard(const char* title) {
    int w = fmt_open_or_die(5, 20, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, title);
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    // The caller owns the window only when it gets a handle back. On a refusal the window is
    // closed here, and 0 is unmistakable because real handles start at 1.
    if (fmt_guard(w, 10, 47, 16, 23)) return w;
    fmt_win_close(w);
    return 0;
}

// Draws ten double frame characters over the ten characters of "ESC = Exit", so the frame looks
// unbroken while an operation runs that offers no Esc.
void overwrite_footer(int w) {
    fmt_win_text(w, kBottom, kLeft, "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD");
}

// The values go to fixed screen positions, so they fit only a window opened at row 5, column 20.
// The first line inside is row 7 and texts start at column 23: the drive label is 27 characters,
// which puts its value at column 50. "Max Cylinder Number: " is the eighth line with 21
// characters, hence row 14, column 44. Moving the window or adding a line means changing these
// numbers too.
void show_format_lines(int w, int iface) {
    const char* drive = "Low Level Formatting Drive ";
    if (iface == kSt506 || iface == kTaskFileEsdi) {
        fmt_win_lines(w,
                      {drive, "  ", "  ", "Cylinder: ", "    Head: ", "  ", "  ", "Max Cylinder Number: "});
        fmt_put_at(7, 50, drive_text());
        fmt_put_at(14, 44, std::to_string(max_cylinder_shown()));
    } else if (iface == kMcaEsdi) {
        overwrite_footer(w);
        fmt_win_lines(w, {drive, "  ", "  ", "   Phase: ", "  ", "Cylinder: ", "  "});
        fmt_put_at(7, 50, drive_text());
    } else {
        overwrite_footer(w);
        fmt_win_lines(w, {drive, "  ", "  ", "Formatting in progress please wait...", "  ", "  ", "  "});
        fmt_put_at(7, 50, drive_text());
    }
    fmt_cursor_off();
}

bool run_format(int iface) {
    switch (iface) {
        case kSt506:
        case kTaskFileEsdi:
            return fmt_format_tracks();
        case kMcaEsdi: {
            // The menu's format hands over a defect count of 0 and a map of FFh bytes.
            // batch_format differs here: it builds both from the loaded bad-block list.
            std::array<uint8_t, 1024> none;
            none.fill(0xFF);
            return fmt_esdi_format(0, none);
        }
        case kScsi:
            return fmt_scsi_format(0, st().buffer());
        // An interface that is none of the four counts as a failed format, so no completion
        // message appears for it.
        default:
            return false;
    }
}

void act_format() {
    int w = guard(" L O W   L E V E L   F O R M A T ");
    if (!w) return;
    int iface = st().cur().iface;
    show_format_lines(w, iface);
    if (!run_format(iface)) {
        fmt_win_close(w);
        return;
    }
    fmt_win_clear(w);
    // The footer has to be written again because show_format_lines drew over it for the MCA ESDI
    // and SCSI interfaces.
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    fmt_win_lines(w, {"Low Level Formatting Drive ", "  ", "  ", "Format Completed ..........",
                      "Please Press Any Key to Continue.", "  ", "  "});
    fmt_put_at(7, 50, drive_text());
    fmt_wait_any_key();
    fmt_win_close(w);
}

// Same steps as act_format up to the guard, but with a longer drive label: 33 characters from
// column 23 put the value at column 56. The maximum cylinder is the tenth line, so it goes to row
// 7 + 9 = 16. There is no completion window; the action window closes as soon as the scan or
// analysis returns.
void act_analysis() {
    int w = guard(" M E D I A   A N A L Y S I S ");
    if (!w) return;
    const char* drive = "Analyzing Disk Surface for Drive ";
    if (st().cur().iface == kMcaEsdi) {
        overwrite_footer(w);
        fmt_win_lines(w, {drive, "  ", "  ", "   Phase: ", "  ", "Cylinder: "});
        fmt_put_at(7, 56, drive_text());
        std::array<uint8_t, 1024> none;
        none.fill(0xFF);
        fmt_esdi_analysis(0, none);
    } else {
        fmt_win_lines(w, {drive, "  ", "  ", "Cylinder: ", "    Head: ", " Defects: ", " Pattern: ", "  ",
                          "  ", "Max Cylinder Number: "});
        fmt_put_at(7, 56, drive_text());
        fmt_put_at(16, 44, std::to_string(max_cylinder_shown()));
        fmt_cursor_off();
        fmt_surface_scan();
    }
    fmt_win_close(w);
}

void act_info() {
    State& s = st();
    DriveRec& d = s.cur();
    int w = fmt_open_or_die(5, 20, 58, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " C U R R E N T   D R I V E   I N F O R M A T I O N ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    const char* labels[7] = {
        "Number of Drives in System: ", "              Drive Number: ", "                Drive Type: ",
        "       CMOS RAM Drive Type: ", "       Number of Cylinders: ", "           Number of Heads: ",
        "   Number of Sectors/Track: "};
    // The labels are padded on the left to one length of 28 characters, so all the values line up
    // at column 23 + 28 = 51.
    for (int i = 0; i < 7; ++i) fmt_put_at(7 + i, 23, labels[i]);
    char buf[32];
    fmt_put_at(7, 51, std::to_string(s.hd_count));
    // cur_drive counts from 0. The user sees it from 1, followed by the BIOS drive number: drive 0
    // is shown as "1 (80h)".
    std::snprintf(buf, sizeof buf, "%d (%xh)", s.cur_drive + 1, 0x80 + s.cur_drive);
    fmt_put_at(8, 51, buf);
    const char* name = d.iface == kSt506  ? "ST506/412 Interface"
                       : d.iface == kScsi ? "SCSI Interface"
                                          : "ESDI Interface";
    fmt_put_at(9, 51, name);
    // For MCA ESDI the geometry comes from the configuration data kept for the drive, not from a
    // parameter table, and no CMOS type is shown. Bytes 6 and 7 are the cylinder count, low byte
    // first: 0Ah and 00h give 10.
    if (d.iface == kMcaEsdi) {
        fmt_put_at(10, 51, "N/A");
        const auto& c = s.esdi[size_t(s.cur_drive)].config;
        fmt_put_at(11, 51, std::to_string(c[6] | c[7] << 8));
        fmt_put_at(12, 51, std::to_string(c[8]));
        fmt_put_at(13, 51, std::to_string(c[9]));
    } else {
        std::snprintf(buf, sizeof buf, "%02d", d.cmos_type);
        fmt_put_at(10, 51, buf);
        fmt_put_at(11, 51, std::to_string(d.fdpt.cylinders));
        fmt_put_at(12, 51, std::to_string(d.fdpt.heads));
        fmt_put_at(13, 51, std::to_string(d.fdpt.sectors));
    }
    fmt_cursor_off();
    fmt_wait_esc();
    fmt_win_close(w);
}

void act_drive() {
    State& s = st();
    // The menu already hides this item when there is one drive; the test keeps the toggle below
    // from selecting a drive that does not exist.
    if (s.hd_count < 2) return;
    int w = fmt_open_or_die(5, 20, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " C H A N G E   C U R R E N T   D R I V E ");
    fmt_win_lines(w, {"  ", "  ", "  ", "  Reading Disk Information.", "  ", "  ", "  "});
    fmt_cursor_off();
    cl_wait_seconds(1);
    // The order matters: the old drive is released while cur_drive still names it, and the set-up
    // runs only after cur_drive names the new one.
    fmt_release_drive();
    // Toggles between 0 and 1, so only the first two drives can be reached, whatever hd_count
    // says.
    s.cur_drive = 1 - s.cur_drive;
    fmt_drive_setup();
    fmt_win_clear(w);
    fmt_win_lines(w, {"  ", "The Current Drive is now Number", "  ", "  ",
                      "Recalibrate and Reset commands have", "been issued.", "  "});
    fmt_put_at(8, 55, drive_text());
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    fmt_wait_esc();
    fmt_win_close(w);
}

void help(int item) {
    static const std::vector<const char*> kHelp[5] = {
        {" Option 1. Low Level Format:", "  ", " This option writes the sector ID's",
         " on your HARD DISK.  This allows the", " HARD DISK to be used by an Operating", " System."},
        {" Option 2. Media Analysis:", "  ", " This option checks for defects on",
         " the Media Surfaces of your HARD DISK.", " These defects are then marked BAD."},
        {" Option 3. Defect List Processing:", "  ", " This option allows you to ADD,",
         " DELETE, VIEW, SAVE and PRINT", " defects in the current defect list."},
        {" Option 4. Display Current Drive Information", "  ", " This option allows you to view all",
         " the information about the current", " drive. "},
        {" Option 5. Change Current Drive Number", "  ", " This option allows you to change the",
         " current default Drive Number."}};
    int w = fmt_open_or_die(8, 1, 54, 15, Colour::kHelp);
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    // An index outside the five texts shows the first one instead of reading past the array.
    fmt_win_lines(w, kHelp[item < 0 || item > 4 ? 0 : item]);
    fmt_cursor_off();
    for (;;) {
        uint8_t k = fmt_key_flush_get();
        if (k == 0x1B) break;
        // A 0 announces an extended key such as an arrow or F1. Its second byte is read and
        // dropped, or it could pass for a key of its own.
        if (k == 0) fmt_key_get();
        fmt_beep();
    }
    fmt_win_close(w);
}

// Parks every drive's heads and shows the result; 1 when all parked.
bool park_all() {
    State& s = st();
    fmt_screen_clear();
    bool all = true;
    // A failure does not stop the loop, so the remaining drives are still parked. Each failing
    // drive adds its own log entry, while the window reports the outcome once for all.
    for (int d = 0; d < s.hd_count; ++d) {
        pcsim::Regs r;
        // INT 13h function 19h parks the heads; carry set on return means that it failed.
        r.set_ah(0x19);
        r.set_dl(uint8_t(0x80 + d));
        pcsim::intr(0x13, r);
        if (r.cf()) {
            fmt_log(10, kParkFail);
            all = false;
        }
    }
    int w = fmt_open_or_die(8, 2, 75, 7, all ? kNormal : kError);
    fmt_win_text(w, kTop, kCentre, " S H I P   D I S K   H E A D S ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    fmt_put_at(11, 5, all ? "THE HEADS OF ALL DRIVES ATTACHED HAVE BEEN PARKED." : kParkFail);
    fmt_cursor_off();
    // The batch form has nobody to press Esc, so the result stays up for two seconds and the run
    // goes on.
    if (s.interactive)
        fmt_wait_esc();
    else
        cl_wait_seconds(2);
    fmt_cursor_put(21, 0);
    fmt_win_close(w);
    fmt_cursor_put(21, 0);
    fmt_cursor_on();
    return all;
}

// The entries of the batch run's defect table, formatted into their tracks (interfaces 0 and 4).
bool reformat_entries() {
    // One failed entry makes the whole result false, but the later entries are still tried.
    // Entries carrying kSkipErrorCode are passed over and do not count as failures.
    bool ok = true;
    for (int i = 0; i < st().cur().defect_count; ++i) {
        DefectEntry e = defect_at(i);
        if (e.error == kSkipErrorCode) continue;
        if (!fmt_reformat_entry(e, false)) ok = false;
    }
    return ok;
}

bool batch_format() {
    State& s = st();
    DriveRec& d = s.cur();
    switch (d.iface) {
        case kSt506:
        case kTaskFileEsdi: {
            // The tracks are formatted first and the listed defects worked in afterwards. The list
            // is saved and the bad-block file deleted only when every entry went well; after a
            // failure the file is still there for another run.
            if (!fmt_format_tracks()) return false;
            fmt_bbt_load();
            if (d.defect_count == 0) return true;
            if (!reformat_entries()) return false;
            fmt_defects_save();
            fmt_bbt_delete();
            return true;
        }
        case kMcaEsdi: {
            // Here the list is loaded before the format, because the format call itself takes the
            // defect map. Saving and deleting still wait for its success.
            fmt_bbt_load();
            std::vector<DefectEntry> list = defect_list();
            std::array<uint8_t, 1024> map = esdi_defect_map(list);
            if (!fmt_esdi_format(int(list.size()), map)) return false;
            if (!list.empty()) {
                fmt_defects_save();
                fmt_bbt_delete();
            }
            return true;
        }
        case kScsi:
            fmt_bbt_load();
            // With defects listed, a SCSI drive only has those blocks reassigned; the full format
            // runs just when the list is empty.
            if (d.defect_count > 0) return fmt_scsi_reassign_all();
            return fmt_scsi_format(0, s.buffer());
        default:
            return false;
    }
}

[[noreturn]] void batch_run(int n, uint8_t opt_bits) {
    State& s = st();
    s.interactive = false;
    s.opt_bits = opt_bits;
    // The command line counts drives from 1, the state from 0. This must precede startup, whose
    // drive set-up works on cur_drive.
    s.cur_drive = n - 1;
    startup();
    fmt_screen_clear();
    // Reached only if the set-up accepted the second drive. On a one-drive machine whose CMOS
    // holds no type for drive 2, the run has already ended in startup with another message.
    if (s.hd_count == 1 && n == 2) fmt_fatal(11);
    fmt_status("RUN");
    int w = fmt_open_or_die(5, 20, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " L O W   L E V E L   F O R M A T ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    show_format_lines(w, s.cur().iface);
    bool ok = batch_format();
    fmt_win_close(w);
    if (!ok) {
        fmt_cursor_on();
        fmt_screen_clear();
        fmt_restore();
        fmt_batch_fail();
    }
    fmt_restore();
    fmt_cursor_on();
    fmt_screen_clear();
    bool parked = park_all();
    // park_all leaves the cursor on row 21; the status belongs at the start of row 20.
    fmt_cursor_put(20, 0);
    // A good format followed by failed parking still counts as FAIL, with exit code 1.
    fmt_status(parked ? "PASS" : "FAIL");
    dc::exit(parked ? 0 : 1);
}

[[noreturn]] void menu_run() {
    State& s = st();
    startup();
    fmt_screen_clear();
    int w = fmt_open_or_die(2, 15, 47, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " M A I N   M E N U ");
    fmt_win_line(w, kCentre, " LOW  LEVEL  FORMAT  UTILITY ", 1);
    fmt_win_text(w, kBottom, kLeft, "F1 = Help    ENTER = Select     ESC = Exit");
    fmt_win_line_bottom(w, kCentre, "Move to desired option using \x19 or \x18 arrow.", 1);
    fmt_cursor_off();
    const std::vector<const char*> items = {
        " 1. Low Level Format ", " 2. Media Analysis ", " 3. Defect List Processing ",
        " 4. Display Current Drive Information ", " 5. Change Current Drive Number "};
    // The index of the last selectable item: with a single drive, item 5, the change of drive,
    // cannot be reached.
    const int last = s.hd_count < 2 ? 3 : 4;
    int current = 0;
    for (;;) {
        // Cleared on every pass, because fmt_menu_select only sets it. A flag left over from F1
        // would turn the next Enter into help.
        int help_flag = 0;
        int chosen = fmt_menu_select(w, current, last, &help_flag, items);
        if (chosen == kMenuEsc) break;
        // Remembered so that the bar is still on the same item after an action or a help window.
        current = chosen;
        if (help_flag) {
            help(chosen);
            continue;
        }
        switch (chosen) {
            case 0:
                act_format();
                break;
            case 1:
                act_analysis();
                break;
            case 2:
                fmt_defect_menu();
                break;
            case 3:
                act_info();
                break;
            case 4:
                act_drive();
                break;
            default:
                break;
        }
    }
    fmt_cursor_on();
    fmt_win_close(w);
    fmt_screen_clear();
    fmt_restore();
    // The exit code tells only whether the heads were parked; formats that failed from the menu do
    // not change it.
    dc::exit(park_all() ? 0 : 1);
}

}  // namespace

}  // namespace fmt

int program_main(int argc, char** argv) {
    namespace dc = pcsim::doscall;
    std::vector<std::string> args(argv + 1, argv + argc);
    fmt::Command c = fmt::parse_command(args);
    switch (c.mode) {
        case fmt::Mode::help:
            for (const char* line : fmt::kHelpLines)
                fmt::fmt_print(dc::handle::standard_error, std::string(line) + "\n");
            return 0;
        case fmt::Mode::version:
            fmt::fmt_print(dc::handle::standard_output, std::string(fmt::kVersionLine) + "\n");
            return 0;
        case fmt::Mode::mailbox:
            title_mailbox_write("Low Level Format");
            return 0;
        // Prints the same lines as the help request, but also logs the usage line and returns 1,
        // so a calling batch file can tell a bad command line from a request for help.
        case fmt::Mode::usage:
            for (const char* line : fmt::kHelpLines)
                fmt::fmt_print(dc::handle::standard_error, std::string(line) + "\n");
            fmt::fmt_log(0, fmt::kUsageLine);
            return 1;
        case fmt::Mode::batch:
            // Neither batch_run nor menu_run returns, both end through dc::exit, so these two
            // cases need no break.
            fmt::batch_run(c.drive, c.opt_bits);
        case fmt::Mode::interactive:
            fmt::menu_run();
    }
    return 1;
}
