// I86_TST.EXE: the i860 applications-processor board in six subtests, each a restart of the i860
// with a command in the mailbox at 0000:0200h.

#include <array>

#include "console/clcmos.hpp"
#include "modules/i86_tst/i86coff.hpp"
#include "modules/i86_tst/i86main.hpp"
#include "modules/i86_tst/i86msg.hpp"
#include "modules/man_tst/manlib.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

constexpr uint16_t kC00 = 0xC00, kC01 = 0xC01, kC02 = 0xC02, kC03 = 0xC03, kC04 = 0xC04, kC05 = 0xC05,
                   kC06 = 0xC06, kElcr1 = 0x4D0, kElcr2 = 0x4D1;
constexpr pcsim::FarPtr kMailbox{0x0000, 0x0200}, kShadow{0xF000, 0xF700};
constexpr uint32_t kMailboxPhys = 0x200, kShadowEntry = 0xE00F8000;
constexpr size_t kProgramBytes = 4096, kMemtestBytes = 4112, kPageSaveBytes = 32768;
// Indexed by bits 2-3 of port C00h. Vectors 77h, 73h and 72h are IRQ 15, 11 and 10 on the second
// interrupt controller, 0Dh is IRQ 5 on the first. C00h = 09h gives index 2, so vector 72h.
constexpr uint8_t kVectorOfSelection[4] = {0x77, 0x73, 0x72, 0x0D};
constexpr int kResultAttentionMask = 9, kResultRtcMask = 10;

const char* const* g_msgs = nullptr;

// The ports a run puts back, in the order it writes them, with the bits it keeps of each.
constexpr struct {
    uint16_t port;
    uint8_t kept_bits;
} kKeptPorts[] = {{kC00, 0x7F}, {kC01, 0xFF}, {kC02, 0xFF},   {kC03, 0xFF},  {kC04, 0x80},
                  {kC05, 0x08}, {kC06, 0xFF}, {kElcr1, 0xFF}, {kElcr2, 0xFF}};

// `kept` turns true only after everything else is stored, so i86_cleanup can be hooked up early
// and does nothing until there is a full set to put back.
struct Saved {
    bool kept = false;
    uint8_t ports[std::size(kKeptPorts)];
    uint8_t mask1, mask2;
    uint8_t shadow[kI86ShadowBytes];
    uint8_t mailbox[8];
};
Saved g_saved;

struct Buffers {
    uint16_t program = 0, memtest = 0, pages = 0;  // segments
    uint32_t program_phys = 0;
};
Buffers g_buf;

struct MailboxResult {
    uint16_t status = 0, value = 0, second = 0;
};
MailboxResult g_mb;
uint16_t g_interrupts = 0;

void save_state() {
    Saved& s = g_saved;
    for (size_t i = 0; i < std::size(kKeptPorts); ++i)
        s.ports[i] = uint8_t(pcsim::inb(kKeptPorts[i].port) & kKeptPorts[i].kept_bits);
    s.mask1 = pcsim::inb(0x21);
    s.mask2 = pcsim::inb(0xA1);
    for (uint16_t i = 0; i < kI86ShadowBytes; ++i) s.shadow[i] = pcsim::peekb(kShadow + i);
    for (uint16_t i = 0; i < 8; ++i) s.mailbox[i] = pcsim::peekb(kMailbox + i);
    s.kept = true;
}

// Map entry 31, the block F8000h-FFFFFh: writable RAM (1) or write-protected again (0).
void i86_shadow_write(int flag) {
    uint8_t c00 = uint8_t(pcsim::inb(kC00) & 0x7F);
    // Bit 6 of C00h opens the window in which the map entry is reached at E00F8000h. The entry is
    // two words and passes through the mailbox, so the mailbox's first four bytes are lost.
    pcsim::outb(kC00, uint8_t(c00 | 0x40));
    ext_block_move(kShadowEntry, kMailboxPhys, 2);
    if (flag) {
        // Sets bits 7 and 4 and clears bit 3, so 98h becomes 90h. The other branch sets all three,
        // and 90h becomes 98h again.
        pcsim::pokeb(kMailbox, uint8_t((pcsim::peekb(kMailbox) | 0x90) & 0xF7));
        for (uint16_t i = 1; i < 4; ++i) pcsim::pokeb(kMailbox + i, 0);
    } else {
        pcsim::pokeb(kMailbox, uint8_t(pcsim::peekb(kMailbox) | 0x98));
    }
    uint8_t c01 = pcsim::inb(kC01);
    pcsim::outb(kC01, uint8_t((c01 & 0x7F) | 0x10));
    ext_block_move(kMailboxPhys, kShadowEntry, 2);
    pcsim::outb(kC00, c00);
}

// The order matters. The shadow bytes go back while the block is still writable, then
// i86_shadow_write(0) closes it. That call overwrites part of the mailbox and leaves C01h changed,
// so the mailbox and the ports can only be restored after it.
void i86_cleanup() {
    if (!g_saved.kept) return;
    const Saved& s = g_saved;
    for (uint16_t i = 0; i < kI86ShadowBytes; ++i) pcsim::pokeb(kShadow + i, s.shadow[i]);
    i86_shadow_write(0);
    for (uint16_t i = 0; i < 8; ++i) pcsim::pokeb(kMailbox + i, s.mailbox[i]);
    for (size_t i = 0; i < std::size(kKeptPorts); ++i) pcsim::outb(kKeptPorts[i].port, s.ports[i]);
    // Interrupts stay off between the two mask writes, so none is taken with only one controller
    // restored.
    pcsim::cli();
    pcsim::outb(0x21, s.mask1);
    pcsim::outb(0xA1, s.mask2);
    pcsim::sti();
}

[[noreturn]] void fail_start(const char* text) {
    tm_report_error(text, 1, 0);
    tm_exit(2);
}

uint16_t allocate(size_t bytes) {
    pcsim::doscall::Allocation a = pcsim::doscall::allocate(pcsim::doscall::paragraphs_for(bytes));
    if (!a.ok()) fail_start(g_msgs[kMsgNoMemory]);
    return a.segment;
}

void load_or_exit(std::span<const uint8_t> image, uint32_t load, size_t room, const char* name) {
    if (const char* format = i86_coff_load(image, load, room, g_msgs))
        fail_start(tm_format(format, name).c_str());
}

void i86_load_images(const I86Programs& programs) {
    // Bit 5 of C02h is the one i86_mailbox_run raises to start the i860, so it is down while the
    // programs are loaded.
    pcsim::outb(kC02, uint8_t(pcsim::inb(kC02) & ~0x20));
    i86_shadow_write(1);
    load_or_exit(programs.reset, 0, 0, "RESET.OUT");
    g_buf.program = allocate(kProgramBytes);
    g_buf.memtest = allocate(kMemtestBytes);
    g_buf.pages = allocate(kPageSaveBytes);
    // The program buffer aligned: 16 added to its offset (0), the low four bits cleared.
    const uint16_t offset = 16;
    g_buf.program_phys = uint32_t(g_buf.program) * 16 + offset;
    const uint32_t p = g_buf.program_phys;
    // Patches the main program's address into the reset code: the low word at offsets 10h-11h, the
    // high word at 14h-15h. Address 30010h is stored as 10h, 00h, 03h, 00h. This must follow the
    // RESET.OUT load, which writes to the same shadow area.
    pcsim::pokeb(kShadow + 0x10, uint8_t(p));
    pcsim::pokeb(kShadow + 0x11, uint8_t(p >> 8));
    pcsim::pokeb(kShadow + 0x14, uint8_t(p >> 16));
    pcsim::pokeb(kShadow + 0x15, 0x00);
    load_or_exit(programs.main, p, kProgramBytes - offset, "I860.OUT");
}

void wait_one_second() {
    pcsim::Regs r;
    // INT 15h function 86h waits CX:DX microseconds: 000F4000h is 999,424, just under a second.
    r.set_ax(0x8600);
    r.set_cx(0x000F);
    r.set_dx(0x4000);
    pcsim::intr(0x15, r);
}

// Runs one command. The arguments go in before the type word, and the i860 starts when C02h bit 5
// rises. Afterwards the first word tells the outcome: for type n, n itself means no answer, FnFnh
// unfinished and Fnh passed, as with 1, F1F1h and F1h. The return value covers only the masking
// checks of types 1 and 2: it is 1, or one of the kResult codes.
int i86_mailbox_run(uint16_t type, uint16_t low, uint16_t high) {
    pcsim::pokew(kMailbox + 4, low);
    pcsim::pokew(kMailbox + 6, high);
    pcsim::pokew(kMailbox, type);
    const uint8_t a = pcsim::inb(kC01), b = uint8_t(a & 0x7F);
    pcsim::outb(kC01, b);
    const uint8_t c = pcsim::inb(kC02);
    pcsim::outb(kC02, uint8_t(c & ~0x20));
    pcsim::outb(kC02, uint8_t(c | 0x20));
    loop_delay(1);
    int result = 1;
    if (type == 2) {
        // With C01h bit 7 up, the i860 counts RTC interrupts for about a second. With it down for
        // another second, the count at mailbox + 4 must stand still.
        pcsim::outb(kC01, uint8_t(a | 0x80));
        wait_one_second();
        loop_delay(1);
        uint16_t kept = pcsim::peekw(kMailbox + 4);
        pcsim::outb(kC01, b);
        wait_one_second();
        if (pcsim::peekw(kMailbox + 4) != kept) result = kResultRtcMask;
    } else if (type == 1) {
        // With bit 6 of C06h low, an attention raised by writing 80h to C04h reaches the i860.
        // With the bit high, a second attention must leave the count unchanged.
        pcsim::outb(kC06, uint8_t(pcsim::inb(kC06) & ~0x40));
        pcsim::outb(kC04, 0x80);
        loop_delay(1);
        uint16_t kept = pcsim::peekw(kMailbox + 4);
        pcsim::outb(kC06, uint8_t(pcsim::inb(kC06) | 0x40));
        pcsim::outb(kC04, 0x80);
        loop_delay(1);
        if (pcsim::peekw(kMailbox + 4) != kept) result = kResultAttentionMask;
    } else {
        loop_delay(3);
    }
    pcsim::outb(kC01, b);
    loop_delay(1);
    pcsim::outb(kC02, uint8_t(c & ~0x20));
    g_mb.status = pcsim::peekw(kMailbox);
    g_mb.value = pcsim::peekw(kMailbox + 4);
    g_mb.second = pcsim::peekw(kMailbox + 6);
    return result;
}

int fail(uint16_t error, const std::string& text) {
    tm_report_error(text.c_str(), error, 0);
    return kTmSubtestFailed;
}

int fail(uint16_t error, int msg) {
    return fail(error, g_msgs[msg]);
}

// The first word of page k of extended memory, through the mailbox as the bounce buffer.
uint32_t page_address(uint32_t k) {
    return 0x100000u + 4096u * k;
}

// Overwrites the mailbox's first word, so a command's status must have been read by then;
// i86_mailbox_run keeps it in g_mb.
uint16_t page_head(uint32_t k) {
    ext_block_move(page_address(k), kMailboxPhys, 1);
    return pcsim::peekw(kMailbox);
}

// Saves the first word of each page, lets the i860 number the pages, checks that page k starts
// with k, then puts the words back whatever the outcome.
int i86_add() {
    // CMOS 17h and 18h hold the extended memory in KB, low byte first: 15360 KB gives 3840 pages
    // of 4 KB. The largest value, 65535, gives 16383; with the extra word saved at k == pages that
    // is 16384 words, exactly kPageSaveBytes.
    const uint32_t pages = (cl_cmos_get(0x17) + 256u * cl_cmos_get(0x18)) / 4;
    for (uint32_t k = 0; k <= pages; ++k)
        pcsim::pokew({uint16_t(g_buf.pages + (k >> 3)), uint16_t((k & 7) * 2)}, page_head(k));
    i86_mailbox_run(0, uint16_t(pages), 0);
    int result = kTmSubtestPassed;
    if (g_mb.status == 0xF0F0) {
        result = fail(1, kMsgNotFinished);
    } else if (g_mb.status == 0) {
        result = fail(2, kMsgNoResponse);
    } else if (g_mb.status == 0xF0) {
        for (uint32_t k = 0; k < pages; ++k) {
            uint16_t found = page_head(k);
            if (found != uint16_t(k)) {
                result = fail(4, tm_format(g_msgs[kMsgData], unsigned(found), unsigned(k)));
                break;
            }
        }
    } else {
        result = fail(3, kMsgUnknown);
    }
    for (uint32_t k = 0; k <= pages; ++k) {
        pcsim::pokew(kMailbox, pcsim::peekw({uint16_t(g_buf.pages + (k >> 3)), uint16_t((k & 7) * 2)}));
        ext_block_move(kMailboxPhys, page_address(k), 1);
    }
    return result;
}

int i86_int860() {
    int run = i86_mailbox_run(1, 0, 0);
    switch (g_mb.status) {
        case 0xFFF1:
            return fail(5, kMsg860NotInterrupted);
        case 0xF1F1:
            return fail(6, kMsgNotFinished);
        case 1:
            return fail(7, kMsgNoResponse);
        default:
            break;
    }
    // The status is judged before the mask, so a program that never finished is reported as such
    // even if the mask check failed too.
    if (run != 1) return fail(7, kMsgAttentionMask);
    if (g_mb.status == 0xF1) return kTmSubtestPassed;
    return fail(8, kMsgUnknown);
}

int i86_rtc() {
    int run = i86_mailbox_run(2, 0, 0);
    switch (g_mb.status) {
        case 0xFFF2:
            return fail(5, kMsg860NotInterrupted);
        case 0xF2F2:
            return fail(6, kMsgNotFinished);
        case 2:
            return fail(7, kMsgNoResponse);
        case 0xF2:
            break;
        default:
            return fail(8, kMsgUnknown);
    }
    if (run == kResultRtcMask) return fail(10, kMsgRtcMask);
    // The RTC's usual periodic rate of 1024 a second puts the count near 1024 for the one-second
    // wait; half the rate, 513, is refused.
    if (g_mb.value < 1000 || g_mb.value > 1050)
        return fail(11, tm_format(g_msgs[kMsgRtcCount], int(g_mb.value)));
    return kTmSubtestPassed;
}

pcsim::FarPtr i86_attention_isr() {
    static pcsim::FarPtr stub;
    if (stub.is_null()) {
        // The stub is made once and reused by later passes. Port C05h is written before the
        // end-of-interrupt commands because the line is level-triggered: a request still up at
        // that point would interrupt again.
        stub = pcsim::machine().make_stub([](pcsim::Regs&, const pcsim::Chain&) {
            pcsim::outb(kC05, 0x00);
            ++g_interrupts;
            pcsim::cli();
            pcsim::outb(0xA0, 0x20);
            pcsim::outb(0x20, 0x20);
            pcsim::sti();
        });
    }
    return stub;
}

int i86_int486() {
    const uint8_t v = kVectorOfSelection[(pcsim::inb(kC00) >> 2) & 3];
    pcsim::FarPtr kept = pcsim::doscall::get_vector(v);
    pcsim::doscall::set_vector(v, i86_attention_isr());
    g_interrupts = 0;
    // Interrupts are held off until the trigger mode and the masks are both set. The vector is put
    // back below, but these registers wait for i86_cleanup.
    pcsim::cli();
    const uint8_t elcr2 = pcsim::inb(kElcr2), elcr1 = pcsim::inb(kElcr1);
    if (v == 0x0D) {
        pcsim::outb(kElcr1, uint8_t(elcr1 | 0x20));
        pcsim::outb(0x21, uint8_t(pcsim::inb(0x21) & ~0x20));
    } else {
        // The line's bit in the second controller: IRQ 10 is bit 2, IRQ 11 bit 3, IRQ 15 bit 7.
        // Its requests reach the CPU through IRQ 2, so bit 2 of port 21h is unmasked too.
        const uint8_t bit = v == 0x72 ? 0x04 : v == 0x73 ? 0x08 : 0x80;
        pcsim::outb(0x21, uint8_t(pcsim::inb(0x21) & ~0x04));
        pcsim::outb(kElcr2, uint8_t(elcr2 | bit));
        pcsim::outb(0xA1, uint8_t(pcsim::inb(0xA1) & ~bit));
    }
    pcsim::sti();
    i86_mailbox_run(3, 0, 0);
    pcsim::cli();
    pcsim::doscall::set_vector(v, kept);
    pcsim::sti();
    if (g_mb.status == 0xF3F3) return fail(12, kMsgNotFinished);
    if (g_mb.status == 3) return fail(13, kMsgNoResponse);
    if (g_interrupts == 0) return fail(14, kMsg486NotInterrupted);
    if (g_mb.status == 0xF3) return kTmSubtestPassed;
    return fail(15, kMsgUnknown);
}

int i86_porttest() {
    // The 80486 first checks that the register holds 55h for itself. If not, the subtest aborts
    // without a message, since the i860's reading would prove nothing.
    pcsim::outb(kC03, 0x55);
    if (pcsim::inb(kC03) != 0x55) return kTmSubtestAborted;
    i86_mailbox_run(4, kC03, 0);
    switch (g_mb.status) {
        case 0xFFF4:
            return fail(16, tm_format(g_msgs[kMsgDataAtPort], unsigned(g_mb.value), unsigned(g_mb.second),
                                      unsigned(kC03)));
        case 0xF4F4:
            return fail(17, kMsgNotFinished);
        case 4:
            return fail(18, kMsgNoResponse);
        case 0xF4:
            return kTmSubtestPassed;
        default:
            return fail(19, kMsgUnknown);
    }
}

int i86_memtest() {
    // The segment times 16, handed over as two words: segment 4000h is address 40000h, low word 0,
    // high word 4.
    const uint32_t address = uint32_t(g_buf.memtest) * 16;
    i86_mailbox_run(5, uint16_t(address), uint16_t(address >> 16));
    switch (g_mb.status) {
        case 0xFFF4:
            return fail(20, tm_format(g_msgs[kMsgData], unsigned(g_mb.value), unsigned(g_mb.second)));
        case 0xF5F5:
            return fail(21, kMsgNotFinished);
        case 5:
            return fail(22, kMsgNoResponse);
        case 0xF5:
            return kTmSubtestPassed;
        default:
            return fail(23, kMsgUnknown);
    }
}

// The names stay empty until i86_main fills them from the message table by each row's message
// number.
tm_subtest subtests[] = {
    {"", kMsgAddress, "I86_SUBTEST_ADD", 1, i86_add, 1, 1},
    {"", kMsgAddress + 1, "I86_SUBTEST_INT860", 2, i86_int860, 1, 1},
    {"", kMsgAddress + 2, "I86_SUBTEST_RTC", 3, i86_rtc, 1, 1},
    {"", kMsgAddress + 3, "I86_SUBTEST_INT486", 4, i86_int486, 1, 1},
    {"", kMsgAddress + 4, "I86_SUBTEST_PORTTEST", 5, i86_porttest, 1, 1},
    {"", kMsgAddress + 5, "I86_SUBTEST_MEMTEST", 6, i86_memtest, 1, 1},
};
constexpr int16_t kSubtests = int16_t(sizeof subtests / sizeof subtests[0]);

}  // namespace

int i86_main(int argc, char** argv, const I86Programs& programs) {
    g_msgs = module_msgs_load_86(i86_lng_msg);
    tm_cleanup_hook_set(i86_cleanup);
    int16_t mode = 0;
    uint16_t unit = 0;
    tm_init(argc, argv, "i86_tst", 18, g_msgs[kMsgBoard], 1, "I86_TST 0.02 02/06/91 \n", subtests, kSubtests,
            nullptr, 0, &mode, &unit);
    // Bit 1 of CMOS 34h alone decides presence. The configuration and registration modes answer
    // from it and exit before save_state, so they touch no board port.
    const bool present = cl_cmos_get(0x34) & 0x02;
    switch (mode) {
        case kTmConfigLine:
            tm_stdout(tm_format("I86 %s\n", present ? "Y" : "N"));
            tm_exit(0);
        case kTmRegistration:
            tm_register_device(1, present ? 1 : 0, tm_format(g_msgs[kMsgBoard], 1).c_str());
            tm_exit(0);
        default:
            break;
    }
    // Has to come before i86_load_images, which changes C02h, the map entry, the shadow and the
    // mailbox.
    save_state();
    for (tm_subtest& t : subtests) t.name = g_msgs[t.msg];
    int result = 2;
    if (present) {
        i86_load_images(programs);
        result = tm_run();
    } else {
        tm_report_error(g_msgs[kMsgNotConfigured], 1, 0);
    }
    i86_cleanup();
    tm_exit(result);
}
