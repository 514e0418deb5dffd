// The terminal's keys and mouse reports at the machine: key events of a terminal that reports
// releases reach the keyboard as makes and breaks (held keys repeat in machine time), and mouse
// reports move the PS/2 mouse by the pixels a cell covers.
#include "platform/runtime/terminal_frontend.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/kbc8042.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/terminal/key_decoder.hpp"

namespace pcsim {
namespace {

using namespace kbc;
using Bytes = std::vector<uint8_t>;
using input::Key;

class Frontend : public ::testing::Test {
  protected:
    Frontend() {
        m().core().run_flags &= ~kRunHeadless;
        m().cli();
        command_byte(0x44);  // polled, no translation changes
    }
    Machine& m() { return tm_.m(); }
    void command_byte(uint8_t v) {
        m().out8(kCommandPort, kWriteCommandByte);
        m().out8(kDataPort, v);
    }
    // What the controller delivers over `span_ns` of machine time.
    Bytes output(uint64_t span_ns = 50'000'000) {
        Bytes out;
        const uint64_t end = m().now() + span_ns;
        while (m().now() < end) {
            if (m().in8(kStatusPort) & kStatusOutputFull) out.push_back(m().in8(kDataPort));
        }
        return out;
    }
    Bytes packet() {
        m().out8(kCommandPort, kWriteAux);
        m().out8(kDataPort, 0xEB);
        return output();
    }
    void key(Key k, bool down) { key_from_terminal(m(), terminal::KeyEvent{k, down}); }

  private:
    testing::TestMachine tm_{testing::virtual_profile()};
};

TEST_F(Frontend, KeyEventsAreMakesAndBreaks) {
    key(Key::Shift, true);
    key(Key::A, true);
    key(Key::A, false);
    key(Key::Shift, false);
    EXPECT_EQ(output(), (Bytes{0x2A, 0x1E, 0x9E, 0xAA})) << "a modifier alone is a key";
    key(Key::Up, true);
    key(Key::Up, false);
    EXPECT_EQ(output(), (Bytes{0xE0, 0x48, 0xE0, 0xC8}));
    key(Key::Pause, true);
    key(Key::Pause, false);
    EXPECT_EQ(output(300'000'000), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5})) << "no break, no repeat";
    key(Key::PrtSc, true);
    key(Key::PrtSc, false);
    EXPECT_EQ(output(), (Bytes{0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}));
}

TEST_F(Frontend, AHeldKeyRepeatsInMachineTime) {
    key(Key::Space, true);
    // The default rate 2Bh: the make, 500 ms, then about 10.9 a second.
    Bytes held = output(1'500'000'000);
    key(Key::Space, false);
    Bytes rest = output();
    EXPECT_NEAR(double(held.size()), 1 + 11, 1);
    for (uint8_t b : held) EXPECT_EQ(b, 0x39);
    EXPECT_EQ(rest, Bytes{0xB9});
    EXPECT_TRUE(output(1'000'000'000).empty()) << "nothing after the break";
}

TEST_F(Frontend, MouseReportsMoveThePs2MouseByTheCellsPixels) {
    using R = terminal::MouseReport;
    EXPECT_EQ(packet(), (Bytes{0xFA, 0x08, 0x00, 0x00}));
    // From the centre cell (40, 12): 3 cells right and 2 down at 8 counts a cell, left held.
    mouse_from_terminal(m(), R{R::Action::Press, R::Button::Left, 43, 14, false, false, false});
    EXPECT_EQ(packet(), (Bytes{0xFA, 0x29, 24, uint8_t(-16)}));
    mouse_from_terminal(m(), R{R::Action::Release, R::Button::Left, 42, 14, false, false, false}, 16, 19);
    EXPECT_EQ(packet(), (Bytes{0xFA, 0x18, uint8_t(-16), 0x00})) << "16 pixels a column, left";
    mouse_from_terminal(m(), R{R::Action::WheelUp, R::Button::None, 10, 1, false, false, false});
    EXPECT_EQ(packet(), (Bytes{0xFA, 0x08, 0x00, 0x00})) << "the wheel moves nothing";
}

TEST_F(Frontend, CellPixelsFollowThePictureShown) {
    EXPECT_EQ(cell_pixels(m(), 80, 25).per_column, 8) << "text: 640 x 200";
    EXPECT_EQ(cell_pixels(m(), 80, 25).per_row, 8);
    Regs r;
    r.set_ax(0x0012);
    m().intr(0x10, r);
    const CellPixels at_80x25 = cell_pixels(m(), 80, 25);
    EXPECT_EQ(at_80x25.per_column, 8);
    EXPECT_EQ(at_80x25.per_row, 19) << "480 rows on 25";
    const CellPixels at_160x60 = cell_pixels(m(), 160, 60);
    EXPECT_EQ(at_160x60.per_column, 4);
    EXPECT_EQ(at_160x60.per_row, 8);
}

}  // namespace
}  // namespace pcsim
