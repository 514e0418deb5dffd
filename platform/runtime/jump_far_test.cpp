// The far jump: the ROM's reset vector, far JMPs followed to the handler they reach, and a handler
// that returns.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/machine/stub_ids.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::TestMachine;

// Thrown out of a handler to get back to the test, since a far jump has no return; the text
// carries what the handler saw.
struct Reached : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void far_jump_at(Machine& m, FarPtr at, FarPtr to) {
    // Opcode EAh, then offset and segment, low bytes first: 6000:0020 is written as EA 20 00 00
    // 60.
    const uint8_t bytes[] = {0xEA, uint8_t(to.off), uint8_t(to.off >> 8), uint8_t(to.seg),
                             uint8_t(to.seg >> 8)};
    for (uint16_t i = 0; i < sizeof bytes; ++i) m.poke8(at + i, bytes[i]);
}

TEST(JumpFar, TheResetVectorJumpsToThePowerOnEntry) {
    TestMachine tm;
    // This is JMP F000:E05B, placed at FFFF:0000 where the processor starts after a reset.
    const uint8_t jump[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};
    for (uint16_t i = 0; i < sizeof jump; ++i) EXPECT_EQ(tm.m().peek8(FarPtr{0xFFFF, 0} + i), jump[i]) << i;
    std::optional<StubInfo> entry = read_stub(tm.m().mem(), FarPtr{0xF000, 0xE05B}.linear());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, kBiosPowerOnEntry);
    EXPECT_EQ(entry->owner, 0);
}

TEST(JumpFar, FollowsFarJumpsToTheHandlerTheyReach) {
    TestMachine tm;
    Machine& m = tm.m();
    FarPtr handler = m.make_stub([](Regs& r, const Chain&) { throw Reached(std::to_string(r.cs)); });
    // Two jumps in a row, so following only the first would not reach the handler.
    far_jump_at(m, {0x5000, 0x10}, {0x6000, 0x20});
    far_jump_at(m, {0x6000, 0x20}, handler);
    Regs r;
    try {
        m.jump_far({0x5000, 0x10}, r);
    } catch (const Reached& e) {
        EXPECT_EQ(e.what(), std::to_string(handler.seg)) << "CS is the handler's segment";
    }
    m.free_stub(handler);
}

TEST(JumpFar, AHandlerThatReturnsEndsTheProgram) {
    TestMachine tm;
    Machine& m = tm.m();
    FarPtr handler = m.make_stub([](Regs&, const Chain&) {});
    std::string message;
    // Throwing here brings control back to the test after the message is kept.
    m.set_fatal_handler([&message](const std::string& text) {
        message = text;
        throw Reached(text);
    });
    Regs r;
    EXPECT_THROW(m.jump_far(handler, r), Reached);
    EXPECT_NE(message.find("returned"), std::string::npos) << message;
    // A jump to itself never reaches a handler, so the following of jumps has to give up at some
    // point.
    far_jump_at(m, {0x5000, 0x10}, {0x5000, 0x10});
    EXPECT_THROW(m.jump_far({0x5000, 0x10}, r), Reached);
    EXPECT_NE(message.find("far jumps without end"), std::string::npos) << message;
    // The handler refers to the local message, so it is removed before that goes out of scope.
    m.set_fatal_handler({});
    m.free_stub(handler);
}

}  // namespace
}  // namespace pcsim
