// The CMOS access module's port sequences: 8Dh first, 0Dh last, interrupts off between, a delay
// after each access, the caller's interrupt flag restored.

#include "apps/mainmenu/cmos_access.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/device.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"

namespace mainmenu {
namespace {

constexpr uint16_t kDelayPort = 0xED;

// Records each delay (a write to port EDh) with the interrupt flag at that moment.
class DelayProbe : public pcsim::Device {
  public:
    explicit DelayProbe(pcsim::Machine& m) : m_(m) {}
    const char* name() const override { return "delay probe"; }
    void claim(pcsim::Machine& m) override { m.bus().claim(kDelayPort, kDelayPort, this); }
    void out8(uint16_t, uint8_t) override { if_at_delay.push_back(m_.interrupts_enabled()); }
    std::vector<bool> if_at_delay;

  private:
    pcsim::Machine& m_;
};

class CmosAccess : public ::testing::Test {
  protected:
    CmosAccess() : probe(*m.add_device(std::make_unique<DelayProbe>(m))) {}

    // The accesses of `call` as text: "o70=8D", "i71", "D" for a delay; interrupts noted as "cli"
    // where the delays show them switched off and "sti" where on again.
    std::string run(const std::function<void()>& call, bool caller_if) {
        caller_if ? m.sti() : m.cli();
        probe.if_at_delay.clear();
        const uint64_t from = m.trace().total();
        call();
        EXPECT_EQ(m.interrupts_enabled(), caller_if) << "the caller's interrupt flag is restored";
        std::string out;
        size_t delay = 0;
        bool shown_if = caller_if;
        for (const pcsim::TraceEntry& e : m.trace().since(from)) {
            char buf[16];
            if (e.kind == uint8_t(pcsim::TraceKind::port_out) && e.port == kDelayPort) {
                bool now = probe.if_at_delay.at(delay++);
                if (now != shown_if) out += now ? "sti " : "cli ";
                shown_if = now;
                out += "D ";
                continue;
            }
            if (e.kind == uint8_t(pcsim::TraceKind::port_out)) {
                std::snprintf(buf, sizeof buf, "o%02X=%02X ", e.port, e.value);
            } else if (e.kind == uint8_t(pcsim::TraceKind::port_in)) {
                std::snprintf(buf, sizeof buf, "i%02X ", e.port);
            } else {
                continue;
            }
            out += buf;
        }
        if (!out.empty()) out.pop_back();
        return out;
    }
    pcsim::testing::TestMachine tm_;
    pcsim::Machine& m = tm_.m();
    DelayProbe& probe;
};

// In the frame: 8Dh selected with a delay, 71h read (writers delay again); interrupts go off before
// the register is selected ("cli" shows at the first delay that sees them off); at the end 0Dh
// selected, 71h read, a delay, then the caller's flag back.
const std::string kOpenRead = "o70=8D D i71";
const std::string kOpenWrite = "o70=8D D i71 D";
const std::string kClose = "o70=0D D i71 D";

TEST_F(CmosAccess, EachRoutineKeepsTheFrameAndPassesTheRegisterAsGiven) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string expect;
    } cases[] = {
        {"read", [] { cmos_read(0x26); }, kOpenRead + " o70=26 cli D i71 D " + kClose},
        {"read of 8Eh", [] { cmos_read(0x8E); }, kOpenRead + " o70=8E cli D i71 D " + kClose},
        {"read of a 16-bit register", [] { cmos_read(0x1226); }, kOpenRead + " o70=26 cli D i71 D " + kClose},
        {"write", [] { cmos_write(0x1A5, 0x40); }, kOpenWrite + " o70=40 cli D o71=A5 D " + kClose},
        {"word", [] { cmos_write_word(0x1234, 0x2E); },
         kOpenWrite + " o70=2E cli D o71=12 D o70=2F D o71=34 D " + kClose},
        {"word wrapping in 8 bits", [] { cmos_write_word(0xABCD, 0xFF); },
         kOpenWrite + " o70=FF cli D o71=AB D o70=00 D o71=CD D " + kClose},
    };
    for (const Case& c : cases) {
        for (bool caller_if : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (caller_if ? " with interrupts on" : " with interrupts off"));
            std::string expect = c.expect;
            if (!caller_if) expect.erase(expect.find(" cli"), 4);
            EXPECT_EQ(run(c.call, caller_if), expect);
        }
    }
}

TEST_F(CmosAccess, TheWordWriteAndTheChecksumLeaveTheirBytes) {
    cmos_write_word(0x1234, 0x2E);
    EXPECT_EQ(cmos_read(0x2E), 0x12);
    EXPECT_EQ(cmos_read(0x2F), 0x34);

    cmos_write(0x77, 0x22);
    uint16_t sum = 0;
    for (uint16_t r = 0x10; r <= 0x2D; ++r) sum = uint16_t(sum + (r == 0x22 ? 0 : cmos_read(r)));
    cmos_clear_and_checksum();
    EXPECT_EQ(cmos_read(0x22), 0);
    EXPECT_EQ(cmos_read(0x2E) << 8 | cmos_read(0x2F), sum) << "the sum without 22h's old value";
    EXPECT_EQ(m.in8(0x70) & 0x7F, 0x0D) << "the index is left on 0Dh";
}

TEST_F(CmosAccess, AListIsWrittenInOrderInOneStretchAndBadCountsWriteNothing) {
    // 128 pairs at 3000:0000: registers 40h-7Fh twice over, the second value wins.
    const pcsim::FarPtr list{0x3000, 0};
    for (int i = 0; i < 128; ++i) {
        pcsim::pokeb(list + uint16_t(2 * i), uint8_t(0x40 + i % 64));
        pcsim::pokeb(list + uint16_t(2 * i + 1), uint8_t(i));
    }
    std::string expect = kOpenWrite;
    for (int i = 0; i < 128; ++i) {
        char buf[40];
        std::snprintf(buf, sizeof buf, " o70=%02X%s D o71=%02X D", 0x40 + i % 64, i ? "" : " cli", i);
        expect += buf;
    }
    EXPECT_EQ(run([&] { cmos_write_list(list, 128); }, true), expect + " " + kClose);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(cmos_read(uint16_t(0x40 + i)), 64 + i);

    EXPECT_EQ(run([&] { cmos_write_list(list, 0x0101); }, true),
              kOpenWrite + " o70=40 cli D o71=00 D " + kClose)
        << "the count's low byte";
    EXPECT_EQ(run([&] { cmos_write_list(list, 0); }, true), "");
    EXPECT_EQ(run([&] { cmos_write_list(list, 129); }, true), "");
}

}  // namespace
}  // namespace mainmenu
