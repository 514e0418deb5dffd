// The 8042's aux port with the PS/2 mouse behind it, the maker's plug query, the keyboard's
// typematic and held keys, and the controller's, keyboard's and mouse's faults.
#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/kbc8042.hpp"
#include "platform/devices/kbc_test_support.hpp"
#include "platform/devices/pic.hpp"
#include "platform/machine/error.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using namespace kbc;
using testing::TestMachine;
using testing::virtual_profile;
using Bytes = std::vector<uint8_t>;

// A machine of the default profile with `faults` added and [mouse] / [keyboard] lines, its
// interrupts off, ready for register work.
std::string profile_with(const std::string& faults, const std::string& sections = "") {
    // The extra sections go in ahead of the [keyboard] heading, so the profile's own keyboard
    // lines stay under it. Faults follow at the end as their own table, and empty faults add none.
    std::string p = virtual_profile("[keyboard]", sections + "\n[keyboard]");
    if (!faults.empty()) p += "\n[faults]\n" + faults + "\n";
    return p;
}

// A running machine with short forms for the register exchanges the tests repeat. The helpers that
// return bytes also empty the output buffer, so the next exchange starts clean.
class Ports {
  public:
    explicit Ports(const std::string& profile = virtual_profile()) : tm(profile) {
        m.core().run_flags &= ~kRunHeadless;  // no key script: polling the status is no wait here
        m.cli();
        // Takes anything start-up left behind, so that a test's first read is the answer to its
        // own command.
        output();
    }
    // Declared before m and kbc, which are bound to it as the object is built.
    TestMachine tm;
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();

    bool byte_waiting() { return testing::kbc_byte_waiting(m); }
    Bytes output() { return testing::kbc_output(m); }
    void command(uint8_t c) { m.out8(kCommandPort, c); }
    void command_byte(uint8_t v) {
        command(kWriteCommandByte);
        m.out8(kDataPort, v);
    }
    Bytes controller(uint8_t c) {
        command(c);
        return output();
    }
    // Reads after each byte, so in F3h 17h the command's FAh is taken before the rate is sent.
    Bytes keyboard(std::initializer_list<uint8_t> bytes) {
        Bytes got;
        for (uint8_t b : bytes) {
            m.out8(kDataPort, b);
            Bytes part = output();
            got.insert(got.end(), part.begin(), part.end());
        }
        return got;
    }
    // Bytes through D4h, each answer read with its status bit 5 checked.
    Bytes aux(std::initializer_list<uint8_t> bytes) {
        Bytes got;
        for (uint8_t b : bytes) {
            // D4h covers a single data byte; without a new one the next byte would go to the
            // keyboard.
            command(kWriteAux);
            m.out8(kDataPort, b);
            while (byte_waiting()) {
                EXPECT_EQ(m.in8(kStatusPort) & kStatusAuxData, kStatusAuxData) << "aux byte marked";
                got.push_back(m.in8(kDataPort));
            }
        }
        return got;
    }
};

TEST(PsMouse, CommandsAndReplies) {
    Ports p;
    p.command_byte(0x74);  // as the modules do: clocks and interrupts off; D4h still gets through
    struct Case {
        Bytes sent, answer;
    };
    // One mouse takes all the cases in turn, so each status answer shows what the earlier ones
    // set: E7h turns on 10h and E6h clears it, then resolution 3, rate 200 and reporting give 20h,
    // 03h, 200 until F6h restores the defaults. Reordering the rows changes the expected answers.
    const Case cases[] = {
        {{0xFF}, {0xFA, 0xAA, 0x00}},
        {{0xE9}, {0xFA, 0x00, 0x02, 100}},  // stream, reporting off, 1:1, 4 counts/mm, 100/s
        {{0xE7}, {0xFA}},
        {{0xE9}, {0xFA, 0x10, 0x02, 100}},
        {{0xE6}, {0xFA}},
        {{0xF3, 200}, {0xFA, 0xFA}},
        {{0xE8, 0x03}, {0xFA, 0xFA}},
        {{0xF4}, {0xFA}},
        {{0xE9}, {0xFA, 0x20, 0x03, 200}},
        {{0xF5}, {0xFA}},
        {{0xF6}, {0xFA}},
        {{0xE9}, {0xFA, 0x00, 0x02, 100}},
        {{0xF2}, {0xFA, 0x00}},
        {{0xEB}, {0xFA, 0x08, 0x00, 0x00}},
        {{0xEA}, {0xFE}},
        {{0x01}, {0xFE}},
    };
    for (const Case& c : cases) {
        Bytes got;
        for (uint8_t b : c.sent) {
            Bytes part = p.aux({b});
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, c.answer) << "sent " << std::hex << int(c.sent[0]);
    }
}

TEST(PsMouse, PacketsCarrySignsOverflowAndButtons) {
    Ports p;
    struct Case {
        int dx, dy;
        uint8_t buttons;
        Bytes packet;
    };
    // In the first byte 08h is fixed, bits 0 to 2 are the buttons, 10h and 20h the X and Y signs,
    // 40h and 80h the overflows. For -40, -1000 that is 08h + 10h + 20h + 80h = B8h; X is D8h, and
    // Y is held at -255, which is 01h.
    const Case cases[] = {
        {0, 0, 0, {0x08, 0x00, 0x00}},         {5, 3, 0x01, {0x09, 0x05, 0x03}},
        {-1, 0, 0x02, {0x1A, 0xFF, 0x00}},     {0, -16, 0x04, {0x2C, 0x00, 0xF0}},
        {255, -255, 0x03, {0x2B, 0xFF, 0x01}}, {300, 0, 0, {0x48, 0xFF, 0x00}},
        {-40, -1000, 0, {0xB8, 0xD8, 0x01}},
    };
    for (const Case& c : cases) {
        p.kbc.mouse_buttons(c.buttons);
        p.kbc.mouse_move_by(c.dx, c.dy);
        EXPECT_EQ(p.aux({0xEB}), (Bytes{0xFA, c.packet[0], c.packet[1], c.packet[2]})) << c.dx << "," << c.dy;
    }
    // The last row moved by -1000 but reported -255; the excess is dropped with the rest, not
    // carried into this packet.
    EXPECT_EQ(p.aux({0xEB}), (Bytes{0xFA, 0x08, 0x00, 0x00})) << "counters cleared by the packet";
}

TEST(PsMouse, AuxBytesShareTheOutputBufferAndWaitInTheDevice) {
    Ports p;
    p.command_byte(0x44);  // no interrupts
    const uint8_t key[] = {0x1E};
    // The key goes first to fill the one output buffer, so that the mouse's answers have to wait.
    p.kbc.type_bytes(key);
    ASSERT_TRUE(p.byte_waiting());
    p.command(kWriteAux);
    p.m.out8(kDataPort, 0xF2);  // the answers wait behind the key
    EXPECT_FALSE(p.kbc.keyboard_quiet());
    // Both devices have a byte ready, and the clear aux bit shows that the key has kept its place.
    EXPECT_EQ(p.m.in8(kStatusPort) & kStatusAuxData, 0);
    EXPECT_EQ(p.m.in8(kDataPort), 0x1E);
    EXPECT_EQ(p.output(), (Bytes{0xFA, 0x00}));
    EXPECT_TRUE(p.kbc.keyboard_quiet());
}

TEST(PsMouse, Irq12ByTheCommandByte) {
    Ports p;
    int irqs = 0;
    // IRQ 12 arrives through the slave PIC, so both PICs need an end of interrupt. Reading the
    // data port lowers the line, which lets the next byte raise it again.
    Hook h = p.m.hook_vector(0x74, [&](Regs&, const Chain&) {
        ++irqs;
        p.m.in8(kDataPort);
        p.m.out8(pic::kSlaveCommandPort, pic::kEoi);
        p.m.out8(pic::kMasterCommandPort, pic::kEoi);
    });
    // EFh clears only mask bit 4, which is IRQ 12 on the slave.
    p.m.out8(pic::kSlaveDataPort, 0xEF);
    p.command_byte(0x45);  // aux interrupt off
    p.m.sti();
    p.command(kWriteAux);
    p.m.out8(kDataPort, 0xF2);
    EXPECT_EQ(irqs, 0);
    // The mouse's FAh stays in the output buffer during this write, and setting bit 1 of the
    // command byte raises the line with no new byte arriving.
    p.command_byte(0x47);  // written over the waiting FAh: IRQ 12 at once
    EXPECT_EQ(irqs, 1);
    // The ID comes 500 µs after FAh is read, and 2 ms of polling carries machine time well past
    // that.
    for (uint64_t until = p.m.now() + 2'000'000; p.m.now() < until;) p.m.in8(kStatusPort);
    EXPECT_EQ(irqs, 2) << "then the ID behind it";
    // The handler counts into a local variable, so interrupts go off and the hook goes away before
    // the test returns.
    p.m.cli();
    p.m.unhook(h);
}

TEST(PsMouse, LoopbackPlugAndNoDevice) {
    Ports plug(profile_with("", "[mouse]\naux = \"loopback\"\n"));
    // A plug sends each byte straight back, so FFh brings no reset answers.
    EXPECT_EQ(plug.aux({0xFF, 0x5A}), (Bytes{0xFF, 0x5A}));
    Ports none(profile_with("", "[mouse]\naux = \"none\"\n"));
    EXPECT_EQ(none.aux({0xFF, 0xE9}), Bytes{});
    EXPECT_EQ(none.m.peek16({0x40, 0x10}) & 0x04, 0) << "no pointing device in the equipment word";
    // The plug passes bytes, yet it is not counted as a pointing device either.
    EXPECT_EQ(plug.m.peek16({0x40, 0x10}) & 0x04, 0);
    Ports ps2;
    EXPECT_EQ(ps2.m.peek16({0x40, 0x10}) & 0x04, 0x04);
}

TEST(KbcMakerQuery, AnswersTheAuxPlugOnTheMakersMachinesOnly) {
    struct Case {
        std::string profile;
        Bytes answer;
    } cases[] = {
        {virtual_profile(), {0x01}},
        {profile_with("", "[mouse]\naux = \"loopback\"\n"), {0x00}},
        {virtual_profile("maker = \"KESTRANA\"", "maker = \"\""), {}},
    };
    for (const Case& c : cases) {
        Ports p(c.profile);
        p.command(kMakerQuery);
        p.command(kMakerAuxPlug);
        EXPECT_EQ(p.output(), c.answer);
        // The query ended with the first 83h, so the same command now gets nothing.
        EXPECT_EQ(p.controller(kMakerAuxPlug), Bytes{}) << "83h alone is no query";
    }
}

TEST(KbcFaults, ControllerFaultsChangeTheirAnswers) {
    struct Case {
        const char* fault;
        uint8_t command;
        Bytes answer;
    } cases[] = {
        {"kbc_self_test = \"silent\"", kSelfTest, {}},
        {"kbc_self_test = 0x54", kSelfTest, {0x54}},
        {"kbc_aux_test = 0x01", kAuxTest, {0x01}},
    };
    // Each fault needs its own machine, since faults are read from the profile when the controller
    // is built.
    for (const Case& c : cases) {
        Ports p(profile_with(c.fault));
        EXPECT_EQ(p.controller(c.command), c.answer) << c.fault;
    }
    Ports stuck(profile_with("kbc_input_stuck = true"));
    EXPECT_EQ(stuck.m.in8(kStatusPort) & kStatusInputFull, kStatusInputFull);
}

TEST(KbcFaults, InterruptLinesForcedOnOrOff) {
    struct Case {
        const char* fault;
        int vector;
        uint8_t command_byte;
        bool aux;
        int irqs;
    } cases[] = {
        {"kbc_irq12 = \"always\"", 0x74, 0x45, true, 1},
        {"kbc_irq12 = \"never\"", 0x74, 0x47, true, 0},
        {"kbc_irq1 = \"never\"", 0x09, 0x47, false, 0},
    };
    for (const Case& c : cases) {
        Ports p(profile_with(c.fault));
        int irqs = 0;
        Hook h = p.m.hook_vector(uint8_t(c.vector), [&](Regs&, const Chain&) {
            ++irqs;
            p.m.in8(kDataPort);
            p.m.out8(pic::kSlaveCommandPort, pic::kEoi);
            p.m.out8(pic::kMasterCommandPort, pic::kEoi);
        });
        p.command_byte(c.command_byte);
        p.m.sti();
        if (c.aux) {
            p.command(kWriteAux);
            // F4h is answered by FAh alone, so one byte means one interrupt. F2h would add its ID
            // and a second one.
            p.m.out8(kDataPort, 0xF4);
        } else {
            const uint8_t key[] = {0x1E};
            p.kbc.type_bytes(key);
        }
        EXPECT_EQ(irqs, c.irqs) << c.fault;
        p.m.cli();
        p.m.unhook(h);
    }
}

TEST(KbdFaults, KeyboardAndMouseAnswersReplaced) {
    struct Case {
        const char* fault;
        bool to_mouse;
        Bytes sent, answer;
    } cases[] = {
        {"keyboard_reset_reply = 0xFE", false, {0xFF}, {0xFE}},
        {"keyboard_bat = \"none\"", false, {0xFF}, {0xFA}},
        {"keyboard_echo_reply = 0x00", false, {0xEE}, {0x00}},
        {"keyboard_nak = \"ED\"", false, {0xED}, {0xFE}},
        {"keyboard_nak = \"ED_value\"", false, {0xED, 0x02}, {0xFA, 0xFE}},
        {"keyboard_nak = \"F4\"", false, {0xF4}, {0xFE}},
        {"keyboard_nak = \"F3\"", false, {0xF3}, {0xFE}},
        {"keyboard_nak = \"F3_rate\"", false, {0xF3, 0x02}, {0xFA, 0xFE}},
        {"mouse_reset_replies = [0xFA, 0xAA]", true, {0xFF}, {0xFA, 0xAA}},
        {"mouse_scaling = \"stuck\"", true, {0xE7, 0xE6, 0xE9}, {0xFA, 0xFA, 0xFA, 0x10, 0x02, 100}},
        {"mouse_rate = \"stuck\"", true, {0xF3, 40, 0xE9}, {0xFA, 0xFA, 0xFA, 0x00, 0x02, 100}},
    };
    for (const Case& c : cases) {
        Ports p(profile_with(c.fault));
        Bytes got;
        for (uint8_t b : c.sent) {
            Bytes part = c.to_mouse ? p.aux({b}) : p.keyboard({b});
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, c.answer) << c.fault;
    }
}

TEST(KbdDevice, AbsentAndLoopback) {
    Ports absent(virtual_profile("layout = \"us\"", "device = \"absent\""));
    // With no keyboard, the bytes are lost without an answer.
    EXPECT_EQ(absent.keyboard({0xFF, 0xEE}), Bytes{});
    Ports plug(virtual_profile("layout = \"us\"", "device = \"loopback\""));
    // The plug returns what it is sent, except that FFh comes back as FCh.
    EXPECT_EQ(plug.keyboard({0xFF, 0xEE, 0xED}), (Bytes{0xFC, 0xEE, 0xED}));
}

TEST(KbdDevice, ResetAndEnableEmptyTheKeyQueue) {
    Ports p;
    p.command_byte(0x44);
    const uint8_t keys[] = {0x1E, 0x9E};
    for (uint8_t command : {uint8_t(0xFF), uint8_t(0xF4)}) {
        // With the interface off the typed keys stay in the keyboard's queue, where the command
        // has to find them. Had they survived, enabling it again would bring 1Eh and 9Eh behind
        // the answer.
        p.command(kKeyboardDisable);
        p.kbc.type_bytes(keys);
        p.m.out8(kDataPort, command);
        p.command(kKeyboardEnable);
        Bytes got = p.output();
        EXPECT_EQ(got.front(), 0xFA);
        // Reset gives FAh and AAh, enable only FAh.
        EXPECT_EQ(got.size(), command == 0xFF ? 2u : 1u) << "no keys behind the answer";
    }
}

// Counts the repeats of a held Space over `span_ns` of machine time, polling as a program does.
int repeats_in(Ports& p, uint64_t span_ns) {
    int n = 0;
    uint64_t end = p.m.now() + span_ns;
    // The limit is machine time, which the port reads themselves move on. Bytes other than 39h are
    // taken but not counted.
    while (p.m.now() < end) {
        if (p.m.in8(kStatusPort) & kStatusOutputFull) n += p.m.in8(kDataPort) == 0x39;
    }
    return n;
}

TEST(KbdTypematic, PeriodByRateCode) {
    struct Case {
        uint8_t rate;
        int per_2s;  // characters in two seconds after the first repeat
    } cases[] = {{0x17, 8}, {0x0F, 16}, {0x0A, 24}, {0x07, 32}, {0x02, 48}};
    for (const Case& c : cases) {
        Ports p;
        p.command_byte(0x44);
        EXPECT_EQ(p.keyboard({0xF3, c.rate}), (Bytes{0xFA, 0xFA}));
        const uint8_t make[] = {0x39};
        p.kbc.key_down(make);
        EXPECT_EQ(repeats_in(p, 200'000'000), 1) << "the make, then the 250 ms delay";
        // This window opens 50 ms before the first repeat, and the tolerance of one covers where
        // its edges fall.
        int n = repeats_in(p, 2'000'000'000);
        EXPECT_NEAR(n, c.per_2s, 1) << std::hex << int(c.rate);
    }
}

TEST(KbdTypematic, RateChangeWhileHeldAndTimedHold) {
    Ports p;
    p.command_byte(0x44);
    const uint8_t make[] = {0x39}, brk[] = {0xB9};
    // The length leaves room for a second at the old rate, a second at the new one and then the
    // break.
    p.kbc.key_hold(make, brk, 3'000'000'000);
    EXPECT_FALSE(p.kbc.keyboard_quiet()) << "busy until the break";
    repeats_in(p, 1'000'000'000);  // default 2Bh: 500 ms, then 10.9 a second
    EXPECT_EQ(p.keyboard({0xF3}), Bytes{0xFA});
    EXPECT_EQ(p.keyboard({0x02}), Bytes{0xFA});
    // A full count in the first second also shows that the change does not start the delay again.
    EXPECT_NEAR(repeats_in(p, 1'000'000'000), 24, 1) << "the new rate while the key stays held";
    Bytes rest;
    // About one second of the hold is left, so two seconds see it end and would catch a repeat
    // sent after the break.
    uint64_t end = p.m.now() + 2'000'000'000;
    while (p.m.now() < end) {
        if (p.m.in8(kStatusPort) & kStatusOutputFull) rest.push_back(p.m.in8(kDataPort));
    }
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), 0xB9) << "the break ends the hold";
    EXPECT_TRUE(p.kbc.keyboard_quiet());
    Ports fast(profile_with("keyboard_rate_cps = 30"));
    fast.command_byte(0x44);
    // The slow rate is still acknowledged, although the fault keeps it from having effect.
    EXPECT_EQ(fast.keyboard({0xF3, 0x17}), (Bytes{0xFA, 0xFA}));
    fast.kbc.key_down(make);
    // Passes over the make and the 250 ms delay, so that the next second holds repeats alone.
    repeats_in(fast, 250'000'000);
    EXPECT_NEAR(repeats_in(fast, 1'000'000'000), 30, 1) << "the fault's rate whatever was set";
}

TEST(KbcProfile, BadWordsAndBytesAreRefused) {
    const char* cases[][2] = {
        {"[keyboard]\ndevice = \"gone\"\n", "keyboard.device: must be one of"},
        {"[mouse]\naux = \"serial\"\n", "mouse.aux: must be one of"},
        {"[faults]\nkbc_self_test = 0x100\n", "faults.kbc_self_test: must be a byte"},
        {"[faults]\nkeyboard_nak = \"EE\"\n", "faults.keyboard_nak: must be one of"},
        {"[faults]\nmouse_reset_replies = [0xFA, -1]\n", "faults.mouse_reset_replies: must hold bytes"},
        {"[faults]\nkbc_irq12 = \"sometimes\"\n", "faults.kbc_irq12: must be one of"},
    };
    for (auto& c : cases) {
        // The profile's own [keyboard] table is taken out, so a case can bring one without
        // defining it twice.
        std::string p = virtual_profile("[keyboard]\nlayout = \"us\"\n", "");
        p += std::string("\n") + c[0];
        try {
            // Building the machine has to throw; getting past it means the bad value was taken.
            TestMachine tm(p);
            ADD_FAILURE() << "accepted " << c[0];
        } catch (const MachineError& e) {
            // The message has to name the setting and what is wrong with it, and below, the file
            // it came from.
            EXPECT_NE(std::string(e.what()).find(c[1]), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("machine.toml:"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace pcsim
