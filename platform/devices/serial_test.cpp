// The UARTs at register level, their plugs and printer, and the console board on its link.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/devices/console_board.hpp"
#include "platform/devices/device_test_support.hpp"
#include "platform/devices/serial_ports.hpp"
#include "platform/devices/sysboard.hpp"
#include "platform/devices/uart16x50.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace uart;
using testing::TestMachine;
using testing::virtual_profile;

// Drives the UARTs and the console board through port reads and writes, as a guest program would,
// and checks data, timing, interrupts and profile faults. set_format programs a UART before
// characters are sent, and open_link does so for the console board's link, over which exchange
// sends a command and collects the replies. Characters move only as machine time passes, so each
// wait goes through idle or idle_until.
constexpr uint16_t kBase = 0x3F8;

void set_format(Machine& m, uint16_t base, uint16_t divisor, uint8_t lcr) {
    // DLAB turns the data and IER offsets into the divisor latch; the last write, with DLAB clear,
    // gives them back. Divisor 384 is 0180h and goes out as 80h, then 01h.
    m.out8(base + kLcr, kLcrDlab);
    m.out8(base + kData, uint8_t(divisor));
    m.out8(base + kIer, uint8_t(divisor >> 8));
    m.out8(base + kLcr, lcr);
}

// Machine time from a write to the holding register until TEMT.
uint64_t time_to_empty(Machine& m, uint16_t base) {
    uint64_t start = m.now();
    m.out8(base + kData, 0x41);
    while (!(m.in8(base + kLsr) & kLsrTemt)) m.idle();
    return m.now() - start;
}

// A character is a start bit, the data bits, any parity bit and the stop bits: 10 for 8N1, 11 for
// 8O1, 12 for 8E2. Ten bits at 9600 baud take about 1.04 ms.
TEST(Uart, ACharacterTakesItsBitsAtTheDivisorsRate) {
    struct Case {
        uint16_t divisor;
        uint8_t lcr;
        uint64_t ns;
    } cases[] = {
        {12, 0x03, 10 * 12 * 16 * 1000000000ull / kClockHz},    // E3h: 9600 8N1
        {96, 0x0B, 11 * 96 * 16 * 1000000000ull / kClockHz},    // 8Bh: 1200 8O1
        {384, 0x1F, 12 * 384 * 16 * 1000000000ull / kClockHz},  // 5Fh: 300 8E2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serial_character_ns(c.lcr & 0x3F, c.divisor), c.ns);
        TestMachine tm;
        Machine& m = tm.m();
        set_format(m, kBase, c.divisor, c.lcr);
        uint64_t t = time_to_empty(m, kBase);
        EXPECT_GE(t, c.ns) << c.divisor;
        // The wait sees TEMT only when it next polls, so up to a tenth more is allowed.
        EXPECT_LT(t, c.ns + c.ns / 10) << c.divisor;
    }
}

TEST(Uart, TheFifoTakesSixteenBytesBackToBackThroughThePlug) {
    TestMachine tm;
    Machine& m = tm.m();
    set_format(m, kBase, 12, 0x03);
    // Turns the FIFOs on and empties both, with the receive trigger at 14 bytes.
    m.out8(kBase + kFcr, 0xC7);
    EXPECT_EQ(m.in8(kBase + kIir) & 0xC0, 0xC0);
    for (int i = 0; i < 16; ++i) m.out8(kBase + kData, uint8_t(0x30 + i));
    EXPECT_FALSE(m.in8(kBase + kLsr) & kLsrThre) << "the FIFO holds them";
    // Sixteen characters of about 1.04 ms need 16.7 ms, so 20 ms covers the last one.
    testing::idle_until(m, m.now() + 20000000);
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(m.in8(kBase + kLsr) & kLsrDr) << i;
        EXPECT_EQ(m.in8(kBase + kData), 0x30 + i);
    }
    EXPECT_FALSE(m.in8(kBase + kLsr) & kLsrDr);
}

TEST(Uart, LoopModeMapsTheOutputsOntoTheInputs) {
    TestMachine tm;
    Machine& m = tm.m();
    struct Case {
        // Bit 4 of the MCR is loop mode. DTR comes back as DSR, RTS as CTS, OUT1 as RI and OUT2 as
        // DCD, so 11h reads as 20h. The low half of the MSR holds change bits and is masked off.
        uint8_t mcr, msr;
    } cases[] = {{0x10, 0x00}, {0x11, 0x20}, {0x12, 0x10}, {0x14, 0x40}, {0x18, 0x80}, {0x1F, 0xF0}};
    for (const Case& c : cases) {
        m.out8(kBase + kMcr, c.mcr);
        EXPECT_EQ(m.in8(kBase + kMsr) & 0xF0, c.msr) << int(c.mcr);
    }
    // The plug outside loop mode: RTS to CTS and DCD, DTR to DSR.
    m.out8(kBase + kMcr, 0x00);
    (void)m.in8(kBase + kMsr);
    // The MSR read just before cleared the change bits, so only this step's changes show.
    m.out8(kBase + kMcr, kMcrRts);
    EXPECT_EQ(m.in8(kBase + kMsr), 0x90 | kMsrDcts | kMsrDdcd);
    // This write also drops RTS: CTS and DCD fall while DSR rises, which leaves one level and
    // three change bits.
    m.out8(kBase + kMcr, kMcrDtr);
    EXPECT_EQ(m.in8(kBase + kMsr), 0x20 | kMsrDcts | kMsrDdsr | kMsrDdcd);
}

TEST(Uart, TheInterruptReachesTheBusOnlyWithOut2) {
    TestMachine tm;
    Machine& m = tm.m();
    set_format(m, kBase, 12, 0x03);
    // Unmasks IRQ 4 alone, which arrives at vector 0Ch.
    m.out8(0x21, 0xEF);
    int irqs = 0;
    Hook h = m.hook_vector(0x0C, [&](Regs&, const Chain&) {
        ++irqs;
        (void)m.in8(kBase + kIir);
        (void)m.in8(kBase + kData);
        // Ends the interrupt at the controller; without it no further IRQ 4 would be delivered.
        m.out8(0x20, 0x20);
    });
    m.sti();
    m.out8(kBase + kIer, kIerRx);
    m.out8(kBase + kMcr, kMcrDtr | kMcrRts);
    m.out8(kBase + kData, 1);
    testing::idle_until(m, m.now() + 3000000);
    EXPECT_EQ(irqs, 0) << "OUT2 off";
    (void)m.in8(kBase + kData);
    // The first byte has been read out by now. Left in the receiver, it would raise an interrupt
    // as soon as OUT2 went on, and the count would be wrong.
    m.out8(kBase + kMcr, kMcrDtr | kMcrRts | kMcrOut2);
    m.out8(kBase + kData, 2);
    testing::idle_until(m, m.now() + 3000000);
    EXPECT_EQ(irqs, 1);
    m.unhook(h);
}

TEST(Uart, IdentificationShowsTheFifoOnlyOnA16550A) {
    for (const char* kind : {"16550a", "16450", "8250"}) {
        TestMachine tm(virtual_profile("base = 0x3F8\nonboard = true\nuart = \"16550a\"",
                                       std::string("base = 0x3F8\nonboard = true\nuart = \"") + kind + "\""));
        Machine& m = tm.m();
        bool fifo = std::string(kind) == "16550a";
        m.out8(kBase + kFcr, 0x01);
        // Bit 0 set means no interrupt is pending, and C0h on top marks an enabled FIFO.
        EXPECT_EQ(m.in8(kBase + kIir), fifo ? 0xC1 : 0x01) << kind;
        // The holding register is already empty, so enabling the interrupt raises it at once.
        m.out8(kBase + kIer, kIerThre);
        EXPECT_EQ(m.in8(kBase + kIir), fifo ? 0xC2 : 0x02) << kind;
        EXPECT_EQ(m.in8(kBase + kIir), fifo ? 0xC1 : 0x01) << "read once, THRE's interrupt is gone";
        // With the FIFO off the top bits are clear on the 16550A as well, so one value fits all
        // three kinds.
        m.out8(kBase + kFcr, 0x00);
        EXPECT_EQ(m.in8(kBase + kIir), 0x01);
    }
}

// The system board's C00h moves the on-board COM1 whole: its registers go with it, the old
// address reads FFh, and on COM2's base it answers nowhere (COM2 does) until moved again.
TEST(Uart, TheOnBoardPortMovesWithC00h) {
    TestMachine tm;
    Machine& m = tm.m();
    const uint8_t c00 = m.in8(kBoardC00);
    ASSERT_EQ(c00 & kC00SerialMask, 1) << "COM1 on board at 3F8h";
    // Different scratch bytes show which UART answers at an address.
    m.out8(0x3F8 + kScratch, 0x5A);
    m.out8(0x2F8 + kScratch, 0xA5);
    struct Step {
        uint8_t serial_bits;
        uint8_t at_3f8, at_2f8;
    } steps[] = {
        {0, 0xFF, 0xA5},  // off: nowhere
        {2, 0xFF, 0xA5},  // onto COM2's base: COM2 answers there
        {1, 0x5A, 0xA5},  // back, with its scratch byte kept
    };
    for (const Step& st : steps) {
        // Only the serial bits change; the rest of C00h is written back as it was read.
        m.out8(kBoardC00, uint8_t((c00 & ~kC00SerialMask) | st.serial_bits));
        EXPECT_EQ(m.in8(0x3F8 + kScratch), st.at_3f8) << int(st.serial_bits);
        EXPECT_EQ(m.in8(0x2F8 + kScratch), st.at_2f8) << int(st.serial_bits);
    }
}

TEST(SerialPrinter, TakesBytesIntoItsCaptureFileAndNeverEchoes) {
    TestMachine tm(virtual_profile("base = 0x2F8\nuart = \"16550a\"\nattached = \"plug\"",
                                   "base = 0x2F8\nuart = \"16550a\"\nattached = \"printer\""));
    Machine& m = tm.m();
    const uint16_t base = 0x2F8;
    set_format(m, base, 12, 0x03);
    m.out8(base + kMcr, kMcrDtr | kMcrRts);
    EXPECT_EQ(m.in8(base + kMsr) & 0x30, 0x30) << "CTS and DSR on";
    for (char c : std::string("OK\r\n")) {
        m.out8(base + kData, uint8_t(c));
        while (!(m.in8(base + kLsr) & kLsrTemt)) m.idle();
    }
    // The plug would have sent the characters back and set this bit.
    EXPECT_FALSE(m.in8(base + kLsr) & kLsrDr);
    // The name is the default for the port at 2F8h. The printer closes the file after each
    // character, so it is complete while the machine still runs.
    std::ifstream f(tm.dir() + "/com2.out", std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    EXPECT_EQ(got.str(), "OK\r\n");
}

TEST(SerialProfile, BadEntriesAreRefused) {
    // In order: a base that is not allowed, an unknown key, an unknown UART, a base given twice, a
    // capture file outside the machine directory and an unknown fault word.
    const char* cases[] = {
        "[[serial]]\nbase = 0x3E8\n",
        "[[serial]]\nbase = 0x3F8\nspeed = 1\n",
        "[[serial]]\nbase = 0x3F8\nuart = \"16551\"\n",
        "[[serial]]\nbase = 0x3F8\n[[serial]]\nbase = 0x3F8\n",
        "[[serial]]\nbase = 0x3F8\nattached = \"printer\"\ncapture = \"../out\"\n",
        "[[serial]]\nbase = 0x3F8\n[faults]\ncom1 = \"melted\"\n",
    };
    for (const char* extra : cases) {
        std::string p = virtual_profile();
        // Cuts out the profile's own serial tables. Otherwise a case's 3F8h could be refused as a
        // duplicate, and the test would pass for the wrong reason.
        p = p.substr(0, p.find("[[serial]]")) + "[post]\n" + p.substr(p.find("diskette_a"));
        p += extra;
        EXPECT_ANY_THROW(TestMachine tm(p)) << extra;
    }
}

// One exchange on the console board's link: the command, its data, the replies.
std::vector<uint8_t> exchange(Machine& m, uint8_t cmd, std::vector<uint8_t> data, int replies) {
    const uint16_t b = cib::kLinkBase;
    // Waits for TEMT first, so the frame before has left completely.
    auto send = [&](uint8_t v) {
        while (!(m.in8(b + kLsr) & kLsrTemt)) m.idle();
        m.out8(b, v);
    };
    send(cmd);
    // Data bytes travel with bit 7 set and these commands with it clear: 'A', 41h, goes out as
    // C1h.
    for (uint8_t d : data) send(uint8_t(d | 0x80));
    std::vector<uint8_t> out;
    // A board that keeps quiet costs 50 ms of machine time and gives a short list instead of a
    // hang.
    uint64_t give_up = m.now() + 50000000;
    while (int(out.size()) < replies && m.now() < give_up) {
        if (m.in8(b + kLsr) & kLsrDr)
            out.push_back(m.in8(b));
        else
            m.idle();
    }
    return out;
}

void open_link(Machine& m, uint8_t lcr = cib::kLinkFormat) {
    set_format(m, cib::kLinkBase, cib::kLinkDivisor, lcr);
}

TEST(ConsoleBoard, AnswersItsCommandsOneCharacterTimeAfterTheFrame) {
    TestMachine tm;
    Machine& m = tm.m();
    open_link(m);
    uint64_t t0 = m.now();
    EXPECT_EQ(exchange(m, 0x40, {}, 1), std::vector<uint8_t>{0x55});
    // The command's frame and the reply's frame each take a character time.
    EXPECT_GE(m.now() - t0, 2 * serial_character_ns(cib::kLinkFormat, cib::kLinkDivisor));
    EXPECT_EQ(exchange(m, 0x42, {}, 1), std::vector<uint8_t>{0x14});
    EXPECT_EQ(exchange(m, 0x46, {}, 1), std::vector<uint8_t>{0x02});
    EXPECT_EQ(exchange(m, 0x60, {0}, 1), std::vector<uint8_t>{100});
    exchange(m, 0x23, {0}, 1);
    exchange(m, 0x20, {'A'}, 1);
    exchange(m, 0x21, {0xC5}, 1);
    exchange(m, 0x23, {0}, 1);
    // Command 31h returns a stored byte as two halves, high one first, and then moves on: 41h
    // comes back as 04h 01h, and the next call gives C5h as 0Ch 05h.
    EXPECT_EQ(exchange(m, 0x31, {}, 2), (std::vector<uint8_t>{0x04, 0x01}));
    EXPECT_EQ(exchange(m, 0x31, {}, 2), (std::vector<uint8_t>{0x0C, 0x05}));
    exchange(m, 0x18, {}, 1);
    // Asks for two replies so that the wait runs to its limit and would catch an extra one.
    EXPECT_TRUE(exchange(m, 0x55, {}, 2).size() == 1) << "one reply, nothing unasked";
}

TEST(ConsoleBoard, ButtonsAndTheUpsReadingFromOutside) {
    TestMachine tm;
    Machine& m = tm.m();
    open_link(m);
    console_board_button(m, cib::kButtonF1, 1);
    console_board_button(m, cib::kButtonReset, 2);
    EXPECT_EQ(exchange(m, 0x43, {}, 1), std::vector<uint8_t>{0x05});
    // Reset was only clicked, so its bit is gone after one report, while F1 stays until it is
    // released.
    EXPECT_EQ(exchange(m, 0x43, {}, 1), std::vector<uint8_t>{0x04}) << "the click was reported once";
    console_board_button(m, cib::kButtonF1, 0);
    EXPECT_EQ(exchange(m, 0x43, {}, 1), std::vector<uint8_t>{0x00});
    console_board_ups_reading(m, 200);
    EXPECT_EQ(exchange(m, 0x60, {0}, 1), std::vector<uint8_t>{200});
    exchange(m, 0x48, {}, 1);
    exchange(m, 0x61, {0x0A}, 1);
    std::string panel = console_board_panel(m);
    EXPECT_NE(panel.find("keyboard password LED: on\n"), std::string::npos) << panel;
    EXPECT_NE(panel.find("volume: 5\n"), std::string::npos) << panel;
    EXPECT_NE(panel.find("ups reading: 200\n"), std::string::npos) << panel;
    // Five characters of label, 24 blanks and the line end: the display is empty at this point.
    EXPECT_EQ(panel.substr(0, 5 + 24 + 1), "lcd: " + std::string(24, ' ') + "\n");
}

TEST(ConsoleBoard, AFrameAtOtherSettingsIsNotAnswered) {
    TestMachine tm;
    Machine& m = tm.m();
    // 8N1 is not the link's format, so the board gets frames it does not accept.
    open_link(m, 0x03);
    EXPECT_TRUE(exchange(m, 0x40, {}, 1).empty());
}

TEST(ConsoleBoard, LinkFaults) {
    struct Case {
        const char* fault;
        // The number of replies to 40h and to 42h. Six are asked for after 42h, so a chattering
        // board fills the list where a sound one sends a single byte.
        size_t identify, revision;
    } cases[] = {{"silent", 1, 0}, {"chatter", 1, 6}, {"identify_wrong", 1, 1}};
    for (const Case& c : cases) {
        TestMachine tm(virtual_profile() + "[faults]\ncib = \"" + c.fault + "\"\n");
        Machine& m = tm.m();
        open_link(m);
        auto id = exchange(m, 0x40, {}, 1);
        EXPECT_EQ(id.size(), c.identify) << c.fault;
        EXPECT_EQ(id.at(0), std::string(c.fault) == "identify_wrong" ? 0x54 : 0x55) << c.fault;
        EXPECT_EQ(exchange(m, 0x42, {}, 6).size(), c.revision) << c.fault;
    }
    // Kept out of the table because exchange cannot be used here: a status of FFh has the
    // data-ready bit set, and it would collect FFh as replies.
    TestMachine tm(virtual_profile() + "[faults]\ncib = \"no_uart\"\n");
    EXPECT_EQ(tm.m().in8(cib::kLinkBase + kLsr), 0xFF);
}

}  // namespace
}  // namespace pcsim
