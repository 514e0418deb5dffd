// FDU_TST.EXE: the run, the subtest and parameter tables, /c and /m, the BIOS calls, the
// subtest set-up and its status window, the buffers, and the cleanup.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "console/clcmos.hpp"
#include "console/clkb.hpp"
#include "console/clvideo.hpp"
#include "modules/fdu_tst/fdu_msgs.hpp"
#include "modules/fdu_tst/fdu_tst.hpp"
#include "platform/doscall/directories.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"
#include "window/tmlang.hpp"

namespace {

// Null until fdu_run has chosen the language; fdu_msg gives empty strings until then.
const char* const* g_msgs = nullptr;

// The names are empty because the language is unknown at compile time; fdu_run fills them in from
// the message number in the second column. fdu_availability relies on entry n - 1 being subtest n.
constexpr tm_subtest kSubtests[] = {
    {"", 61, "FDU_SUBTEST_PREPARE_DISK", 1, fdu_prepare_disk, 1, 0},
    {"", 63, "FDU_SUBTEST_SEQUENTIAL_WRITE", 2, fdu_seq_write, 1, 1},
    {"", 64, "FDU_SUBTEST_SEQUENTIAL_READ", 3, fdu_seq_read, 1, 1},
    {"", 65, "FDU_SUBTEST_FUNNEL_SEEK", 4, fdu_funnel_seek, 1, 0},
    {"", 62, "FDU_SUBTEST_VERIFY_DISK", 5, fdu_verify_disk, 1, 1},
    {"", 66, "FDU_SUBTEST_RANDOM_READ", 6, fdu_random_read, 1, 0},
    {"", 71, "FDU_SUBTEST_WRITE_PROTECT", 7, fdu_write_protect, 1, 0},
    {"", 74, "FDU_SUBTEST_DISK_CHANGE", 8, fdu_disk_change, 1, 0},
    {"", 60, "FDU_SUBTEST_SYSTEM_DISK_W/R", 9, fdu_system_disk, 1, 0},
    {"", 75, "FDU_SUBTEST_FORMAT_LAST", 10, fdu_format_last, 1, 0},
};

// The working copy, which is renamed and has flags cleared during a run. fdu_run reloads it from
// kSubtests so that a second run in the same process does not inherit them.
tm_subtest subtests[10];

constexpr tm_number_value kRetries{0, 10, 5};
// params points at this object, so a changed setting arrives here, and fdu_subtest_setup copies
// its value into the state.
tm_number_value retries = kRetries;
tm_param params[] = {
    {"", 48, "FDU_PARAM_RETRIES", 1, &tm_number_type, &retries},
};

// CMOS byte 10h packs both drives: 42h means type 4 for drive 0 and type 2 for drive 1. Type 0
// means that no drive is configured.
uint8_t cmos_type_of(int drive) {
    uint8_t t = cl_cmos_get(0x10);
    return drive == 0 ? uint8_t(t >> 4) : uint8_t(t & 0x0F);
}

// Type order and message order differ: type 2 is 1.2 MB (message 78) and type 3 is 720 KB (message
// 77), so the number cannot be computed by adding an offset.
const char* size_word(uint8_t type) {
    switch (type) {
        case 1:
            return fdu_msg(76);
        case 2:
            return fdu_msg(78);
        case 3:
            return fdu_msg(77);
        case 4:
            return fdu_msg(79);
        default:
            return "Unknown";
    }
}

// Prints one line for each configured drive, numbered from 1. A CMOS byte of 40h gives just "FDU 1
// Y 1.44MB" in English; the N line appears only when both types are 0.
void print_config() {
    uint8_t types[2] = {cmos_type_of(0), cmos_type_of(1)};
    if (!types[0] && !types[1]) {
        tm_stdout("FDU N\n");
        return;
    }
    for (int d = 0; d < 2; ++d) {
        if (types[d]) tm_stdout(tm_format("FDU %d Y %s\n", d + 1, size_word(types[d])));
    }
}

void register_drives() {
    bool any = false;
    for (int d = 0; d < 2; ++d) {
        uint8_t type = cmos_type_of(d);
        if (!type) continue;
        any = true;
        tm_register_device(uint16_t(d + 1), 1,
                           tm_format("%s%d, %s", fdu_msg(50), d + 1, size_word(type)).c_str());
    }
    // With no drive configured, a single entry with zero numbers and the plain device name is
    // registered instead.
    if (!any) tm_register_device(0, 0, fdu_msg(46));
}

// A DOS block of 9216 bytes that crosses no 64 KB physical boundary.
pcsim::FarPtr dma_safe_block() {
    // A block that crosses is kept as a spacer while the next is requested, because freeing it
    // first could bring the same memory back. At most one rejected block is carried from one
    // attempt to the next.
    uint16_t spacer = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        pcsim::doscall::Allocation a =
            pcsim::doscall::allocate(pcsim::doscall::paragraphs_for(kFduTrackBytes));
        if (!a.ok()) break;
        uint32_t linear = uint32_t(a.segment) * 16;
        // PC diskette DMA cannot carry past a 64 KB page. The block is 2400h bytes, so offset
        // DC00h within the page is the last that fits; segment 1F00h gives F000h + 2400h = 11400h
        // and is rejected.
        if ((linear & 0xFFFF) + kFduTrackBytes <= 0x10000) {
            if (spacer) (void)pcsim::doscall::free_block(spacer);
            return {a.segment, 0};
        }
        if (spacer) (void)pcsim::doscall::free_block(spacer);
        spacer = a.segment;
    }
    tm_report_error("Error:  can't allocate memory.", 0, 0);
    tm_exit(1);
}

}  // namespace

// The one state object that the subtests and the cleanup share. fdu_run resets it by assignment,
// so references already taken still point at it.
FduState& fdu() {
    static FduState s;
    return s;
}

// There is no range check on n: it must be from 0 to 79, the size of each language's array.
const char* fdu_msg(int n) {
    return g_msgs ? g_msgs[n] : "";
}

uint8_t* fdu_track_bytes() {
    return pcsim::far_bytes(fdu().track, kFduTrackBytes);
}

uint8_t* fdu_save_bytes() {
    return pcsim::far_bytes(fdu().save, kFduTrackBytes);
}

// A clear carry flag means success and returns 0; last_status still keeps AH. On failure the
// number and text are stored for a later report, and a success does not erase them. The track
// buffer is passed in ES:BX on every call, so a read overwrites whatever was prepared there.
uint16_t fdu_int13(uint8_t function, uint8_t count, int cylinder, int sector, int head) {
    FduState& s = fdu();
    pcsim::Regs r;
    r.set_ah(function);
    r.set_al(count);
    r.set_ch(uint8_t(cylinder));
    // CH holds the low eight cylinder bits, and CL holds the sector with cylinder bits 8-9 on top.
    // For cylinder 79, sector 18, that is CH = 79 and CL = 18.
    r.set_cl(fdu_cl_byte(cylinder, sector));
    r.set_dh(uint8_t(head));
    r.set_dl(uint8_t(s.test_drive));
    r.es = s.track.seg;
    r.set_bx(s.track.off);
    pcsim::intr(0x13, r);
    s.last_status = r.ah();
    if (!r.cf()) return 0;
    FduFailure f = fdu_failure(r.ah());
    s.failure_number = f.number;
    // Message 43 takes the failure text first and then three integers, so each translation must
    // keep that argument order.
    s.failure_text =
        f.address ? tm_format(fdu_msg(43), fdu_msg(f.text), cylinder, head, sector) : fdu_msg(f.text);
    if (s.failure_text.size() > 80) s.failure_text.resize(80);
    return r.ah();
}

// Destroys the contents of the track buffer, so it must not be called between filling a track and
// writing it.
uint16_t fdu_read_boot() {
    // Without the clearing, a failed read would leave the previous sector's 55h AAh in place, and
    // fdu_boot_signature would accept it.
    std::memset(fdu_track_bytes(), 0, kFduTrackBytes);
    uint16_t st = fdu_int13(0x02, 1, 0, 1, 0);
    // Status 06h reports a changed diskette. One reset and a second read get past it, and the
    // status of that second read is the one returned.
    if (st == 0x06) {
        fdu_int13(0x00, 0, 0, 0, 0);
        st = fdu_int13(0x02, 1, 0, 1, 0);
    }
    return st;
}

bool fdu_boot_signature() {
    const uint8_t* t = fdu_track_bytes();
    return t[510] == 0x55 && t[511] == 0xAA;
}

bool fdu_program_found() {
    return pcsim::doscall::get_attributes(fdu().argv0).ok();
}

// Gathers everything the classification needs in one read. The signature is taken from the buffer
// straight after the read, before anything else can reuse it.
FduBootRead fdu_boot_read() {
    FduBootRead r{};
    r.status = uint8_t(fdu_read_boot());
    r.signature = fdu_boot_signature();
    // The program file is looked up only where the rules ask for it: a diskette without a boot
    // signature may hold no file system, and DOS would fail the drive.
    bool look = r.status == 0x80 || (r.status != 0x02 && r.signature);
    // The lookup stands last in the && chain, so DOS is not asked about the file when the drives
    // differ, and program_found is then false.
    r.program_found = look && fdu().test_drive == fdu().program_drive && fdu_program_found();
    return r;
}

void fdu_window_row(int row, const char* text) {
    FduState& s = fdu();
    if (!s.window) return;
    uint8_t attr = cl_norm_color_get();
    // The window spans columns 0 to 48, so 47 blanks from column 1 clear the row and leave both
    // border columns alone.
    cl_win_str_put(s.window, std::string(47, ' ').c_str(), attr, row, 1);
    cl_win_str_ctr(s.window, text, attr, row);
}

// Pending keys are thrown away at each progress line, so keys typed during a long pass do not
// answer the next question.
void fdu_status_line(int cylinder, int head) {
    cl_kb_flush();
    FduState& s = fdu();
    std::string line = tm_format(fdu_msg(45), cylinder, head);
    // A line as long as the one before it covers it: the row needs no clearing first.
    if (s.window && int(line.size()) == s.progress_length) {
        cl_win_str_ctr(s.window, line.c_str(), cl_norm_color_get(), 4);
        return;
    }
    fdu_window_row(4, line.c_str());
    // -1 equals no line length, so without a window the shortcut above is not taken.
    s.progress_length = s.window ? int16_t(line.size()) : int16_t(-1);
}

// Can be called twice, or with no window open. Clearing the pointer also turns later
// fdu_window_row calls into no-ops.
void fdu_close_window() {
    FduState& s = fdu();
    if (s.window) cl_win_close(s.window);
    s.window = nullptr;
    s.progress_length = -1;
}

// The order matters: the boot read comes before the media byte is fetched, so that the BIOS has
// looked at the diskette in the drive; the geometry then decides the parameter table, which is in
// place before the BIOS is told the media type.
void fdu_subtest_setup(int16_t title, bool no_window) {
    FduState& s = fdu();
    pcsim::Machine& m = pcsim::machine();
    s.cmos_type = cmos_type_of(s.test_drive);
    // Vector 1Eh points at the 11-byte diskette parameter table. It is changed in place, and
    // saved_table keeps the bytes that were there before.
    s.table = m.vector(0x1E);
    for (int i = 0; i < 11; ++i) s.saved_table[i] = pcsim::peekb(s.table + uint16_t(i));
    std::memcpy(s.work_table, s.saved_table, 11);
    s.retries = retries.value;
    fdu_read_boot();
    int16_t media = 0;
    // Only 1.2 MB and 1.44 MB drives accept two densities, so only they need the BIOS media byte.
    if (s.cmos_type == 2 || s.cmos_type == 4)
        media = fdu_media_of_bios(pcsim::peekb({0x40, uint16_t(0x90 + s.test_drive)}));
    s.geometry = fdu_geometry(s.cmos_type, media);
    // Byte 4 of the table is the sectors per track, byte 7 the gap for formatting and byte 9 the
    // head settle time in milliseconds.
    s.work_table[4] = uint8_t(s.geometry.sectors);
    s.work_table[7] = uint8_t(s.geometry.gap);
    s.work_table[9] = 15;
    for (int i = 0; i < 11; ++i) pcsim::pokeb(s.table + uint16_t(i), s.work_table[i]);
    pcsim::Regs r;
    // The count argument lands in AL, where function 17h expects the media type, so the state
    // number is passed there.
    fdu_int13(0x17, uint8_t(s.geometry.state), 0, 0, 0);
    if (s.cmos_type == 4) {
        r.set_ah(0x18);
        // Function 18h takes the last cylinder, not the count: 79 for 80 cylinders, with 9 sectors
        // for a 720 KB diskette and 18 otherwise.
        r.set_ch(79);
        r.set_cl(s.geometry.state == 5 ? 9 : 18);
        r.set_dl(uint8_t(s.test_drive));
        pcsim::intr(0x13, r);
    }
    s.title = title;
    if (no_window) return;
    cl_curs_off();
    uint8_t attr = cl_norm_color_get();
    s.window = cl_win_open(0, 5, 0, 48, attr);
    s.progress_length = -1;
    cl_win_str_ctr(s.window, fdu_msg(title), attr, 1);
    cl_win_str_ctr(s.window, fdu_msg(s.geometry.message), attr, 3);
}

// Fills just the sectors in use. 512 is a multiple of 8, so every sector starts at pattern byte 0,
// and 18 sectors use exactly the 9216 bytes of the buffer.
void fdu_pattern_fill() {
    uint8_t* t = fdu_track_bytes();
    int n = fdu().geometry.sectors * 512;
    for (int i = 0; i < n; ++i) t[i] = kFduPattern[i % 8];
}

// Must run after fdu_pattern_fill, which would erase the stamps. Sectors count from 1: the third
// sector of cylinder 5, head 1 begins 05h 01h 03h.
void fdu_stamp_track(int cylinder, int head) {
    uint8_t* t = fdu_track_bytes();
    for (int s = 0; s < fdu().geometry.sectors; ++s) {
        t[s * 512] = uint8_t(cylinder);
        t[s * 512 + 1] = uint8_t(head);
        t[s * 512 + 2] = fdu_cl_byte(cylinder, s + 1);
    }
}

// Copies the start of the first sector, so bytes 0-2 carry that sector's address. Bytes 8-31 hold
// the 8-byte pattern three times, which fdu_compare_sector repeats over the rest of a sector.
void fdu_take_expected() {
    std::memcpy(fdu().expected, fdu_track_bytes(), 32);
}

// The last track is written back first, while the tested diskette is still in the drive; only then
// may the operator be asked to change it.
void fdu_cleanup() {
    fdu_write_back_last_track();
    fdu_user_disk_back();
}

// Chooses the language, lets tm_init parse the command line, and answers the two query modes
// before anything touches a diskette. A test run then checks the unit, trims and names the
// subtests, allocates the two buffers and starts tm_run.
int fdu_run(int argc, char** argv) {
    // The tables and the state as the program starts, whatever an earlier run left.
    std::copy(std::begin(kSubtests), std::end(kSubtests), subtests);
    retries = kRetries;
    fdu() = FduState{};
    FduState& s = fdu();
    s.argv0 = argc > 0 ? argv[0] : "";
    if (s.argv0.size() > 1 && s.argv0[1] == ':') {
        // Masking with DFh turns a lower-case letter into upper case: "b:" gives 42h - 41h = 1. A
        // path without a drive letter takes the current drive instead.
        s.program_drive = int16_t((s.argv0[0] & 0xDF) - 'A');
    } else {
        s.program_drive = pcsim::doscall::current_drive();
    }
    // Must come before tm_init, which is already given a translated text.
    g_msgs = tm_msg_get(fdu_lng_msg);
    tm_cleanup_hook_set(fdu_cleanup);
    tm_init(argc, argv, "fdu_tst", 8, fdu_msg(46), 2, "FDU_TST 1.90 04/18/91\n", subtests, 10, params, 1,
            &s.mode, &s.unit);
    if (s.mode == kTmConfigLine) {
        print_config();
        tm_exit(0);
    }
    if (s.mode == kTmRegistration) {
        register_drives();
        tm_exit(0);
    }
    s.test_drive = int16_t(s.unit - 1);
    // Units count from 1 and drives from 0. The range is tested first, so an out-of-range unit is
    // refused whatever the CMOS byte holds.
    if (s.unit < 1 || s.unit > 2 || !cmos_type_of(s.test_drive)) {
        tm_report_error(tm_format(fdu_msg(49), int(s.unit)).c_str(), 0, 0);
        return 2;  // a plain exit: nothing to clean up yet
    }
    fdu_availability(subtests, s.mode, s.test_drive == s.program_drive);
    for (tm_subtest& t : subtests) t.name = fdu_msg(t.msg);
    for (tm_param& p : params) p.name = fdu_msg(p.msg);
    // fdu_user_disk_back takes a zero track segment to mean that no test has started, so it asks
    // for nothing if the run ends before this allocation.
    s.track = dma_safe_block();
    s.save = dma_safe_block();
    int result = tm_run();
    fdu_user_disk_back();
    tm_exit(result);
}
