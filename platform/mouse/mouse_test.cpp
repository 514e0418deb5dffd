// The mouse driver: reset and presence, the hide counter and the drawn pointer, ranges, button
// information, the event subroutine and input from the key script and the terminal.

#include "platform/mouse/mouse.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/key_script_feed.hpp"
#include "platform/input/key_script.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/mouse/mouse_state.hpp"
#include "platform/runtime/terminal_frontend.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/terminal/key_decoder.hpp"

namespace pcsim {
namespace {

// Gives each test a machine with the driver installed and powered on. Tests call the driver
// through INT 33h as a program would, feed input through the public calls, and look at video
// memory, the driver's state or the recorded subroutine calls.
class MouseTest : public ::testing::Test {
  protected:
    // The profile is a parameter because mouse_power_on() reads the mouse's presence from it, so a
    // derived fixture has to choose it before this body runs.
    explicit MouseTest(const std::string& profile = testing::virtual_profile()) : tm_(profile) {
        install_mouse(m());
        mouse_power_on(m());
    }
    Machine& m() { return tm_.m(); }

    // Returns the registers as the driver left them; those it does not set still hold what was
    // passed in.
    Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.set_ax(ax);
        r.set_bx(bx);
        r.set_cx(cx);
        r.set_dx(dx);
        m().intr(0x33, r);
        return r;
    }
    // A row is 80 cells of two bytes, hence 160; the address holds for the colour text page at
    // B8000h that starts at offset 0.
    uint16_t cell(int row, int col) { return m().mem().read16(0xB8000 + uint32_t(row * 160 + col * 2)); }
    void put(int row, int col, uint16_t v) { m().mem().write16(0xB8000 + uint32_t(row * 160 + col * 2), v); }

    struct Call {
        uint16_t ax, bx, cx, dx;
        bool interrupts;
    };
    // Installs a recording event subroutine for the mask; returns the previous mask.
    uint16_t install(uint16_t mask) {
        // Records the registers and the interrupt flag at the moment of the call, since both can
        // differ by the time a test looks.
        FarPtr stub = m().make_stub([this](Regs& r, const Chain&) {
            calls_.push_back({r.ax(), r.bx(), r.cx(), r.dx(), m().interrupts_enabled()});
        });
        Regs r;
        // Function 14h installs like 0Ch but also hands back the old mask in CX, which is what
        // this helper returns.
        r.set_ax(0x14);
        r.set_cx(mask);
        r.es = stub.seg;
        r.set_dx(stub.off);
        m().intr(0x33, r);
        // Kept so that a test can compare the address the driver gives back on a later swap.
        stub_ = stub;
        return r.cx();
    }

    testing::TestMachine tm_;
    std::vector<Call> calls_;
    FarPtr stub_;
};

TEST_F(MouseTest, ResetAnswersTwoButtonsAndLeavesThePointerHiddenInTheMiddle) {
    Regs r = call(0x0000);
    EXPECT_EQ(r.ax(), 0xFFFF);
    EXPECT_EQ(r.bx(), 2);
    Regs p = call(0x0003);
    EXPECT_EQ(p.cx(), 320);
    // 25 rows make 200 pixels; half of that is 100, and the cell holding it starts at 96.
    EXPECT_EQ(p.dx(), 96);
    EXPECT_EQ(p.bx(), 0);
    EXPECT_EQ(mouse_state(m()).hide, -1);
    EXPECT_EQ(mouse_state(m()).drawn, 0);
}

class NoMouseTest : public MouseTest {
  protected:
    // Places a [mouse] section ahead of [video], so the driver finds present = false at power-on.
    NoMouseTest() : MouseTest(testing::virtual_profile("[video]", "[mouse]\npresent = false\n\n[video]")) {}
};

TEST_F(NoMouseTest, FunctionZeroAnswersNoDriver) {
    Regs r = call(0x0000);
    EXPECT_EQ(r.ax(), 0);
    EXPECT_EQ(r.bx(), 0);
    // An absent driver returns before it looks at the function number, so show must not draw
    // either.
    call(0x0001);
    EXPECT_EQ(mouse_state(m()).drawn, 0);
}

TEST_F(MouseTest, PointerIsDrawnOnlyWhileTheHideCounterIsZero) {
    put(0, 0, 0x1F41);
    call(0x0000);
    // Reset leaves the pointer at 320, 96; it is moved to the cell prepared above while still
    // hidden.
    call(0x0004, 0, 0, 0);
    call(0x0001);
    EXPECT_EQ(cell(0, 0), 0x6041) << "colours inverted, intensity and blink off";
    // Two hides take the counter from 0 to -2, so the first show below only reaches -1 and the
    // second brings the pointer back.
    call(0x0002);
    call(0x0002);
    EXPECT_EQ(cell(0, 0), 0x1F41);
    call(0x0001);
    EXPECT_EQ(cell(0, 0), 0x1F41) << "one hide still outstanding";
    call(0x0001);
    EXPECT_EQ(cell(0, 0), 0x6041);
    call(0x0001);
    EXPECT_EQ(mouse_state(m()).hide, 0) << "show never counts above zero";
    mouse_move_to_cell(m(), 5, 2);
    EXPECT_EQ(cell(0, 0), 0x1F41) << "the old cell comes back when the pointer moves";
    // Only the attribute is compared: 07h on a blank screen turns into 70h.
    EXPECT_EQ(cell(2, 5) & 0xFF00, (0x0720 ^ 0x7700) & 0xFF00);
}

TEST_F(MouseTest, ACellWrittenUnderThePointerKeepsWhatWasWritten) {
    call(0x0000);
    call(0x0004, 0, 80, 80);
    call(0x0001);
    // Pixel 80, 80 is cell 10, 10. The value differs from what the pointer left there, so the hide
    // must not restore the saved cell.
    put(10, 10, 0x4E58);
    call(0x0002);
    EXPECT_EQ(cell(10, 10), 0x4E58);
}

TEST_F(MouseTest, PositionStaysWithinTheRanges) {
    call(0x0000);
    struct Case {
        uint16_t fn, cx, dx;
        int16_t x, y;
    };
    // The cases run in order on one machine, and each starts from the ranges and position the one
    // before it left.
    const Case cases[] = {
        {0x0004, 700, 300, 639, 199},      // past the default ranges
        {0x0008, 399, 0, 639, 199},        // a range given backwards is taken in order
        {0x0004, 100, 350, 100, 350},      // within the new vertical range
        {0x0007, 200, 300, 200, 350},      // a new range pulls the pointer in
        {0x0004, 0xFFF0, 0xFFF0, 200, 0},  // negative positions
    };
    for (const Case& c : cases) {
        // Functions 7 and 8 take their range in CX and DX, the same registers function 4 uses for
        // the position, so one call form serves all cases.
        call(c.fn, 0, c.cx, c.dx);
        Regs p = call(0x0003);
        EXPECT_EQ(int16_t(p.cx()), c.x) << "function " << c.fn << " " << c.cx;
        EXPECT_EQ(int16_t(p.dx()), c.y) << "function " << c.fn << " " << c.dx;
    }
}

TEST_F(MouseTest, ButtonPressAndReleaseInformationCountsSinceTheLastCall) {
    call(0x0000);
    // Cell 3, 4 is pixel 24, 32, where the first press and the only release happen; the second
    // press comes at cell 6, 7, pixel 48, 56.
    mouse_move_to_cell(m(), 3, 4);
    mouse_button(m(), MouseButton::left, true);
    mouse_button(m(), MouseButton::left, false);
    mouse_move_to_cell(m(), 6, 7);
    mouse_button(m(), MouseButton::left, true);
    Regs p = call(0x0005, 0);
    EXPECT_EQ(p.ax(), 1) << "left held now";
    // Both presses are counted, but the position is that of the last one.
    EXPECT_EQ(p.bx(), 2);
    EXPECT_EQ(p.cx(), 48);
    EXPECT_EQ(p.dx(), 56);
    // The call before cleared the count.
    EXPECT_EQ(call(0x0005, 0).bx(), 0);
    Regs q = call(0x0006, 0);
    EXPECT_EQ(q.bx(), 1);
    // The release position is stored apart from the press position, so the later move and press
    // did not change it.
    EXPECT_EQ(q.cx(), 24);
    EXPECT_EQ(call(0x0005, 1).bx(), 0) << "the right button was never pressed";
}

TEST_F(MouseTest, EventSubroutineGetsTheEventsOfItsMaskAtTheIdlePointOnly) {
    call(0x0000);
    // Mask 0006h takes the left button's press (02h) and release (04h); the previous mask is 0
    // after a reset.
    EXPECT_EQ(install(0x0006), 0);
    mouse_move_to_cell(m(), 2, 3);  // a move: not in the mask
    mouse_button(m(), MouseButton::left, true);
    mouse_button(m(), MouseButton::right, true);  // right: not in the mask
    mouse_button(m(), MouseButton::left, false);
    EXPECT_TRUE(calls_.empty()) << "nothing is called before the idle point";
    m().idle();
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].ax, 0x02);
    // The right button went down before delivery, yet BX shows only the left one, because each
    // event carries the button state of its own moment.
    EXPECT_EQ(calls_[0].bx, 0x01);
    EXPECT_EQ(calls_[0].cx, 16);
    EXPECT_EQ(calls_[0].dx, 24);
    EXPECT_TRUE(calls_[0].interrupts);
    EXPECT_EQ(calls_[1].ax, 0x04);
    EXPECT_EQ(calls_[1].bx, 0x02) << "the right button is still down";
}

TEST_F(MouseTest, NothingIsCalledWhileInterruptsAreOff) {
    call(0x0000);
    install(0x00FF);
    mouse_button(m(), MouseButton::left, true);
    // The event is already queued; the idle point with interrupts off must keep it, not drop it,
    // so that the later one delivers it.
    m().cli();
    m().idle();
    EXPECT_TRUE(calls_.empty());
    m().sti();
    m().idle();
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(MouseTest, SwapGivesBackThePreviousSubroutineAndResetForgetsIt) {
    call(0x0000);
    install(0x001F);
    FarPtr first = stub_;
    Regs r;
    r.set_ax(0x14);
    r.set_cx(0x0001);
    // A made-up address that is never called: no input follows, and the reset clears it.
    r.es = 0x1234;
    r.set_dx(0x5678);
    m().intr(0x33, r);
    EXPECT_EQ(r.cx(), 0x001F);
    EXPECT_EQ(r.es, first.seg);
    EXPECT_EQ(r.dx(), first.off);
    call(0x0000);
    EXPECT_EQ(mouse_state(m()).handler_seg, 0);
    EXPECT_EQ(mouse_state(m()).event_mask, 0);
}

TEST_F(MouseTest, KeyScriptItemsMoveAndPressInTextCells) {
    call(0x0000);
    install(0x00FF);
    auto parsed = input::parse_key_script("mouse move 10 5 mouse click left mouse dblclick right", "keys");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    for (const auto& e : parsed.script().events) release_device_event(m(), e);
    // The events only queue up here; the subroutine sees them at the idle points that follow.
    for (int i = 0; i < 10; ++i) m().idle();
    std::vector<uint16_t> bits;
    for (const auto& c : calls_) bits.push_back(c.ax);
    // One move, a left press and release, then two right pairs for the double click.
    EXPECT_EQ(bits, (std::vector<uint16_t>{0x01, 0x02, 0x04, 0x08, 0x10, 0x08, 0x10}));
    EXPECT_EQ(calls_[0].cx, 80);
    EXPECT_EQ(calls_[0].dx, 40);
}

TEST_F(MouseTest, TerminalReportsMoveThenPress) {
    call(0x0000);
    install(0x00FF);
    using R = terminal::MouseReport;
    // A press in a new cell gives two events, the move first, so the program sees the button go
    // down at the reported place.
    mouse_from_terminal(m(), R{R::Action::Press, R::Button::Left, 7, 9, false, false, false});
    mouse_from_terminal(m(), R{R::Action::Motion, R::Button::None, 8, 9, false, false, false});
    // The pointer is already in this cell, so only the release is queued; the wheel report after
    // it adds nothing.
    mouse_from_terminal(m(), R{R::Action::Release, R::Button::Left, 8, 9, false, false, false});
    mouse_from_terminal(m(), R{R::Action::WheelUp, R::Button::None, 8, 9, false, false, false});
    for (int i = 0; i < 10; ++i) m().idle();
    std::vector<uint16_t> bits;
    for (const auto& c : calls_) bits.push_back(c.ax);
    EXPECT_EQ(bits, (std::vector<uint16_t>{0x01, 0x02, 0x01, 0x04}));
    // Column 8 times 8 pixels.
    EXPECT_EQ(calls_.back().cx, 64);
}

}  // namespace
}  // namespace pcsim
