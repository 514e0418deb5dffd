// STU_TST.EXE: SCSI streaming tapes behind the maker's SCSI host adapter, in six subtests.

#include <cstring>
#include <string>

#include "console/clsound.hpp"
#include "modules/stu_tst/stu_decode.hpp"
#include "modules/stu_tst/stu_driver.hpp"
#include "modules/stu_tst/stu_msgs.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"
#include "window/tmlang.hpp"

using pcsim::FarPtr;
using pcsim::peekb;
using pcsim::pokeb;

namespace {

// Tests one selected streaming tape in six subtests, or lists the tapes found as text or as
// registered devices. program_main sets the message table and the cleanup hook, lets tm_init fill
// in the mode and unit, and then goes to a listing or to stu_run, which scans, selects the tape
// and starts tm_run. A subtest returns 1 for a pass and 0 for a failure that has already been
// reported. Apart from the inquiry they all pass through stu_drive_ready first, and they share the
// driver's one test buffer.
struct StuModule {
    // Null until program_main sets it, so msg() must not be called earlier.
    const char* const* msgs = nullptr;
    bool interactive = false;
    // Set once the operator has confirmed the data-loss warning, so later subtests of the run do
    // not open with it again.
    bool asked = false;
};

StuModule& mod() {
    static StuModule m;
    return m;
}

const char* msg(int n) {
    return mod().msgs[n];
}

void report(uint16_t number, int message) {
    tm_report_error(msg(message), number, 0);
}

// Reports the error of a failed exchange; 0 when there was none.
int stu_status_decode(const StuStatus& s) {
    StuError e = stu_status_error(s.result, s.word);
    if (e.number == 0) return 0;
    // The status word only says that sense data is waiting, so the real error comes from a REQUEST
    // SENSE. If that fails too, error 33 is reported and nothing more is decoded, which keeps this
    // from calling itself.
    if (e.number == kStuSenseNeeded) {
        FarPtr sense = stu_area(StuArea::sense);
        if (!stu_request_sense(sense).ok()) {
            report(33, kStuMsgSenseFailed);
            return 1;
        }
        // The decoder works on a plain array, so the bytes are first copied out of simulated
        // memory.
        uint8_t bytes[14];
        for (uint16_t i = 0; i < 14; ++i) bytes[i] = peekb(sense + i);
        e = stu_sense_error(bytes);
    }
    report(e.number, e.msg);
    return 1;
}

// 1 when the command succeeded; else its error is reported.
bool done(const StuStatus& s) {
    return stu_status_decode(s) == 0;
}

// Sends LOAD without retension; the subtests use it to return the tape to its beginning.
int stu_rewind() {
    return done(stu_load_unload(true, false, false)) ? 1 : 0;
}

// The drive-ready sense: REQUEST SENSE into its own buffer; false (error 33 reported) on failure.
bool ready_sense(uint8_t* byte8) {
    FarPtr sense = stu_area(StuArea::ready_sense);
    if (!stu_request_sense(sense).ok()) {
        report(33, kStuMsgSenseFailed);
        return false;
    }
    *byte8 = peekb(sense + 8);
    return true;
}

// Returns only when the operator agrees. A refusal ends the program with code 2, so callers need
// no path for it.
void ask(int first, int second) {
    const char* lines[2] = {msg(first), msg(second)};
    if (!tm_warning_ask_lines(lines, 2)) stu_exit(2);
}

void mode_put(FarPtr mode, uint16_t at, uint8_t v) {
    pokeb(mode + at, v);
}

// 0 the cartridge is usable, 1 a command failed (reported), 2 the cartridge is unsuitable.
int stu_cartridge_check() {
    FarPtr mode = stu_area(StuArea::mode_check);
    // On a 5525 the medium type in the mode data decides the density; any other profile has to
    // find it by trial further down.
    if (stu_profile() == kStuProfile5525) {
        if (!done(stu_mode_sense(mode))) return 1;
        uint8_t density = 0;
        switch (peekb(mode + 1)) {
            case 0x04:
                density = 0x0F;
                break;
            case 0x06:
                density = 0x10;
                break;
            case 0x08:
                density = 0x11;
                break;
            default:
                return 2;
        }
        // The sensed mode data is edited in place and sent back. Byte 0, the data length, is
        // reserved in MODE SELECT and must be zero.
        mode_put(mode, 0, 0);
        mode_put(mode, 1, 0);
        // Bit 7 is the write-protect flag of the sensed data and is dropped; the buffered-mode and
        // speed bits stay as they were.
        mode_put(mode, 2, uint8_t(peekb(mode + 2) & 0x7F));
        mode_put(mode, 4, density);
        uint32_t length = density == 0x11 ? 1024 : 512;
        // The block length is stored high byte first: 1024 becomes 00 04 00 and 512 becomes 00 02
        // 00.
        mode_put(mode, 9, uint8_t(length >> 16));
        mode_put(mode, 10, uint8_t(length >> 8));
        mode_put(mode, 11, uint8_t(length));
        return done(stu_mode_select(mode)) ? 0 : 1;
    }
    // Tries QIC-150 (10h) before QIC-120 (0Fh). The mode data is sensed anew in each round because
    // the round before has changed it in the buffer.
    for (uint8_t density : {uint8_t(0x10), uint8_t(0x0F)}) {
        if (!done(stu_mode_sense(mode))) return 1;
        mode_put(mode, 0, 0);
        mode_put(mode, 2, uint8_t(peekb(mode + 2) & 0x7F));
        mode_put(mode, 4, density);
        if (!done(stu_mode_select(mode))) return 1;
        // A write of zero blocks transfers no data but makes the drive accept or refuse the
        // density for this cartridge.
        StuStatus s = stu_write(stu_buffer(), 0);
        if (s.ok()) return 0;
        // 0002h is a completed exchange with CHECK CONDITION, taken as a refusal, so the next
        // density gets its turn. Any other outcome, such as busy (0008h), is reported as an error.
        if (s.result != kStuDone || s.word != 0x0002) {
            stu_status_decode(s);
            return 1;
        }
    }
    return 2;
}

// Repeats its checks until a cartridge is present, loaded, writable and of a usable type. Whenever
// the operator is asked to act, everything is checked again from the top, since the cartridge may
// be a different one.
int drive_ready_interactive() {
    StuModule& m = mod();
    if (!m.asked) {
        ask(kStuMsgDestroyed, kStuMsgScratch);
        m.asked = true;
    }
    for (;;) {
        uint8_t byte8 = 0;
        if (!ready_sense(&byte8)) return 0;
        // Bit 6 of sense byte 8 means that no cartridge is present.
        if (byte8 & 0x40) {
            ask(kStuMsgDestroyed, kStuMsgScratch);
            continue;
        }
        const uint32_t start = stu_ticks();
        // Keeps the latest load status so that a timeout can name its cause: after 180 seconds of
        // busy answers it holds 0008h, which gives error 30.
        StuStatus last;
        bool changed = false;
        for (;;) {
            if (stu_timed_out(start, 180)) {
                stu_status_decode(last);
                return 0;
            }
            // The cartridge can be pulled out while the drive loads, so its presence is checked
            // before each attempt.
            if (!ready_sense(&byte8)) return 0;
            if (byte8 & 0x40) {
                changed = true;
                break;
            }
            last = stu_load_unload(true, false, false);
            // Only a busy target (0008h) is tried again. A failed exchange or any other status
            // ends the subtest at once with its own error.
            if (last.result != kStuDone) return stu_status_decode(last), 0;
            if (last.word == 0) break;
            if (last.word != 0x0008) return stu_status_decode(last), 0;
        }
        if (changed) continue;
        // Sensed again after the load, because the earlier byte describes the drive before it. Bit
        // 4 is the write-protect flag.
        if (!ready_sense(&byte8)) return 0;
        if (byte8 & 0x10) {
            ask(kStuMsgProtected, kStuMsgUnprotect);
            continue;
        }
        // The continue in this switch belongs to the outer loop, so a replaced cartridge goes
        // through every check again.
        switch (stu_cartridge_check()) {
            case 1:
                return 0;
            case 2:
                ask(kStuMsgInvalidCartridge, kStuMsgScratch);
                continue;
            default:
                return 1;
        }
    }
}

// Nobody can change the cartridge in a batch run, so a missing, protected or unsuitable one ends
// the program with code 2. A failed sense or rewind only fails the subtest.
int drive_ready_batch() {
    uint8_t byte8 = 0;
    if (!ready_sense(&byte8)) return 0;
    if (byte8 & 0x40) {
        report(48, kStuMsgNoCartridge);
        stu_exit(2);
    }
    if (!stu_rewind()) return 0;
    if (!ready_sense(&byte8)) return 0;
    if (byte8 & 0x10) {
        report(39, kStuMsgProtected);
        stu_exit(2);
    }
    switch (stu_cartridge_check()) {
        // The error is already reported here. stu_exit does not return, so control cannot run on
        // into the next case.
        case 1:
            stu_exit(2);
        case 2:
            report(5, kStuMsgInvalidCartridge);
            stu_exit(2);
        default:
            return 1;
    }
}

int stu_drive_ready() {
    return mod().interactive ? drive_ready_interactive() : drive_ready_batch();
}

// Switches the drive's buffered mode, bit 4 of mode byte 2. Nothing is sent when the bit already
// matches, and the block descriptor goes back as sensed, so density and block length are kept.
int stu_buffered_mode(bool on) {
    FarPtr mode = stu_area(StuArea::mode_buffered);
    if (!done(stu_mode_sense(mode))) return 0;
    if (bool(peekb(mode + 2) & 0x10) == on) return 1;
    mode_put(mode, 0, 0);
    if (stu_profile() == kStuProfile5525) mode_put(mode, 1, 0);
    mode_put(mode, 2, on ? 0x10 : 0x00);
    return done(stu_mode_select(mode)) ? 1 : 0;
}

uint8_t* buffer_bytes() {
    return pcsim::far_bytes(stu_buffer(), stu_buffer_bytes());
}

void fill_pattern() {
    uint8_t* b = buffer_bytes();
    // Each byte is the low half of its offset's low word, so the pattern repeats every 256 bytes:
    // offset 300 holds 2Ch.
    for (uint32_t i = 0; i < stu_buffer_bytes(); ++i) b[i] = uint8_t(i);
}

int stu_pattern_test() {
    fill_pattern();
    uint32_t length = 0;
    StuStatus s;
    if (!stu_block_length(&length, &s)) return stu_status_decode(s), 0;
    // Only whole blocks are used: 65536 bytes at 512 per block make 128 blocks.
    const uint32_t blocks = stu_buffer_bytes() / length;
    if (!done(stu_write(stu_buffer(), blocks)) || stu_rewind() != 1) return 0;
    if (stu_profile() == kStuProfile5150 && (!done(stu_verify(blocks)) || stu_rewind() != 1)) return 0;
    // Cleared so that a read which transfers nothing cannot pass on the pattern left from the
    // write.
    std::memset(buffer_bytes(), 0, stu_buffer_bytes());
    if (!done(stu_read(stu_buffer(), blocks)) || stu_rewind() != 1) return 0;
    const uint8_t* b = buffer_bytes();
    // Stops at the last whole block, as the bytes after it were cleared and not read back.
    for (uint32_t i = 0; i < blocks * length; ++i) {
        if (b[i] != uint8_t(i)) {
            report(3, kStuMsgPattern);
            return 0;
        }
    }
    return 1;
}

// A line of the configuration window: its first colon on column 30, else centred.
void config_line(cl_win* w, const std::string& text, int row) {
    // The colon of "IRQ:  11" has index 3, so the text starts at column 27. "Configuration" has 13
    // characters and no colon, so it starts at (60 - 13) / 2 = 23.
    size_t colon = text.find(':');
    int column = colon != std::string::npos ? 30 - int(colon) : (60 - int(text.size())) / 2;
    cl_win_str_put(w, text.c_str(), cl_win_attr_get(w), row, column);
}

// INQUIRY texts have a fixed width and need no terminator, so reading stops at a zero byte or at
// the width, whichever comes first.
std::string field(FarPtr at, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) {
        char c = char(peekb(at + uint16_t(i)));
        if (!c) break;
        s += c;
    }
    return s;
}

int stu_inquiry_test() {
    FarPtr inq = stu_area(StuArea::inquiry);
    if (!done(stu_inquiry(inq))) return 0;
    cl_win* w = cl_win_open(3, 21, 10, 69, cl_norm_color_get());
    config_line(w, msg(kStuMsgConfiguration), 1);
    config_line(w, msg(kStuMsgAdapter), 3);
    config_line(w, tm_format("%s:  %d", msg(kStuMsgSlot), stu_slot()), 5);
    config_line(w, tm_format("IRQ:  %d", stu_irq()), 6);
    // The adapter's firmware line is optional; with it the drive's part starts at row 9, without
    // it at row 8.
    int row = 8;
    uint8_t major = 0, minor = 0;
    if (stu_firmware(&major, &minor)) {
        config_line(w, tm_format("%s:  %d.%.2d", msg(kStuMsgFirmware), major, minor), 7);
        row = 9;
    }
    config_line(w, msg(kStuMsgDrive), row);
    row += 2;
    config_line(w, tm_format("SCSI ID:  %d", stu_target()), row++);
    config_line(w, std::string(msg(kStuMsgManufacturer)) + ":  " + field(inq + 8, 8), row++);
    config_line(w, std::string(msg(kStuMsgModel)) + ":  " + field(inq + 16, 6), row++);
    config_line(w, tm_format("%s:  %u", msg(kStuMsgRevision), unsigned(peekb(inq + 5))), row++);
    config_line(w,
                std::string(msg(kStuMsgFirmware)) + ":  " +
                    field(inq + 28, stu_profile() == kStuProfile5525 ? 8 : 12),
                row);
    if (mod().interactive) {
        cl_win_str_ctr(w, msg(kStuMsgContinueQuit), cl_win_attr_get(w), 17);
        for (;;) {
            int key = cl_kb_get();
            if (key == 0x0D) break;
            if (key == 0x1B) stu_exit(2);
            cl_beep();
        }
    } else {
        cl_delay(5000);
    }
    cl_win_close(w);
    return 1;
}

int stu_drive_ready_test() {
    if (stu_drive_ready() != 1) return 0;
    return done(stu_test_unit_ready()) ? 1 : 0;
}

// Retension is sent as an unload, so the rewind must load the tape again, and its result becomes
// the subtest's. After a failure the rewind is only an attempt to put the tape back, and the
// result stays 0.
int stu_retension_test() {
    if (stu_drive_ready() != 1) return 0;
    if (done(stu_load_unload(false, true, false))) return stu_rewind();
    stu_rewind();
    return 0;
}

int stu_erase_test() {
    if (stu_drive_ready() != 1) return 0;
    if (done(stu_erase())) return stu_rewind();
    stu_rewind();
    return 0;
}

// Runs the pattern test with buffered mode on and then off; the first failure skips the steps that
// remain.
int stu_write_read_test() {
    if (stu_drive_ready() != 1) return 0;
    int result = stu_buffered_mode(true);
    if (result) result = stu_pattern_test();
    if (result) result = stu_buffered_mode(false);
    if (result) result = stu_pattern_test();
    // Done even after a failure, so the next subtest finds buffered mode on and the tape rewound.
    // If either step fails, a pass turns into 0.
    int buffered = stu_buffered_mode(true);
    int rewound = stu_rewind();
    return result ? (buffered ? rewound : 0) : result;
}

// Writes `count` blocks from the buffer's start, in commands that stay inside it.
bool write_blocks(uint32_t count) {
    uint32_t length = 0;
    StuStatus s;
    if (!stu_block_length(&length, &s)) return stu_status_decode(s), false;
    // With 65536 bytes and 1024-byte blocks this is 64, so 127 blocks go out as 64 and then 63.
    const uint32_t most = stu_buffer_bytes() / length;
    while (count) {
        uint32_t n = count < most ? count : most;
        if (!done(stu_write(stu_buffer(), n))) return false;
        count -= n;
    }
    return true;
}

int stu_space_test() {
    if (stu_drive_ready() != 1) return 0;
    fill_pattern();
    constexpr uint32_t kCounts[3] = {1, 127, 2};
    // Rewinds before failing; the cause is already reported, so the rewind's own result does not
    // count.
    auto fail = [] {
        stu_rewind();
        return 0;
    };
    // Lays down three groups, each of c blocks followed by c filemarks, for the passes below to
    // space over.
    for (uint32_t c : kCounts) {
        if (!write_blocks(c) || !done(stu_write_filemarks(c))) return fail();
    }
    if (stu_rewind() != 1) return 0;
    // Both passes cross the same layout, one with each filemark code. Sequential filemarks only
    // work because the c marks of a group stand in a row.
    for (uint8_t marks : {uint8_t(kStuSpaceFilemarks), uint8_t(kStuSpaceSequential)}) {
        for (uint32_t c : kCounts) {
            if (!done(stu_space(kStuSpaceBlocks, c)) || !done(stu_space(marks, c))) return fail();
        }
        if (stu_rewind() != 1) return 0;
    }
    uint32_t remaining = kCounts[0] + kCounts[1] + kCounts[2];
    while (remaining) {
        // All 130 marks go in one command on a 5525; otherwise a command takes at most 127, so
        // they go as 127 and 3.
        uint32_t n = stu_profile() == kStuProfile5525 || remaining <= 127 ? remaining : 127;
        if (!done(stu_space(kStuSpaceFilemarks, n))) return fail();
        remaining -= n;
    }
    if (stu_rewind() != 1) return 0;
    if (!done(stu_space(kStuSpaceEnd, 0))) return fail();
    return stu_rewind();
}

// The STU_SUBTEST_ texts are environment settings that turn a subtest on with Y or off with N.
tm_subtest subtests[] = {
    {"", 1, "STU_SUBTEST_INQUIRY", 1, stu_inquiry_test, 1, 1},
    {"", 2, "STU_SUBTEST_TEST_DRIVE_READY", 2, stu_drive_ready_test, 1, 1},
    {"", 3, "STU_SUBTEST_RETENSION", 3, stu_retension_test, 1, 1},
    {"", 4, "STU_SUBTEST_ERASE", 4, stu_erase_test, 1, 1},
    {"", 5, "STU_SUBTEST_WRITE_READ", 5, stu_write_read_test, 1, 1},
    {"", 6, "STU_SUBTEST_SPACE", 6, stu_space_test, 1, 1},
};
constexpr int16_t kSubtests = int16_t(sizeof subtests / sizeof subtests[0]);

// Prints one line for each tape, such as "STU 1 Y 5525ES", or "STU N" when there is none.
void stu_config_line() {
    int n = stu_scan();
    for (int i = 0; i < n; ++i) tm_stdout(tm_format("STU %d Y %s\n", i + 1, stu_tapes()[size_t(i)].model));
    if (n == 0) tm_stdout("STU N\n");
}

void stu_register() {
    int n = stu_scan();
    for (int i = 0; i < n; ++i) {
        std::string text = tm_format("%s %d %s", msg(kStuMsgUnit), i + 1, stu_tapes()[size_t(i)].model);
        tm_register_device(uint16_t(i + 1), 1, text.c_str());
    }
    // Without a tape, unit 1 is still registered, marked as not present.
    if (n == 0) tm_register_device(1, 0, msg(kStuMsgUnit));
}

[[noreturn]] void stu_run(uint16_t unit) {
    // Units count from 1, so a number above the tape count is refused with error 4 before any
    // selection.
    if (int(unit) > stu_scan()) {
        report(4, kStuMsgNotPresent);
        stu_exit(2);
    }
    stu_select(unit);
    // The names depend on the language's message table, so they are filled in just before tm_run
    // needs them.
    for (tm_subtest& t : subtests) t.name = msg(t.msg);
    stu_exit(tm_run());
}

}  // namespace

int program_main(int argc, char** argv) {
    StuModule& m = mod();
    // Must come before tm_init, whose arguments already use msg().
    m.msgs = tm_msg_get(stu_lng_msg);
    tm_cleanup_hook_set(stu_reset);
    int16_t mode = 0;
    uint16_t unit = 1;
    tm_init(argc, argv, "stu_tst", 14, msg(kStuMsgUnit), 0, "STU_TST 2.04  04/16/91", subtests, kSubtests,
            nullptr, 0, &mode, &unit);
    switch (mode) {
        case kTmConfigLine:
            stu_config_line();
            stu_exit(0);
        case kTmRegistration:
            stu_register();
            stu_exit(0);
        default:
            m.interactive = mode == kTmInteractive;
            // Unit 0 is taken as the first tape.
            stu_run(unit ? unit : 1);
    }
}
