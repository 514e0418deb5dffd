// tlock: loads a password of up to seven keys into the keyboard controller and locks the keyboard.
// The password lives in the controller alone: the entry buffer is wiped once it is sent.
#include <cstring>

#include "console/clgetlng.hpp"
#include "console/clmachid.hpp"
#include "console/clsound.hpp"
#include "console/clvideo.hpp"
#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/fmopen.hpp"
#include "forms/make_form.hpp"
#include "forms/records.hpp"
#include "forms/stdout_bel.hpp"
#include "platform/doscall/console.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/machine/secret_input.hpp"
#include "platform/runtime/program.hpp"
#include "utilities/tlock/kbc_password.hpp"
#include "utilities/tlock/tlock_texts.hpp"
#include "window/clcons.hpp"

namespace {

using namespace forms;

constexpr int kMaxCodes = 7;
constexpr uint8_t kEntryRow = 9, kEntryColumn = 50;
constexpr size_t kMaskSize = 62;
constexpr uint16_t kNoPasswordBoard = 0xF7FF;

constexpr uint8_t kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C;
constexpr uint8_t kScanGrey = 0xE0, kScanSlash = 0x35, kScanF1 = 0x3B;
constexpr uint8_t kScanPadMinus = 0x4A, kScanPadPlus = 0x4E, kScanPadFirst = 0x47, kScanPadLast = 0x53;
constexpr uint8_t kScanKey102 = 0x56, kScanCtrlPadMinus = 0x8E, kScanCtrlPadPlus = 0x90;
constexpr uint8_t kNumLock = 0x20;

struct Program {
    st set;
    fm form;
    fd field;
    char field_data[8];
    mk masks[9];
    char texts[8][kMaskSize];
};

void teletype(char c) {
    pcsim::Regs r;
    r.set_ah(0x0E);
    r.set_al(uint8_t(c));
    r.set_bh(0);
    pcsim::intr(0x10, r);
}

// INT 16h AH=10h: scan code high, character low.
uint16_t read_key() {
    pcsim::Regs r;
    r.set_ah(0x10);
    pcsim::intr(0x16, r);
    return r.ax();
}

bool num_lock_on() {
    pcsim::Regs r;
    r.set_ah(0x02);
    pcsim::intr(0x16, r);
    return r.al() & kNumLock;
}

// A wipe that stays: the buffer is read through a volatile pointer afterwards as far as the
// compiler knows.
void wipe(uint8_t* buffer, size_t n) {
    volatile uint8_t* p = buffer;
    for (size_t i = 0; i < n; ++i) p[i] = 0;
}

class Entry {
  public:
    Entry() { clear(); }
    ~Entry() { wipe(codes_, sizeof codes_); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Reads keys until the password is accepted (true) or the entry cancelled (false).
    bool run();
    std::span<const uint8_t> codes() const { return {codes_, size_t(count_)}; }

  private:
    void clear();
    void store(uint8_t code);

    uint8_t codes_[kMaxCodes];
    int count_ = 0;
    uint8_t column_ = kEntryColumn;
};

void Entry::clear() {
    wipe(codes_, sizeof codes_);
    cl_cur_pos_put(kEntryRow, kEntryColumn);
    pcsim::Regs r;
    r.set_ah(0x0A);
    r.set_al(' ');
    r.set_bh(0);
    r.set_cx(8);
    pcsim::intr(0x10, r);
    count_ = 0;
    column_ = kEntryColumn;
}

void Entry::store(uint8_t code) {
    codes_[count_++] = code;
    cl_cur_pos_put(kEntryRow, column_);
    teletype('*');
    ++column_;
}

// Ctrl with keypad minus or plus reports 8Eh or 90h: the controller matches make codes, so the
// key's own make code is stored.
uint8_t make_code_of(uint8_t scan) {
    if (scan == kScanCtrlPadMinus) return kScanPadMinus;
    if (scan == kScanCtrlPadPlus) return kScanPadPlus;
    return scan;
}

bool allowed(uint8_t scan) {
    if (scan < kScanF1) return true;
    return scan == kScanPadMinus || scan == kScanPadPlus ||
           (scan >= kScanPadFirst && scan <= kScanPadLast && num_lock_on()) || scan == kScanKey102 ||
           scan == kScanCtrlPadMinus || scan == kScanCtrlPadPlus;
}

bool Entry::run() {
    cl_curs_on();
    cl_cur_pos_put(kEntryRow, kEntryColumn);
    for (;;) {
        uint16_t key = read_key();
        uint8_t scan = uint8_t(key >> 8), ch = uint8_t(key);
        const bool enter = scan == kScanEnter || (scan == kScanGrey && ch == '\r');
        if (count_ == kMaxCodes || (enter && count_ > 0)) {
            if (scan == kScanEnter || scan == kScanGrey) return true;
            if (scan == kScanEsc) {
                cl_curs_off();
                return false;
            }
            if (scan == kScanBackspace)
                clear();
            else
                write_bel_to_stdout();
            continue;
        }
        if (enter) return false;
        if (scan == kScanBackspace) {
            clear();
        } else if (scan == kScanEsc) {
            cl_curs_off();
            return false;
        } else if (scan == 0 || scan == kScanTab || !allowed(scan) || scan == kScanGrey ||
                   scan == kScanSlash) {
            write_bel_to_stdout();
        } else {
            store(make_code_of(scan));
        }
    }
}

void do_nothing(st*, int16_t, int16_t, fv*) {}

void make_form(Program& p, const char* const* msg) {
    for (int i = 0; i < kTlockMessages; ++i) {
        std::strncpy(p.texts[i], msg[i], kMaskSize - 1);
        p.texts[i][kMaskSize - 1] = '\0';
    }
    constexpr uint8_t kTop = 5, kLeft = 8;
    constexpr uint8_t kFieldRow = 6, kFieldColumn = 9;
    p.field = {kFdHidden, 0, kFieldRow - kTop, kFieldColumn - kLeft, 8, 7, p.field_data};
    // Masks at absolute places, given from the field.
    auto mask = [&](int i, int text, int row, int column) {
        p.masks[i] = {p.texts[text], 0, int16_t(row - kFieldRow), int16_t(column - kFieldColumn)};
    };
    mask(0, kTlockTitle, 7, 19);
    mask(1, kTlockPrompt, 9, 14);
    for (int i = 0; i < 5; ++i) mask(2 + i, kTlockHelp1 + i, 11 + i, 14);
    mask(7, kTlockEsc, 18, 33);
    p.masks[8] = {nullptr, 0, 0, 0};
    const char mono[9] = {0x07, 0x07, 0x00, 0x07, 0x07, 0x00, 0x70, 0x70, 0x70};
    const char colour[9] = {0x17, 0x17, 0x00, 0x17, 0x17, 0x00, 0x17, 0x17, 0x17};
    p.form =
        forms::make_form(kFmBox, kTop, kLeft, 15, 62, mono, colour, 1, &p.field, p.masks);  // cursor shown
    p.set = {1, &p.form, do_nothing, do_nothing, do_nothing, 0, 0, 0, 0, 0, 0, 0, 0};
}

// The load, then the lock; a byte of the load that could not be sent leaves the keyboard unlocked,
// so it is never locked with a password other than the one typed.
void load_and_lock(std::span<const uint8_t> codes) {
    if (!tlock::load_password(codes)) return;
    tlock::lock_keyboard();
}

int enter_password() {
    static Program p;
    make_form(p, cl_get_msg(cl_get_lng(), kTlockText));
    FMentry(&p.set);
    if (int16_t rc = FMopen(&p.set, 0); rc != 0) return rc;
    fv v{};
    FMdisp(&p.set, 0, &v);
    Entry entry;
    bool accepted;
    {
        pcsim::SecretInput secret;
        accepted = entry.run();
    }
    cl_cur_pos_put(0, 0);
    FMclose(&p.set, 0);
    FMexit(&p.set);
    if (!accepted) return 0;
    cl_sound(2000, 3);
    load_and_lock(entry.codes());
    if (system_board_id() == kNoPasswordBoard) return 0;
    tlock::xcmos_mailbox_exchange();
    return 0;
}

}  // namespace

int program_main(int argc, char** argv) {
    if (argc > 1) {
        const char c = argv[1][0] ? argv[1][1] : '\0';
        if (c == 'V' || c == 'v') {
            pcsim::doscall::put_text("TLOCK 1.05 3/28/90 VEBL\r\n");
            return 0;
        }
        if (c != 'C' && c != 'c') return 0;
        return enter_password();
    }
    pcsim::cli();
    if (tlock::password_installed()) {
        tlock::lock_keyboard();
        pcsim::sti();
        return 0;
    }
    pcsim::sti();
    return enter_password();
}
