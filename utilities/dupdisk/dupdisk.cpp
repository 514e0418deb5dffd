// dupdisk: copies the User Diskette in drive A: cylinder by cylinder through conventional and
// extended memory, formatting the target on the first pass; to drive B: when both drives are of
// one type, otherwise within drive A: with swaps checked through the change line.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/clcmos.hpp"
#include "console/cldos.hpp"
#include "console/clsound.hpp"
#include "console/clvideo.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/tmbox.hpp"
#include "utilities/dupdisk/dupdisk_texts.hpp"
#include "utilities/fmtdisk/title_mailbox.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"

namespace {

namespace dc = pcsim::doscall;
using pcsim::FarPtr;
using pcsim::Regs;

// Sectors are counted per track. With two heads and 512-byte sectors a cylinder holds sectors *
// 1024 bytes, so 80 cylinders of 18 sectors make 1440 KB.
struct DiskType {
    uint8_t cylinders, sectors, unused;
};
// Indexed by the drive type from CMOS, so the order of the rows is fixed; row 0 stands for no
// drive and is refused by run.
constexpr DiskType kTypes[] = {{0, 0, 0}, {40, 9, 0}, {80, 15, 0}, {80, 9, 0}, {80, 18, 0}};
constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);
constexpr int kMaxCylinders = 80;
constexpr uint32_t kExtendedBase = 0x100000;
// Interrupt vector 1Eh is not a handler but a far pointer to the diskette parameter table; each
// vector takes 4 bytes, which puts it at 0:78h.
constexpr FarPtr kInt1eVector{0, 0x1E * 4};
constexpr int kDisketteTableBytes = 11;
constexpr uint8_t kCmosDiskettes = 0x10;
constexpr uint8_t kKeyEsc = 0x1B, kKeyEnter = 0x0D;
constexpr uint8_t kOpRead = 2, kOpWrite = 3, kOpVerify = 4;
constexpr uint8_t kStatusProtected = 0x03, kStatusChanged = 0x06, kStatusNotReady = 0x80;
// Counts the first try too, and a try that ended in a question to the user.
constexpr int kAttempts = 4;
constexpr int kExitDone = 0, kExitError = 1, kExitCancelled = 2;

// The block-move table of INT 15h AH=87h: six descriptors, the source at 10h and the target at 18h.
struct [[gnu::packed]] Descriptor {
    uint16_t limit;
    uint8_t base[3];
    uint8_t access;
    uint16_t reserved;
};
static_assert(sizeof(Descriptor) == 8);
constexpr uint16_t kMoveTableBytes = 48, kSourceDescriptor = 0x10, kTargetDescriptor = 0x18;
// The work block: the move table, then the format's address fields (4 bytes a sector).
constexpr uint16_t kAddressFields = kMoveTableBytes;
// 18 is the largest sector count in kTypes; a type with more would need a larger block, or
// format_target would write past its end.
constexpr uint16_t kWorkBytes = kMoveTableBytes + 4 * 18;

// Thrown to leave run from any depth with an exit code. program_main catches it and then calls
// clean_up, so cancelling, failing and finishing release things along the same path.
struct Leave {
    int code;
};

FarPtr diskette_table();

uint32_t linear(FarPtr p) {
    return uint32_t(p.seg) * 16 + p.off;
}

// Copies in passes: as many cylinders as fit are read into memory, then written to the target,
// until cylinder_ reaches the end. Within a pass the conventional buffers fill first and the
// extended slots after them, and writing walks them in the same order, which is the only record of
// which cylinder lies where. run may leave by an exception, so clean_up has to follow it in either
// case.
class Copier {
  public:
    explicit Copier(const char* const* msg) : msg_(msg) {}
    int run();
    void clean_up();
    void restore_table();

  private:
    // Memory.
    bool allocate(uint16_t bytes, uint16_t& segment);
    bool allocate_buffers();
    // Screens.
    void open_screen();
    void redraw(const char* key_line);
    void status(int message, int cylinder);
    void wait_enter_or_esc(int esc_code);
    void swap_prompt(int first_line);
    // The BIOS.
    static Regs disk(uint8_t ah, uint8_t drive);
    void reset();
    void esc_check();
    void cylinder_op(uint8_t drive, int cylinder, uint8_t op, uint16_t buffer);
    void format_target();
    void set_media_type();
    void block_move(uint32_t from, uint32_t to);
    void protected_box(const Regs& last);
    void not_ready_box();
    void format_box();
    [[noreturn]] void quit(int first, int second, int code);

    const char* const* msg_;
    uint8_t attr_ = 0;
    cl_win* window_ = nullptr;
    bool two_drives_ = false;
    uint8_t target_ = 0;
    int cylinders_ = 0, sectors_ = 0;
    // Segments, 0 until allocated. track_ holds one cylinder: it serves the verifies and carries
    // data between the drive and extended memory. work_ holds the block-move table and the
    // format's address fields.
    uint16_t track_ = 0, work_ = 0;
    std::vector<uint16_t> buffers_;
    std::vector<uint16_t> spacers_;  // blocks held only so that no buffer crosses 64 KB
    // Cylinder slots above 1 MB; slot k starts at kExtendedBase plus k cylinders.
    int extended_ = 0;
    // The next cylinder to read or write; set back to the start of the pass between the two.
    int cylinder_ = 0;
    uint8_t saved_table_[kDisketteTableBytes] = {};
    bool table_saved_ = false;
};

// Diskette transfers go through DMA, which cannot carry over a 64 KB page. The -1 lets a block end
// exactly at the boundary: segment 0FFFh fits with 16 bytes, but 17 would cross. bytes must not be
// 0.
bool crosses_64k(uint16_t segment, uint16_t bytes) {
    uint32_t start = uint32_t(segment) * 16;
    return (start >> 16) != ((start + bytes - 1) >> 16);
}

// A DOS block of the size that lies within one 64 KB page of physical memory: a block that would
// cross is cut back to end below the boundary and kept as a spacer, and the next one begins there.
bool Copier::allocate(uint16_t bytes, uint16_t& segment) {
    const uint16_t paragraphs = dc::paragraphs_for(bytes);
    for (int tries = 0; tries < 2; ++tries) {
        dc::Allocation a = dc::allocate(paragraphs);
        if (!a.ok()) return false;
        if (!crosses_64k(a.segment, bytes)) {
            segment = a.segment;
            return true;
        }
        // Rounds up to the next 64 KB and turns that into a segment: 1F00h is address 1F000h,
        // which gives boundary 2000h and 100h paragraphs below it. The spacer is cut to FFh,
        // because DOS puts a one-paragraph header before the next block, whose data then starts at
        // 2000h.
        const uint16_t boundary = uint16_t((uint32_t(a.segment) * 16 + 0xFFFF) >> 16 << 12);
        const uint16_t below = uint16_t(boundary - a.segment);
        if (below > 1) (void)dc::resize_block(a.segment, uint16_t(below - 1));
        spacers_.push_back(a.segment);
    }
    return false;
}

bool Copier::allocate_buffers() {
    const uint16_t cylinder_bytes = uint16_t(sectors_ * 1024);
    // These two come first because no copy can run without them; the loop below then takes
    // conventional memory until DOS refuses or the whole diskette fits.
    if (!allocate(cylinder_bytes, track_) || !allocate(kWorkBytes, work_)) return false;
    uint16_t segment = 0;
    while (int(buffers_.size()) < cylinders_ && allocate(cylinder_bytes, segment))
        buffers_.push_back(segment);
    Regs r;
    r.set_ah(0x88);
    pcsim::intr(0x15, r);
    // AH=88h returns the extended memory in KB, and a cylinder takes sectors_ KB, so 1024 KB at 18
    // sectors hold 56 cylinders. The number of conventional buffers is taken off that, and a
    // negative result becomes 0.
    extended_ = int(r.ax()) / sectors_ - int(buffers_.size());
    if (extended_ < 0) extended_ = 0;
    return true;
}

void Copier::open_screen() {
    attr_ = cl_norm_color_get();
    cl_vid_begin();
    window_ = cl_win_open(0, 24, 0, 79, attr_);
}

void Copier::redraw(const char* key_line) {
    cl_win_clear(window_, attr_);
    cl_win_frame(window_, attr_);
    cl_win_str_ctr(window_, msg_[kDupTitle], attr_, 2);
    if (key_line) cl_win_str_ctr(window_, key_line, attr_, 22);
}

// Each pass starts on a cleared window and its cylinder numbers only grow, so each line covers
// the one before it: the row needs no blanking first.
void Copier::status(int message, int cylinder) {
    char line[80];
    // The message itself is the format string, so its text may ask for at most one int; a line
    // over 79 characters is cut.
    std::snprintf(line, sizeof line, msg_[message], cylinder);
    cl_win_str_ctr(window_, line, attr_, 11);
}

// An extended key comes back as 0, which no caller acts on; its second byte must be read here, or
// it would pass for the next key.
uint8_t get_key() {
    uint8_t c = dc::read_char_raw();
    if (c == 0) (void)dc::read_char_raw();  // the scan code of an extended key
    return c;
}

void Copier::wait_enter_or_esc(int esc_code) {
    for (;;) {
        uint8_t c = get_key();
        if (c == kKeyEsc) throw Leave{esc_code};
        if (c == kKeyEnter) return;
    }
}

void Copier::swap_prompt(int first_line) {
    redraw(msg_[kDupKeysStart]);
    cl_win_str_ctr(window_, msg_[first_line], attr_, 7);
    cl_win_str_ctr(window_, msg_[first_line + 1], attr_, 8);
    for (;;) {
        wait_enter_or_esc(kExitCancelled);
        // AH=16h asks for the change line, and 0 means the diskette was not changed. Enter without
        // a swap therefore beeps and waits again, which keeps the source from being overwritten as
        // the target.
        if (disk(0x16, 0).ah() != 0) return;
        cl_beep();
    }
}

Regs Copier::disk(uint8_t ah, uint8_t drive) {
    Regs r;
    r.set_ah(ah);
    r.set_dl(drive);
    pcsim::intr(0x13, r);
    return r;
}

void Copier::reset() {
    (void)disk(0x00, 0);
}

// Polled once per cylinder operation and once per head while formatting, so Esc takes effect
// between BIOS calls. Another waiting key is read and dropped.
void Copier::esc_check() {
    if (!dc::input_waiting()) return;
    if (get_key() == kKeyEsc) throw Leave{kExitCancelled};
}

// Returns once the user chooses to go on. The failed call's registers are then sent twice more as
// a verify, with the results ignored; the caller resets and tries the real operation again.
void Copier::protected_box(const Regs& last) {
    const char* lines[] = {msg_[kDupProtected1], msg_[kDupProtected2]};
    if (!tm_error_ask_lines(lines, 2)) throw Leave{kExitCancelled};
    for (int i = 0; i < 2; ++i) {
        Regs r = last;
        r.set_ah(kOpVerify);
        pcsim::intr(0x13, r);
    }
}

void Copier::not_ready_box() {
    if (!tm_error_ask(msg_[kDupNotReady])) throw Leave{kExitError};
}

void Copier::format_box() {
    const char* lines[] = {msg_[kDupFormatError1], msg_[kDupFormatError2]};
    if (!tm_error_ask_lines(lines, 2)) throw Leave{kExitError};
}

void Copier::quit(int first, int second, int code) {
    const char* lines[] = {msg_[first], msg_[second]};
    tm_error_box_lines(lines, 2);
    throw Leave{code};
}

// Reads, writes or verifies both tracks of a cylinder. A failure is followed by a reset and
// another try; the fourth failure ends the program. Status 06h, the changed diskette, is retried
// without a question.
void Copier::cylinder_op(uint8_t drive, int cylinder, uint8_t op, uint16_t buffer) {
    esc_check();
    for (uint8_t head = 0; head < 2; ++head) {
        for (int attempt = 1;; ++attempt) {
            Regs r;
            r.set_ah(op);
            r.set_al(uint8_t(sectors_));
            r.set_ch(uint8_t(cylinder));
            r.set_cl(1);
            r.set_dh(head);
            r.set_dl(drive);
            r.es = buffer;
            // Head 1 follows head 0 in the buffer: at 18 sectors it starts at offset 9216.
            r.set_bx(uint16_t(head * sectors_ * 512));
            pcsim::intr(0x13, r);
            if (!r.cf()) break;
            if (attempt == kAttempts)
                quit(op == kOpWrite ? kDupWriteError : kDupReadError, kDupUnusable, kExitError);
            if (r.ah() == kStatusProtected)
                protected_box(r);
            else if (r.ah() == kStatusNotReady)
                not_ready_box();
            reset();
        }
    }
}

void Copier::set_media_type() {
    Regs r;
    r.set_ah(0x18);
    // The BIOS wants the highest cylinder number, not the count: 79 for 80 cylinders.
    r.set_ch(uint8_t(cylinders_ - 1));
    r.set_cl(uint8_t(sectors_));
    r.set_dl(target_);
    pcsim::intr(0x13, r);
}

void Copier::format_target() {
    redraw(msg_[kDupKeysBusy]);
    set_media_type();
    const FarPtr fields{work_, kAddressFields};
    for (int cylinder = 0; cylinder < cylinders_; ++cylinder) {
        status(kDupFormatting, cylinder);
        for (uint8_t head = 0; head < 2; ++head) {
            esc_check();
            // The controller writes these four bytes into each sector's address mark: cylinder,
            // head, sector number from 1, and a size code where 2 means 512 bytes (128 << 2). They
            // carry the head and cylinder, so they are rebuilt for each track.
            for (int s = 0; s < sectors_; ++s) {
                const FarPtr f = fields + uint16_t(4 * s);
                pcsim::pokeb(f, uint8_t(cylinder));
                pcsim::pokeb(f + 1, head);
                pcsim::pokeb(f + 2, uint8_t(s + 1));
                pcsim::pokeb(f + 3, 2);
            }
            for (int attempt = 1;; ++attempt) {
                Regs r;
                r.set_ah(0x05);
                r.set_al(uint8_t(sectors_));
                r.set_ch(uint8_t(cylinder));
                r.set_dh(head);
                r.set_dl(target_);
                r.es = fields.seg;
                r.set_bx(fields.off);
                pcsim::intr(0x13, r);
                if (!r.cf()) break;
                if (attempt == kAttempts) quit(kDupFormatError1, kDupFormatError2, kExitError);
                if (r.ah() == kStatusProtected)
                    protected_box(r);
                else if (r.ah() == kStatusNotReady)
                    not_ready_box();
                else if (r.ah() != kStatusChanged)
                    format_box();
                reset();
                // The media type is declared again after the reset, before the track is retried.
                set_media_type();
            }
        }
    }
}

void Copier::block_move(uint32_t from, uint32_t to) {
    const FarPtr table{work_, 0};
    // Clears the whole table, since the same block is reused for each move and only the source and
    // target descriptors are filled here.
    for (uint16_t i = 0; i < kMoveTableBytes; ++i) pcsim::pokeb(table + i, 0);
    auto fill = [&](uint16_t at, uint32_t base) {
        // The base is a 24-bit linear address, low byte first: slot 1 at 18 sectors lies at
        // 104800h and is stored as 00h, 48h, 10h.
        const Descriptor d = {0xFFFF, {uint8_t(base), uint8_t(base >> 8), uint8_t(base >> 16)}, 0x93, 0};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
        for (uint16_t i = 0; i < sizeof d; ++i) pcsim::pokeb(table + uint16_t(at + i), bytes[i]);
    };
    fill(kSourceDescriptor, from);
    fill(kTargetDescriptor, to);
    Regs r;
    r.set_ah(0x87);
    // The count is in words, so sectors_ * 512 moves one whole cylinder of sectors_ * 1024 bytes.
    r.set_cx(uint16_t(sectors_ * 512));
    r.es = table.seg;
    r.set_si(table.off);
    pcsim::intr(0x15, r);
}

int Copier::run() {
    const uint8_t types = cl_cmos_read(kCmosDiskettes);
    const int type_a = types >> 4;
    // The high half of the byte is drive A:, the low half B:. 44h copies from A: to B:, while 42h
    // or 40h stays within A:. 00h also compares equal, but the type check below refuses it.
    two_drives_ = type_a == (types & 0x0F);
    target_ = two_drives_ ? 1 : 0;
    if (type_a == 0 || type_a >= kTypeCount) {
        const char* lines[] = {msg_[kDupTypeBad1], msg_[kDupTypeBad2]};
        tm_error_box_lines(lines, 2);
        return kExitError;
    }
    cylinders_ = kTypes[type_a].cylinders;
    sectors_ = kTypes[type_a].sectors;

    open_screen();
    cl_win_str_ctr(window_, msg_[kDupTitle], attr_, 2);
    cl_win_str_ctr(window_, msg_[kDupStart1], attr_, 7);
    cl_win_str_ctr(window_, msg_[kDupStart2], attr_, 8);
    if (two_drives_) cl_win_str_ctr(window_, msg_[kDupInsertB], attr_, 9);
    cl_win_str_ctr(window_, msg_[kDupKeysStart], attr_, 22);
    wait_enter_or_esc(kExitCancelled);

    if (!allocate_buffers()) {
        tm_error_box(msg_[kDupReadError]);
        throw Leave{kExitError};
    }
    // With no place for even one cylinder the copy loop would never advance.
    if (buffers_.empty() && extended_ == 0) {
        tm_error_box(msg_[kDupReadError]);
        throw Leave{kExitError};
    }

    const FarPtr table_at = diskette_table();
    for (int i = 0; i < kDisketteTableBytes; ++i) saved_table_[i] = pcsim::peekb(table_at + uint16_t(i));
    // Set only once all the bytes are saved and before the first one is overwritten, so
    // restore_table, which Ctrl-C can also reach, puts back true values.
    table_saved_ = true;
    // AH=08h returns in ES:DI the parameter table that suits the drive. Its bytes replace the
    // active ones, and the reset follows so that the controller is set up from them.
    const Regs params = disk(0x08, 0);
    const FarPtr drive_table{params.es, params.di()};
    for (int i = 0; i < kDisketteTableBytes; ++i)
        pcsim::pokeb(table_at + uint16_t(i), pcsim::peekb(drive_table + uint16_t(i)));
    reset();

    const uint32_t slot_bytes = uint32_t(sectors_) * 1024;
    int pass_start = 0;
    while (cylinder_ < cylinders_) {
        // The first pass reads the diskette asked for on the start screen; later passes find the
        // target in the drive and need the source back.
        if (!two_drives_ && pass_start != 0) swap_prompt(kDupSource1);
        // This verify meets the errors a fresh swap can raise before the busy screen is drawn.
        cylinder_op(0, cylinder_, kOpVerify, track_);
        redraw(msg_[kDupKeysBusy]);
        for (uint16_t b : buffers_) {
            if (cylinder_ >= cylinders_) break;
            status(kDupReading, cylinder_);
            cylinder_op(0, cylinder_, kOpRead, b);
            ++cylinder_;
        }
        for (int k = 0; k < extended_ && cylinder_ < cylinders_; ++k) {
            status(kDupReading, cylinder_);
            cylinder_op(0, cylinder_, kOpRead, track_);
            // INT 13h addresses its buffer by segment and offset, so the data passes through
            // track_ on its way above 1 MB.
            block_move(linear({track_, 0}), kExtendedBase + uint32_t(k) * slot_bytes);
            ++cylinder_;
        }
        if (!two_drives_) swap_prompt(kDupTarget1);
        // Back to the first cylinder read, so that each buffer is written where it came from. With
        // 20 buffers and 10 slots the second pass starts at 30: cylinder 35 is in buffers_[5] and
        // cylinder 52 in slot 2.
        cylinder_ = pass_start;
        // Formats the whole diskette at once; doing it in a later pass would erase the cylinders
        // already written.
        if (pass_start == 0) format_target();
        cylinder_op(target_, cylinder_, kOpVerify, track_);
        redraw(msg_[kDupKeysBusy]);
        for (uint16_t b : buffers_) {
            if (cylinder_ >= cylinders_) break;
            status(kDupWriting, cylinder_);
            cylinder_op(target_, cylinder_, kOpWrite, b);
            ++cylinder_;
        }
        for (int k = 0; k < extended_ && cylinder_ < cylinders_; ++k) {
            status(kDupWriting, cylinder_);
            block_move(kExtendedBase + uint32_t(k) * slot_bytes, linear({track_, 0}));
            cylinder_op(target_, cylinder_, kOpWrite, track_);
            ++cylinder_;
        }
        pass_start = cylinder_;
    }

    redraw(nullptr);
    cl_win_str_ctr(window_, msg_[kDupComplete], attr_, 11);
    if (!two_drives_) cl_win_str_ctr(window_, msg_[kDupInsertUser], attr_, 21);
    cl_win_str_ctr(window_, msg_[kDupKeysEnd], attr_, 22);
    for (;;)
        if (get_key() == kKeyEnter) return kExitDone;
}

// The offset word comes first in memory and the segment word after it; together they form the
// packed pointer.
FarPtr diskette_table() {
    return FarPtr::from_packed(pcsim::peekw(kInt1eVector) | uint32_t(pcsim::peekw(kInt1eVector + 2)) << 16);
}

void Copier::restore_table() {
    // Until the table is saved the array holds zeros, which must not reach the live table.
    if (!table_saved_) return;
    const FarPtr table_at = diskette_table();
    for (int i = 0; i < kDisketteTableBytes; ++i) pcsim::pokeb(table_at + uint16_t(i), saved_table_[i]);
}

// Copes with a run that stopped early, as each part is released only if it was made. The table
// goes back first, while the vector is read afresh to find it.
void Copier::clean_up() {
    restore_table();
    for (uint16_t b : buffers_) (void)dc::free_block(b);
    for (uint16_t b : spacers_) (void)dc::free_block(b);
    if (work_) (void)dc::free_block(work_);
    if (track_) (void)dc::free_block(track_);
    buffers_.clear();
    if (window_) {
        cl_win_close(window_);
        window_ = nullptr;
        cl_vid_end();
    }
}

void print_usage() {
    cl_dos_print_line("DUPDISK /H    DISPLAY HELP INFORMATION.");
    cl_dos_print_line("DUPDISK /V    DISPLAY VERSION INFORMATION.");
    cl_dos_print_line("DUPDISK /I    RUN INTERACTIVELY.");
}

}  // namespace

int program_main(int argc, char** argv) {
    // Static, so that the Ctrl-C stub can reach the copier without a capture; null whenever there
    // is no table to put back.
    static Copier* active = nullptr;
    // Ctrl-C: the diskette table back, mode 3, and carry set so that DOS ends the program.
    dc::set_vector(0x23, pcsim::machine().make_stub([](Regs& r, const pcsim::Chain&) {
        if (active) active->restore_table();
        Regs v;
        v.set_ax(0x0003);
        pcsim::intr(0x10, v);
        r.set_cf(true);
    }));
    const char* const* msg = cl_msg_get(kDupdiskText);
    std::string arg;
    // Only the first argument counts, and upper-casing it lets "/v" work as "/V". Without an
    // argument the copy starts as with /I.
    if (argc > 1)
        for (const char* c = argv[1]; *c; ++c) arg += char(std::toupper(uint8_t(*c)));
    if (arg == "/H") {
        print_usage();
        return 0;
    }
    if (arg == "/M") {
        title_mailbox_write(msg[kDupMenuTitle]);
        return 0;
    }
    if (arg == "/V") {
        cl_dos_print_line("DUPDISK     1.06  04/04/90  VEBL");
        return 0;
    }
    if (!arg.empty() && arg != "/I") {
        print_usage();
        return 1;
    }
    Copier copier(msg);
    active = &copier;
    int code;
    try {
        code = copier.run();
    } catch (const Leave& leave) {
        code = leave.code;
    }
    copier.clean_up();
    active = nullptr;
    return code;
}
