/*
 * Drives a simulated PC from outside and checks what a program or a device would see: memory
 * decoding, port traffic, IRQ ownership, virtual time, interrupt chaining and the record left by
 * an ended process. Most of the tests build their own TestMachine and work on the Machine it
 * holds, so nothing carries over from one test to the next. Small devices defined here are added
 * where a test needs a known port, line or event. The last tests turn to start-up, where a state
 * file of another layout, a faulty profile or a refused session must end in a MachineError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/devices/pic.hpp"
#include "platform/machine/end_record_text.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/state_file.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::TestMachine;
using testing::virtual_profile;

TEST(TestProfiles, AnEditOfTextTheDefaultProfileLacksFailsTheTest) {
    // The first argument is the profile text to look for and the second its replacement.
    EXPECT_NE(testing::virtual_profile("base_kb = 640", "base_kb = 512").find("base_kb = 512"),
              std::string::npos);
    // 641 does not occur in the profile, so there is nothing to replace. The throw keeps a
    // mistyped edit from quietly giving a test the default machine.
    EXPECT_THROW(testing::virtual_profile("base_kb = 641", "base_kb = 512"), std::invalid_argument);
}

TEST(Memory, A20WrapsRealModeAddressesAndOpenBusReadsFF) {
    TestMachine tm;
    Machine& m = tm.m();
    // Two sources drive the A20 line, and either one alone turns it on. Both are cleared here to
    // switch it off, while setting a20_fast below is enough to switch it on again.
    m.core().cpu.a20_kbc = 0;
    m.core().cpu.a20_fast = 0;
    m.poke8({0x0000, 0x0010}, 0x5A);
    // FFFF0h + 20h = 100010h. Without bit 20 that is 00010h, the byte just written.
    EXPECT_EQ(m.peek8({0xFFFF, 0x0020}), 0x5A) << "FFFF:0020 wraps to 0000:0010 while A20 is off";
    m.core().cpu.a20_fast = 1;
    m.poke8({0xFFFF, 0x0020}, 0xA5);
    // With A20 on, the same segment and offset reach 100010h, so the byte at 00010h must keep its
    // 5Ah.
    EXPECT_EQ(m.mem().read8(0x100010), 0xA5);
    EXPECT_EQ(m.peek8({0x0000, 0x0010}), 0x5A);
    EXPECT_EQ(m.mem().read8(0x10000000), 0xFF) << "past the end of memory";
    m.mem().write8(0xF0000, 0x12);
    EXPECT_NE(m.mem().read8(0xF0000), 0x12) << "ROM ignores writes";
}

TEST(Memory, BaseMemoryFromProfileEndsInOpenBus) {
    TestMachine tm(virtual_profile("base_kb = 640", "base_kb = 512"));
    Machine& m = tm.m();
    // 512 KB end at 80000h, so 7FFFFh is the last byte of RAM and the next address has nothing
    // behind it.
    m.mem().write8(0x7FFFF, 1);
    m.mem().write8(0x80000, 1);
    EXPECT_EQ(m.mem().read8(0x7FFFF), 1);
    EXPECT_EQ(m.mem().read8(0x80000), 0xFF);
}

TEST(Ports, UnclaimedPortsReadFFAndWordsSplitOnByteDevices) {
    TestMachine tm;
    Machine& m = tm.m();
    // The difference is port 2F0h, which no device of the default machine claims.
    EXPECT_EQ(m.in8(0x3F0 - 0x100), 0xFF);
    // Known mask values go in first; 12h differs from the EFh expected later, so a word write that
    // never reached the controller would show.
    m.out8(pic::kMasterDataPort, 0x12);
    m.out8(pic::kSlaveDataPort, 0x34);
    // The running total serves as a bookmark: since(before) then returns just the entries made
    // after this point.
    uint64_t before = m.trace().total();
    // A word goes out low byte first, to the port and the one after it, and the trace holds one
    // entry for each byte.
    m.out16(pic::kMasterDataPort, 0xBEEF);  // 21h gets EFh, 22h (unclaimed) BEh
    EXPECT_EQ(m.in8(pic::kMasterDataPort), 0xEF);
    auto t = m.trace().since(before);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0].port, 0x21);
    EXPECT_EQ(t[0].value, 0xEFu);
    EXPECT_EQ(t[1].port, 0x22);
    EXPECT_EQ(t[1].value, 0xBEu);
}

// A device that claims one port and one IRQ line, as the profile's devices do.
class LineDevice : public Device {
  public:
    LineDevice(uint16_t port, int irq) : port_(port), irq_(irq) {}
    const char* name() const override { return "test line device"; }
    // Runs when the device is added to a machine. Until then line_ is not connected to an
    // interrupt line, so a test must add the device before it pulses the line.
    void claim(Machine& m) override {
        m.bus().claim(port_, port_, this);
        line_ = m.claim_irq(irq_, *this);
    }
    uint8_t in8(uint16_t) override { return 0x5A; }
    // Public so that a test can raise the interrupt itself.
    IrqLine line_;

  private:
    uint16_t port_;
    int irq_;
};

TEST(Ports, DevicesClaimTheirPortsAndIrqLinesWhenAdded) {
    TestMachine tm;
    Machine& m = tm.m();
    // A null owner stands for a line nobody has claimed. IRQ 10 has to be free, because the test
    // device takes it further down.
    const struct {
        int irq;
        const char* owner;
    } lines[] = {{0, "8254 PIT"},
                 {1, "8042 keyboard controller"},
                 {8, "RTC and CMOS"},
                 {12, "8042 keyboard controller"},
                 {10, nullptr}};
    for (const auto& l : lines) {
        const Device* d = m.irq_owner(l.irq);
        EXPECT_EQ(d ? std::string(d->name()) : "", l.owner ? l.owner : "") << "IRQ " << l.irq;
    }

    // The machine takes over the device, and the plain pointer returned lets the test go on using
    // it.
    LineDevice* dev = m.add_device(std::make_unique<LineDevice>(0x2F0, 10));
    EXPECT_EQ(m.in8(0x2F0), 0x5A);
    EXPECT_EQ(m.irq_owner(10), dev);
    // With interrupts disabled the CPU does not take the request, so it stays visible in the PIC.
    m.cli();
    dev->line_.pulse();
    // IRQ 10 is input 2 of the second controller (10 - 8), hence bit 2, which is 04h.
    EXPECT_EQ(m.find_device<Pic>()->requests(1) & 0x04, 0x04) << "the pulse reaches the PIC's IRQ 10";
    EXPECT_NO_THROW(m.claim_irq(10, *dev)) << "a device may claim its own line again";
    try {
        // Port 2F1h is a different one from the first device's, so the clash can only come from
        // IRQ 8.
        m.add_device(std::make_unique<LineDevice>(0x2F1, 8));
        ADD_FAILURE() << "a second device on IRQ 8";
    } catch (const MachineError& e) {
        EXPECT_STREQ(e.what(), "test line device and RTC and CMOS both use IRQ 8");
    }
    EXPECT_THROW(m.claim_irq(16, *dev), MachineError);
    EXPECT_THROW(m.claim_irq(-1, *dev), MachineError);
}

// A status port that is always empty, as the keyboard controller's is while nothing is typed.
class EmptyInputDevice : public Device {
  public:
    explicit EmptyInputDevice(Machine& m) : m_(m) {}
    const char* name() const override { return "test empty input"; }
    void claim(Machine& m) override { m.bus().claim(kPort, kPort, this); }
    // Each read that reaches the device reports one fruitless poll; the machine then decides
    // whether to call the wait handler or just to count.
    uint8_t in8(uint16_t) override {
        m_.report_empty_input(InputWait::poll);
        return 0;
    }
    static constexpr uint16_t kPort = 0x2F8;

  private:
    Machine& m_;
};

// The input-wait handler may let the machine count polls instead of calling it: until the time it
// names, and only while the program shows no progress, writes no port and never pauses.
TEST(Ports, QuietPollsAreCountedUntilTheirTimeProgressAWriteOrAPause) {
    TestMachine tm;
    Machine& m = tm.m();
    m.add_device(std::make_unique<EmptyInputDevice>(m));
    int calls = 0;
    m.set_input_wait_handler([&](InputWait kind) {
        if (kind == InputWait::poll) {
            ++calls;
            // Asks for silence for the time of 100 port reads, measured from the poll being
            // handled.
            m.quiet_polls_until(m.now() + 100 * m.clock().port_cost());
        }
        return false;
    });
    auto poll = [&](int n) {
        for (int i = 0; i < n; ++i) m.in8(EmptyInputDevice::kPort);
    };
    poll(50);
    // The first poll finds no quiet span and calls the handler, which opens one; the other 49 fall
    // inside it and are counted.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.take_quiet_polls(), 49u);
    EXPECT_EQ(m.take_quiet_polls(), 0u) << "taking the count starts it again";
    // These polls run past the end of the first span. One of the 60 reaches the handler and opens
    // a second span, and the 59 around it are counted.
    poll(60);
    EXPECT_EQ(calls, 2) << "the span's time is over after 100 polls";
    EXPECT_EQ(m.take_quiet_polls(), 59u);

    const struct {
        const char* name;
        std::function<void()> step;
    } ends[] = {
        {"progress", [&] { m.mark_progress(); }},
        {"a port write", [&] { m.out8(0x80, 0x00); }},
        {"a pause", [&] { m.program_idle(); }},
    };
    for (const auto& e : ends) {
        // Makes sure a span is open, whether this poll opens it or falls into one left over. The
        // next poll must then stay quiet, which shows that the step and not the clock ends the
        // span.
        poll(1);
        const int before = calls;
        poll(1);
        EXPECT_EQ(calls, before) << e.name;
        e.step();
        poll(1);
        EXPECT_EQ(calls, before + 1) << "after " << e.name;
        // Discards the polls counted in this round, so that the next case starts from zero.
        m.take_quiet_polls();
    }
}

// A device with one event of its own, at a time it is given.
class AlarmDevice : public Device {
  public:
    explicit AlarmDevice(uint64_t at) : at_(at) {}
    const char* name() const override { return "test alarm"; }
    // Once fired, the device reports kNever; if it kept naming a time already past, its event
    // would remain due.
    uint64_t next_event() const override { return fired_ ? kNever : at_; }
    void on_event(uint64_t) override { fired_ = true; }
    bool fired_ = false;

  private:
    uint64_t at_;
};

TEST(Clock, EventsReachDevicesWhateverTypeTheyWereAddedAs) {
    TestMachine tm;
    Machine& m = tm.m();
    const uint64_t at = m.now() + kNsPerMs;
    AlarmDevice* as_itself = m.add_device(std::make_unique<AlarmDevice>(at));
    // Here the pointer's static type is Device, so the machine can learn of the event only through
    // the virtual functions. The time is one nanosecond later, which gives the two alarms separate
    // moments.
    Device* as_device = m.add_device(std::unique_ptr<Device>(std::make_unique<AlarmDevice>(at + 1)));
    while (m.now() <= at + 1) m.idle();
    EXPECT_TRUE(as_itself->fired_);
    EXPECT_TRUE(static_cast<AlarmDevice*>(as_device)->fired_);
}

TEST(Clock, VirtualTimeMovesOnlyByWhatProgramsDo) {
    TestMachine tm;
    Machine& m = tm.m();
    uint64_t t0 = m.now();
    m.in8(0x80);
    m.in8(0x80);
    // A port read costs 1000 ns of virtual time, however long the host takes over it.
    EXPECT_EQ(m.now() - t0, 2 * 1000u);
    Regs r;
    m.intr(0x50, r);
    // The software interrupt adds another 1000 ns, which makes 3000 in all.
    EXPECT_EQ(m.now() - t0, 3 * 1000u);
}

TEST(Handlers, HookChainsToPreviousAndUnhookRestores) {
    TestMachine tm;
    Machine& m = tm.m();
    FarPtr original = m.vector(0x60);
    std::string order;
    // Hooked first, so it runs second. It changes BX before passing the call on.
    Hook a = m.hook_vector(0x60, [&](Regs& r, const Chain& next) {
        order += "a";
        r.set_bx(uint16_t(r.bx() + 1));
        next(r);
    });
    // The newest hook is entered first. It calls next before reading BX, so it sees what the older
    // hook did: 41 goes in, the other makes it 42, and CX gets 42.
    Hook b = m.hook_vector(0x60, [&](Regs& r, const Chain& next) {
        order += "b";
        next(r);
        r.set_cx(r.bx());
    });
    Regs r;
    r.set_bx(41);
    m.intr(0x60, r);
    EXPECT_EQ(order, "ba");
    EXPECT_EQ(r.cx(), 42);
    // The hooks come off newest first, the reverse of the order in which they were chained.
    m.unhook(b);
    m.unhook(a);
    EXPECT_EQ(m.vector(0x60), original);
}

TEST(Handlers, StubCopiedElsewhereStillDispatches) {
    TestMachine tm;
    Machine& m = tm.m();
    int calls = 0;
    FarPtr stub = m.make_stub([&](Regs&, const Chain&) { ++calls; });
    FarPtr copy{0x2000, 0x0000};
    // Copies the stub's 16 bytes to 2000:0000. The call must still find its handler there, so
    // dispatch has to rest on the bytes and not on the address make_stub returned.
    for (uint16_t i = 0; i < 16; ++i) m.poke8(copy + i, m.peek8(stub + i));
    m.set_vector(0x62, copy);
    Regs r;
    m.intr(0x62, r);
    EXPECT_EQ(calls, 1);
}

TEST(Handlers, VectorWithoutHandlerEndsTheProgramWithADiagnostic) {
    TestMachine tm;
    Machine& m = tm.m();
    m.set_vector(0x63, {0x3000, 0x0010});
    Regs r;
    // EXPECT_EXIT runs the call in a child process, so the test itself survives the exit with code
    // 255.
    EXPECT_EXIT(m.intr(0x63, r), ::testing::ExitedWithCode(255), "interrupt 63h points at 3000:0010");
}

TEST(Processes, EndRecordNamesChangedVectorsAndRestoresOwnHandlers) {
    TestMachine tm;
    Machine& m = tm.m();
    // Closes the process that is current, so the record examined below covers HOOKER alone. The
    // begin_process at the end leaves the machine with a current process again.
    m.end_process(TermType::normal, 0);
    FarPtr original = m.vector(0x1C);
    m.begin_process("HOOKER");
    m.hook_vector(0x1C, [](Regs&, const Chain&) {});
    m.set_vector(0x61, {0x1234, 0x0000});  // a data vector left changed
    m.end_process(TermType::normal, 0);
    const EndRecord* rec = m.last_end_record();
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->program, "HOOKER");
    // The record keeps one bit per vector: 1Ch is 28, so byte 3, bit 4; 61h is 97, so byte 12, bit
    // 1.
    EXPECT_TRUE(rec->vectors_changed[0x1C / 8] & (1 << (0x1C % 8)));
    EXPECT_TRUE(rec->vectors_restored[0x1C / 8] & (1 << (0x1C % 8)));
    EXPECT_TRUE(rec->vectors_changed[0x61 / 8] & (1 << (0x61 % 8)));
    // Vector 61h was set directly and not hooked, so it is reported as changed but not put back.
    EXPECT_FALSE(rec->vectors_restored[0x61 / 8] & (1 << (0x61 % 8)));
    EXPECT_EQ(end_record_vectors(*rec), "vectors 1C 61 left changed, 1C put back");
    // The trace's end event tells the same.
    const std::vector<TraceEntry> last = m.trace().since(m.trace().total() - 1);
    ASSERT_EQ(last.size(), 1u);
    ASSERT_EQ(TraceKind(last[0].kind), TraceKind::program_end);
    // A NUL separates the name from the note, so the length must be given: 6 + 1 + 39 = 46.
    // Without it the string would stop after HOOKER.
    EXPECT_EQ(m.trace().text_of(last[0]), std::string("HOOKER\0vectors 1C 61 left changed, 1C put back", 46));
    EXPECT_EQ(m.vector(0x1C), original);
    m.begin_process("TEST");
}

TEST(StateFile, AnotherLayoutIsRefusedWithAClearMessage) {
    TestMachine tm;
    std::string path = tm.session().paths().state();
    {
        // The inner scope closes the file before it is opened again below, where the altered
        // version must be refused.
        StateFile f = StateFile::open(path);
        f.header().layout_version = kLayoutVersion + 1;
    }
    try {
        StateFile::open(path);
        FAIL() << "opened a state file of another layout";
    } catch (const MachineError& e) {
        // The message has to tell the user which command makes a new state and which file was
        // refused.
        EXPECT_NE(std::string(e.what()).find("pcsim new"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST(Profile, BadProfilesNameFileLineAndKey) {
    struct Case {
        std::string text;
        std::string expect;
    } cases[] = {
        {"[memory]\nbase_kb = \"lots\"\n", "m.toml:2:11: memory.base_kb: expected an integer"},
        {"[memory\n", "m.toml:1:"},
        {"[nonsense]\n", "m.toml:1:1: unknown key \"nonsense\""},
        {"[memory]\nbase_kb = 1000\n", "memory.base_kb: must be between 64 and 640"},
    };
    for (const Case& c : cases) {
        try {
            Profile::parse(c.text, "m.toml");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const MachineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

TEST(Session, RefusedStartChangesNothing) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/pcsim-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    { std::ofstream(dir + "/machine.toml") << "[memory\n"; }
    SessionOptions o;
    o.machine_dir = dir;
    EXPECT_THROW(Session::open(o), MachineError);
    // The profile has to be read before the state is created; otherwise a typing error in it would
    // leave a half-made machine behind.
    EXPECT_FALSE(std::filesystem::exists(dir + "/state"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pcsim
