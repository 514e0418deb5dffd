// The trace ring and its text area: what stays, what is written over, and where the default
// machine lies.
#include "platform/machine/trace.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/machine/machine_dir.hpp"
#include "platform/machine/program_trace.hpp"

namespace pcsim {
namespace {

class TraceRingTest : public ::testing::Test {
  protected:
    TraceRingTest() { trace.set_enabled(true); }
    std::unique_ptr<TraceRing> ring = std::make_unique<TraceRing>();
    Trace trace{ring.get()};
};

TEST_F(TraceRingTest, KeepsTheLastQuarterMillionEvents) {
    static_assert(kTraceCapacity >= 256 * 1024);
    for (uint32_t i = 0; i < kTraceCapacity + 10; ++i) trace.record(i, TraceKind::port_in, 0x40, i);
    std::vector<TraceEntry> all = trace.since(0);
    ASSERT_EQ(all.size(), kTraceCapacity);
    EXPECT_EQ(all.front().value, 10u);
    EXPECT_EQ(all.back().value, kTraceCapacity + 9);
}

TEST_F(TraceRingTest, TextsReadBackUntilLaterTextsWriteOverThem) {
    trace_program_start(trace, 5, "B:\\TESTHUB.EXE", " /E");
    const TraceEntry start = trace.since(0).back();
    EXPECT_EQ(start.kind, uint8_t(TraceKind::program_start));
    EXPECT_EQ(trace.text_of(start), std::string("B:\\TESTHUB.EXE\0 /E", 18));

    EndRecord rec{};
    std::memcpy(rec.program, "TESTHUB.EXE", 11);
    ProgramEndEvent ev = program_end_event(rec, TermType::ctrl_c, 3);
    EXPECT_EQ(ev.name, "TESTHUB.EXE");
    ev.left_changed = "vectors 1C";
    trace_program_end(trace, 6, ev);
    const TraceEntry end = trace.since(0).back();
    EXPECT_EQ(end.port, 3);
    EXPECT_EQ(end.width, uint8_t(TermType::ctrl_c));
    EXPECT_EQ(trace.text_of(end), std::string("TESTHUB.EXE\0vectors 1C", 22));

    // A text longer than the most kept is cut; enough later texts write over the first ones.
    const std::string long_name(5000, 'N');
    trace.record_text(7, TraceKind::file, 0, uint8_t(TraceFileOp::open), long_name);
    EXPECT_EQ(trace.text_of(trace.since(0).back()), long_name.substr(0, kTraceTextMax));
    for (size_t written = 0; written <= kTraceTextCapacity; written += kTraceTextMax + 2)
        trace.record_text(8, TraceKind::file, 0, uint8_t(TraceFileOp::open), long_name);
    EXPECT_FALSE(trace.text_of(start));
    EXPECT_FALSE(trace.text_of(end));
    EXPECT_EQ(trace.text_of(trace.since(0).back()), long_name.substr(0, kTraceTextMax));
    // An entry whose place is not a text's (damaged, or never one) reads as none.
    TraceEntry odd = trace.since(0).back();
    odd.value += 7;
    EXPECT_FALSE(trace.text_of(odd));
}

TEST(DefaultMachine, TheBuildOfACheckoutUsesTheCheckoutsMachine) {
    // This test program lies in the checkout's build, as pcsim does.
    const std::filesystem::path checkout = std::filesystem::canonical(EISA_CHECKOUT_DIR);
    EXPECT_EQ(default_machine_dir(), (checkout / "machines" / "default").string());
}

}  // namespace
}  // namespace pcsim
