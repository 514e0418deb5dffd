#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/device_test_support.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::TestMachine;
using testing::virtual_profile;

class KbcTest : public ::testing::Test {
  protected:
    TestMachine tm;
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();

    void SetUp() override {
        m.cli();
        drain();
    }
    // Polls the status port, as a program does, until a byte waits or 2 ms of machine time pass.
    bool byte_waiting() {
        uint64_t until = m.now() + 2'000'000;
        while (!(m.in8(0x64) & 0x01)) {
            if (m.now() >= until) return false;
        }
        return true;
    }
    void drain() {
        while (byte_waiting()) m.in8(0x60);
    }
    void command(uint8_t c) { m.out8(0x64, c); }
    void write_command_byte(uint8_t v) {
        command(0x60);
        m.out8(0x60, v);
    }
    uint8_t read_command_byte() {
        command(0x20);
        return m.in8(0x60);
    }
    // Everything waiting in the output buffer, in order.
    std::vector<uint8_t> output() {
        std::vector<uint8_t> out;
        while (byte_waiting()) out.push_back(m.in8(0x60));
        return out;
    }
    std::vector<uint8_t> send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) m.out8(0x60, b);
        return output();
    }
};

using Bytes = std::vector<uint8_t>;

TEST_F(KbcTest, CommandByteAndStatus) {
    EXPECT_EQ(read_command_byte(), 0x47);
    write_command_byte(0x45);
    EXPECT_EQ(m.in8(0x64) & 0x0F, 0x04) << "system flag; last write was data";
    EXPECT_EQ(read_command_byte(), 0x45);
    command(0xAD);
    EXPECT_EQ(read_command_byte() & 0x10, 0x10);
    EXPECT_EQ(m.in8(0x64) & 0x08, 0x08) << "last write was a command";
    command(0xAE);
    command(0xA7);
    EXPECT_EQ(read_command_byte(), 0x65);
    command(0xA8);
    EXPECT_EQ(read_command_byte(), 0x45);
    write_command_byte(0x41);
    EXPECT_EQ(m.in8(0x64) & 0x04, 0x00) << "system flag follows the command byte";
    command(0xAA);
    EXPECT_EQ(output(), Bytes{0x55});
    EXPECT_EQ(m.in8(0x64) & 0x04, 0x04) << "the self test sets the system flag";
}

TEST_F(KbcTest, ControllerCommandAnswers) {
    struct Case {
        uint8_t cmd;
        Bytes answer;
    };
    const Case cases[] = {
        {0xAA, {0x55}}, {0xAB, {0x00}}, {0xA9, {0x00}}, {0xC0, {0xB0}},
        {0xD0, {0xCD}}, {0xAD, {}},     {0xAE, {}},
    };
    for (const Case& c : cases) {
        command(c.cmd);
        EXPECT_EQ(output(), c.answer) << std::hex << int(c.cmd);
    }
}

TEST_F(KbcTest, PortSixtyGivesTheLastByteAgainWhenEmpty) {
    const uint8_t key[] = {0x1E};
    kbc.type_bytes(key);
    EXPECT_EQ(m.in8(0x64) & 0x01, 0x01);
    EXPECT_EQ(m.in8(0x60), 0x1E);
    EXPECT_EQ(m.in8(0x64) & 0x01, 0x00);
    EXPECT_EQ(m.in8(0x60), 0x1E);
    EXPECT_EQ(m.in8(0x60), 0x1E);
}

TEST_F(KbcTest, Irq1OnlyForKeyboardBytesTheCommandByteAllows) {
    int irqs = 0;
    Hook h = m.hook_vector(0x09, [&](Regs&, const Chain&) {
        ++irqs;
        m.in8(0x60);
        m.out8(0x20, 0x20);
    });
    m.out8(0x21, 0xFD);
    m.sti();
    struct Case {
        const char* what;
        uint8_t command_byte;
        bool typed;  // a key, else a controller answer
        int irqs;
    };
    const Case cases[] = {
        {"key, interrupt on", 0x45, true, 1},
        {"key, interrupt off", 0x44, true, 0},
        {"key, interface off", 0x55, true, 0},
        {"controller answer", 0x45, false, 0},
    };
    for (const Case& c : cases) {
        m.cli();
        write_command_byte(c.command_byte);
        drain();
        m.sti();
        irqs = 0;
        if (c.typed) {
            const uint8_t key[] = {0x30};
            kbc.type_bytes(key);
        } else {
            command(0xAA);
        }
        EXPECT_EQ(irqs, c.irqs) << c.what;
    }
    // A key waiting while the interrupt is off raises IRQ 1 when the command byte allows it.
    m.cli();
    write_command_byte(0x44);
    drain();
    const uint8_t key[] = {0x31};
    kbc.type_bytes(key);
    m.sti();
    irqs = 0;
    write_command_byte(0x45);
    EXPECT_EQ(irqs, 1);
    m.cli();
    m.unhook(h);
}

TEST_F(KbcTest, A20ThroughTheOutputPort) {
    struct Case {
        std::vector<std::pair<uint16_t, uint8_t>> outs;
        uint8_t a20;
    };
    const Case cases[] = {
        {{{0x64, 0xD1}, {0x60, 0xDF}}, 1},
        {{{0x64, 0xD1}, {0x60, 0xDD}}, 0},
        {{{0x64, 0xDF}}, 1},
        {{{0x64, 0xDD}}, 0},
    };
    for (const Case& c : cases) {
        for (auto [port, v] : c.outs) m.out8(port, v);
        EXPECT_EQ(m.core().cpu.a20_kbc, c.a20);
        command(0xD0);
        EXPECT_EQ(m.in8(0x60) & 0x02, c.a20 << 1);
    }
    command(0xDF);
    m.poke16({0x0000, 0x0000}, 0x1111);
    m.poke16({0xFFFF, 0x0010}, 0x2222);
    EXPECT_EQ(m.peek16({0x0000, 0x0000}), 0x1111) << "A20 on: no wrap";
    command(0xDD);
    EXPECT_EQ(m.peek16({0xFFFF, 0x0010}), 0x1111) << "A20 off: wraps";
}

TEST_F(KbcTest, KeyboardCommandsGetThroughWhileTheInterfaceIsDisabled) {
    struct Case {
        Bytes sent;
        Bytes answer;
    };
    const Case cases[] = {
        {{0xFF}, {0xFA, 0xAA}},
        {{0xF2}, {0xFA, 0xAB, 0x83}},
        {{0xEE}, {0xEE}},
        {{0xF5}, {0xFA}},
        {{0xF4}, {0xFA}},
        {{0xED}, {0xFA}},
        {{0x07}, {0xFA}},  // the LED byte
        {{0xF3, 0x02}, {0xFA, 0xFA}},
        {{0xF0, 0x00}, {0xFA, 0xFA, 0x02}},
        {{0x01}, {0xFE}},
        {{0xFE}, {0xFE}},  // resend: the last byte again
    };
    for (uint8_t cb : {uint8_t(0x45), uint8_t(0x74)}) {
        write_command_byte(cb);
        for (const Case& c : cases) {
            Bytes got;
            for (uint8_t b : c.sent) {
                m.out8(0x60, b);
                Bytes part = output();
                got.insert(got.end(), part.begin(), part.end());
            }
            EXPECT_EQ(got, c.answer) << "command byte " << std::hex << int(cb) << ", sent " << int(c.sent[0]);
        }
    }
    write_command_byte(0x45);
}

TEST_F(KbcTest, TypedBytesComeInOrderBehindCommandAnswers) {
    write_command_byte(0x44);
    const uint8_t keys[] = {0x1E, 0x9E, 0x30, 0xB0};
    EXPECT_TRUE(kbc.keyboard_quiet());
    kbc.type_bytes(keys);
    EXPECT_FALSE(kbc.keyboard_quiet());
    EXPECT_EQ(m.in8(0x60), 0x1E);
    m.out8(0x60, 0xEE);  // a command interrupts the byte on its way: the echo comes first
    EXPECT_EQ(output(), (Bytes{0xEE, 0x9E, 0x30, 0xB0}));
    EXPECT_TRUE(kbc.keyboard_quiet());

    // Keys wait while scanning is off (F5h) and while the interface is disabled.
    EXPECT_EQ(send({0xF5}), Bytes{0xFA});
    kbc.type_bytes(keys);
    EXPECT_EQ(output(), Bytes{});
    EXPECT_EQ(send({0xF4}), (Bytes{0xFA, 0x1E, 0x9E, 0x30, 0xB0}));
    command(0xAD);
    kbc.type_bytes(keys);
    EXPECT_EQ(output(), Bytes{});
    EXPECT_FALSE(kbc.keyboard_quiet());
    command(0xAE);
    EXPECT_EQ(output(), (Bytes{0x1E, 0x9E, 0x30, 0xB0}));
}

TEST_F(KbcTest, QueuedKeysAreSeenByTheNextProgram) {
    write_command_byte(0x44);
    const uint8_t keys[] = {0x2C, 0xAC};
    kbc.type_bytes(keys);
    auto child = testing::run_child_program(tm.dir(), [](Machine& cm) {
        Kbc8042& k = *cm.find_device<Kbc8042>();
        if (k.keyboard_quiet()) return 1;
        auto next = [&cm] {
            uint64_t until = cm.now() + 2'000'000;
            while (!(cm.in8(0x64) & 0x01) && cm.now() < until) {
            }
            return cm.in8(0x60);
        };
        if (next() != 0x2C || next() != 0xAC) return 2;
        return k.keyboard_quiet() ? 0 : 3;
    });
    m.reschedule();
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0);
    EXPECT_TRUE(kbc.keyboard_quiet());
    write_command_byte(0x45);
}

TEST(KbcFaults, DeadControllerAnswersNothing) {
    TestMachine tm(virtual_profile("[keyboard]", "[faults]\nkbc_dead = true\n\n[keyboard]"));
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();
    const uint8_t key[] = {0x1E};
    kbc.type_bytes(key);
    m.out8(0x64, 0xAA);
    EXPECT_EQ(m.in8(0x64), 0xFF);
    EXPECT_EQ(m.in8(0x60), 0xFF);
    EXPECT_TRUE(kbc.keyboard_quiet());
}

}  // namespace
}  // namespace pcsim
