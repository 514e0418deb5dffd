// Every cui_error the entry points give, and what the library leaves behind: the INT 1Bh and 1Ch
// vectors, the mouse driver's event subroutine, Ctrl-Break checking, the video mode and cursor, on
// each way out.

#include "cui/test_support.hpp"
#include "platform/mouse/mouse_state.hpp"

namespace cuitest {
namespace {

// Starts the library for each test. The check is an EXPECT because a fatal assertion cannot be
// used in a constructor.
class CuiErrors : public CuiTest {
  protected:
    CuiErrors() { EXPECT_EQ(cui_init(0), 0); }
};

// Follows one handle through its life: created, displayed, covered by a panel, uncovered and
// closed. The same calls are refused or accepted according to that state.
TEST_F(CuiErrors, InvalidHandles) {
    cui_field_def* f = field(kCuiText, "A", buffer("", 4), 4, 4);
    cui_group_def* g = group(nullptr, {f});
    cui_handle a = cui_create(kCuiDialog, 0, "A", nullptr, g, ok_cancel());
    cui_result r{};
    // A marker value, so that a write to the record by the refused call would show.
    r.code = 77;
    EXPECT_EQ(cui_run(a, &r), kCuiBadHandle) << "not displayed yet";
    EXPECT_EQ(r.code, 77) << "the record is not touched";
    EXPECT_EQ(cui_set(a, kCuiSetTitle, (void*)"x"), kCuiBadHandle) << "not displayed yet";
    ASSERT_EQ(cui_display(a), 0);
    EXPECT_EQ(cui_display(a), kCuiBadHandle) << "already displayed";
    // The panel goes on top of the dialog, which makes the dialog a valid handle that is not the
    // top screen.
    cui_handle b = cui_create(kCuiPanel, 0, "Panel", nullptr, group("Text", {}), nullptr);
    ASSERT_EQ(cui_display(b), 0);
    EXPECT_EQ(cui_run(b, &r), kCuiBadHandle) << "a panel cannot be run";
    cui_geometry geo{};
    struct Case {
        const char* what;
        int16_t result;
    };
    // The calls run here, in order, as the array is filled, and their results are compared
    // afterwards. Handles start at 100, so 99 lies below the range, and 150 has not been given
    // out.
    const Case cases[] = {
        {"run", cui_run(a, &r)},
        {"display", cui_display(a)},
        {"close", cui_close(a)},
        {"set", cui_set(a, kCuiSetTitle, (void*)"x")},
        {"modify", cui_modify(a, 1, &geo)},
        {"query 1", cui_query(a, 1, &geo)},
        {"close 99", cui_close(99)},
        {"close 150", cui_close(150)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, kCuiBadHandle) << c.what << ": not the top screen";
    cui_display_info info{};
    EXPECT_EQ(cui_query(a, 0, &info), 0) << "operation 0 takes any handle";
    // The panel has to go first, since a covered screen cannot be closed. That the dialog then
    // closes with 0 shows that the refused close above left it intact.
    ASSERT_EQ(cui_close(b), 0);
    ASSERT_EQ(cui_close(a), 0);
    EXPECT_EQ(cui_run(a, &r), kCuiBadHandle) << "closed";
    EXPECT_EQ(cui_close(a), kCuiBadHandle);
}

// A budget of -1 lifts the limit and 0 refuses any allocation. Each failure is followed by a call
// with the limit lifted, to show that the library is still usable.
TEST_F(CuiErrors, InsufficientMemory) {
    cui_field_def* f = field(kCuiText, "A", buffer("", 4), 4, 4);
    Services::get().budget = 100;
    EXPECT_EQ(cui_create(kCuiDialog, 0, "A", nullptr, group(nullptr, {f}), ok_cancel()), kCuiNoMemory);
    EXPECT_TRUE(Services::get().live.empty()) << "nothing stays allocated";
    Services::get().budget = -1;
    // The first handle is 100, so getting it here proves that the failed cui_create gave its slot
    // back.
    cui_handle a = cui_create(kCuiDialog, 0, "A", nullptr, group(nullptr, {f}), ok_cancel());
    EXPECT_EQ(a, 100) << "no slot stayed marked";
    Services::get().budget = 0;
    EXPECT_EQ(cui_display(a), kCuiNoMemory) << "no room for the background";
    Services::get().budget = -1;
    // The same handle can be displayed after the failure, without being created again.
    ASSERT_EQ(cui_display(a), 0);
    Services::get().budget = 0;
    EXPECT_EQ(cui_set(a, kCuiSetGroups, group(nullptr, {field(kCuiText, "B", buffer("", 4), 4, 4)})),
              kCuiNoMemory);
    Services::get().budget = -1;
    ASSERT_EQ(cui_close(a), 0);
    // A warning box is shown even without memory for its background.
    cui_handle w = cui_create(kCuiWarningBox, 0, "Warning", nullptr, group("Text", {}), ok_cancel());
    Services::get().budget = 0;
    EXPECT_EQ(cui_display(w), 0);
    Services::get().budget = -1;
}

// The two foreign definitions are zeroed records that belong to no screen, so they can be told
// from the dialog's own by address alone.
TEST_F(CuiErrors, InvalidOperationsScreenTypeGroupsAndFields) {
    cui_field_def* f = field(kCuiText, "A", buffer("", 4), 4, 4);
    cui_group_def* g = group(nullptr, {f});
    cui_field_def foreign_field{};
    cui_group_def foreign_group{};
    cui_handle a = cui_create(kCuiDialog, 0, "A", nullptr, g, ok_cancel());
    cui_geometry geo{};
    EXPECT_EQ(cui_query(a, 2, &geo), kCuiBadOperation);
    // A null record is reported as a bad operation, the same code as an unknown operation number.
    EXPECT_EQ(cui_query(a, 1, nullptr), kCuiBadOperation);
    EXPECT_EQ(cui_modify(a, 4, &geo), kCuiBadOperation);
    EXPECT_EQ(cui_modify(a, 1, nullptr), kCuiBadOperation);
    cui_group_colours gc{&foreign_group, 1, 2};
    cui_field_colours fc{&foreign_field, 1, 2, 3};
    EXPECT_EQ(cui_modify(a, 2, &gc), kCuiBadGroup);
    EXPECT_EQ(cui_modify(a, 3, &fc), kCuiBadField);
    // Just the pointer changes, so the earlier refusal was about the field and not about the
    // colours.
    fc.field = f;
    EXPECT_EQ(cui_modify(a, 3, &fc), 0);
    // Thirty rows do not fit a 25-row display. The call is refused, yet the corrected top and left
    // are still written into the caller's record.
    cui_geometry big{0, 0, 0, 0, 0, 30, 80, 2, nullptr};
    EXPECT_EQ(cui_modify(a, 1, &big), kCuiBadScreenSize);
    EXPECT_EQ(big.top, 3) << "the record's top is raised to 3";
    EXPECT_EQ(big.left, 1);
    cui_geometry fits{5, 5, 0, 0, 0, 10, 30, 1, nullptr};
    EXPECT_EQ(cui_modify(a, 1, &fits), 0);
    ASSERT_EQ(cui_display(a), 0);
    // The record accepted a moment ago is now refused, so the reason is the display and not its
    // contents.
    EXPECT_EQ(cui_modify(a, 1, &fits), kCuiBadOperation) << "after display";
    EXPECT_EQ(ch(5, 5), 0xDA) << "single frame from the modified geometry";
    EXPECT_EQ(cui_set(a, kCuiSetField, &foreign_field), kCuiBadField);
    EXPECT_EQ(cui_set(a, kCuiSetFocusField, &foreign_field), kCuiBadField);
    EXPECT_EQ(cui_set(a, kCuiSetGroup, &foreign_group), kCuiBadGroup);
    EXPECT_EQ(cui_set(a, kCuiSetFocusGroup, &foreign_group), kCuiBadGroup);
    // Differs from cui_query and cui_modify, which report an unknown operation as an error.
    EXPECT_EQ(cui_set(a, 9, nullptr), 0) << "an unknown operation does nothing";
    // The first main screen is not displayed; its existence is enough to have a second one
    // refused.
    cui_handle main = cui_create(kCuiMainScreen, 0, "M", nullptr, nullptr, nullptr);
    ASSERT_GE(main, 100);
    EXPECT_EQ(cui_create(kCuiMainScreen, 0, "M", nullptr, nullptr, nullptr), kCuiBadScreenType);
    EXPECT_EQ(cui_create(7, 0, "M", nullptr, nullptr, nullptr), kCuiBadScreenType);
}

// Checks each change by reading the display back, where find_row gives -1 for text that is not
// there, and then by running the dialog.
TEST_F(CuiErrors, SetOperationsChangeTheScreen) {
    char* a = buffer("one", 8);
    cui_field_def* f = field(kCuiText, "A", a, 8, 8);
    cui_field_def* f2 = field(kCuiText, "B", buffer("", 8), 8, 8);
    cui_handle h = dialog({f, f2}, "Before");
    ASSERT_EQ(cui_set(h, kCuiSetTitle, (void*)"After!"), 0);
    EXPECT_GE(find_row(" After! "), 0);
    // Writes into the field's own buffer behind the library's back; kCuiSetField then has the new
    // text drawn.
    std::strcpy(a, "two");
    ASSERT_EQ(cui_set(h, kCuiSetField, f), 0);
    EXPECT_GE(find_row("A two"), 0);
    ASSERT_EQ(cui_set(h, kCuiSetFocusField, f2), 0);
    keys("\"b\" Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.field, f2);
    // 0x1C0D is Enter as the BIOS gives it, scan code 0x1C and character 0x0D, so the Enter sent
    // below returns this button's code 5.
    ASSERT_EQ(cui_set(h, kCuiSetButtons, buttons({button("Yes", 5, 0x1C0D)})), 0);
    EXPECT_GE(find_row("\x10Yes\x11"), 0);
    keys("Enter");
    EXPECT_EQ(run(h).code, 5);
    cui_field_def* g = field(kCuiText, "New", buffer("", 8), 8, 8);
    ASSERT_EQ(cui_set(h, kCuiSetGroups, group(nullptr, {g})), 0);
    EXPECT_GE(find_row("New"), 0);
    // The old group's text has to be gone, not just overdrawn where the new field lies.
    EXPECT_EQ(find_row("A two"), -1);
    keys("Enter");
    EXPECT_EQ(run(h).field, g);
}

// Builds its own machine instead of using the fixture, because it needs an EGA with a monochrome
// monitor.
TEST(CuiInit, RefusedVideoModeBeepsTwiceAndTakesNothing) {
    std::string profile = pcsim::testing::virtual_profile("adapter = \"vga\"", "adapter = \"ega\"");
    auto at = profile.find("monitor = \"color\"");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of the text found, quotes included.
    profile.replace(at, 17, "monitor = \"mono\"");
    pcsim::testing::TestMachine tm(profile);
    pcsim::install_mouse(tm.m());
    pcsim::mouse_power_on(tm.m());
    cui_set_services(test_services());
    // Taken after the mouse driver is installed, so the driver's own vectors do not count as
    // changes.
    std::vector<pcsim::FarPtr> before;
    for (int v = 0; v < 256; ++v) before.push_back(tm.m().vector(uint8_t(v)));
    // The EGA's monochrome graphics mode, which the library does not use and cannot leave for mode 3.
    tm.m().mem().write8(0x449, 0x0F);
    // Marks the place in the trace, so that tones from before the call are not counted.
    uint64_t from = tm.m().core().trace.total;
    EXPECT_EQ(cui_init(0), kCuiBadVideoMode);
    std::vector<uint32_t> hz;
    for (const auto& t : pcsim::tone_log(tm.m().trace(), tm.m().now(), from))
        if (t.hz) hz.push_back(t.hz);
    ASSERT_EQ(hz.size(), 2u);
    // The timer divides 1193182 Hz by a whole number: 596 gives about 2002 Hz and 597 about 1999,
    // both within the margin of 3.
    for (uint32_t f : hz) EXPECT_NEAR(f, 2000, 3) << "the timer's divisor for 2000 Hz";
    for (int v = 0; v < 256; ++v) EXPECT_EQ(tm.m().vector(uint8_t(v)), before[size_t(v)]) << "vector " << v;
    EXPECT_EQ(pcsim::mouse_state(tm.m()).handler_seg, 0);
}

// What the library takes and gives back on each way out.
struct WayOut {
    const char* name;
    void (*out)();
    // True when the display should be back at 25 rows; false when the 50 rows and the dialog
    // should still be there.
    bool restores_screen;
};

const WayOut kWaysOut[] = {
    {"shutdown", cui_shutdown, true},
    {"exit_shutdown", cui_exit_shutdown, false},
};

// Test names carry the case rather than its bytes.
void PrintTo(const WayOut& c, std::ostream* os) {
    *os << c.name;
}

class CuiWaysOut : public CuiTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(CuiWaysOut, VectorsMouseHandlerAndBreakCheckingComeBack) {
    // Turns Ctrl-Break checking on first. The library turns it off, so reading 1 at the end proves
    // that the old setting came back.
    pcsim::Regs brk;
    brk.set_ax(0x3301);
    brk.set_dl(1);
    m().intr(0x21, brk);
    const pcsim::FarPtr v1b = m().vector(0x1B), v1c = m().vector(0x1C);

    ASSERT_EQ(cui_init(kCuiInitLongScreen), 0);
    EXPECT_NE(m().vector(0x1B), v1b);
    EXPECT_NE(m().vector(0x1C), v1c);
    EXPECT_NE(pcsim::mouse_state(m()).handler_seg, 0) << "the library's event subroutine";
    EXPECT_EQ(pcsim::mouse_state(m()).event_mask, 0x00FF);
    // 50 rows of 8 pixels end at 50 * 8 - 1 = 399.
    EXPECT_EQ(pcsim::mouse_state(m()).max_y, 399) << "the pointer's range on a 50-line VGA";
    pcsim::Regs q;
    q.set_ax(0x3300);
    m().intr(0x21, q);
    EXPECT_EQ(q.dl(), 0) << "Ctrl-Break checking off while the library runs";
    // Leave in the middle of things: a dialog run and a popup up.
    char* a = buffer("", 4);
    cui_handle h = dialog({field(kCuiText, "A", a, 4, 4, 0, nullptr, "\nSome help")});
    // F1 opens the help, the first Esc closes it and the second ends the run. The dialog stays
    // displayed, so the way out has a screen to release.
    keys("F1 Esc Esc");
    run(h);
    cui_status_show("Busy");
    // 0x46C is the BIOS tick count, about 18.2 a second, so 40 ticks give the popup some two
    // seconds to appear.
    for (uint32_t end = m().mem().read32(0x46C) + 40; m().mem().read32(0x46C) < end;) m().idle();
    ASSERT_GE(find_row("Busy", 0, 50), 0);
    GetParam().out();

    EXPECT_EQ(m().vector(0x1B), v1b);
    EXPECT_EQ(m().vector(0x1C), v1c);
    // The driver's reset at cui_init left no subroutine; that is what comes back.
    EXPECT_EQ(pcsim::mouse_state(m()).handler_seg, 0);
    EXPECT_EQ(pcsim::mouse_state(m()).handler_off, 0);
    EXPECT_EQ(pcsim::mouse_state(m()).event_mask, 0);
    EXPECT_EQ(pcsim::mouse_state(m()).hide, -1) << "the pointer hidden again";
    m().intr(0x21, q);
    EXPECT_EQ(q.dl(), 1);
    // Holds for both ways out: leaving the display as it is does not mean leaving memory
    // allocated.
    EXPECT_TRUE(Services::get().live.empty()) << "every block freed";
    if (GetParam().restores_screen) {
        EXPECT_EQ(rows(), 25) << "the mode at start, with 25 rows";
    } else {
        EXPECT_EQ(rows(), 50) << "the display is left as it is";
        EXPECT_GE(find_row("A", 0, 50), 0);
    }
    // The end-of-program record shows nothing left changed but the program's own stub.
    cui_handle again = cui_create(kCuiDialog, 0, "x", nullptr, nullptr, nullptr);
    EXPECT_EQ(again, 100) << "the slots were released";
    EXPECT_EQ(cui_close(again), 0);
    m().end_process(pcsim::TermType::normal, 0);
    const pcsim::EndRecord* rec = m().last_end_record();
    ASSERT_NE(rec, nullptr);
    // The record has one bit for a vector, eight to a byte: 0x1B is 27, so byte 3, bit 3.
    EXPECT_FALSE(rec->vectors_changed[0x1B / 8] & (1u << (0x1B % 8)));
    EXPECT_FALSE(rec->vectors_changed[0x1C / 8] & (1u << (0x1C % 8)));
    EXPECT_FALSE(rec->vectors_changed[0x23 / 8] & (1u << (0x23 % 8)));
}

INSTANTIATE_TEST_SUITE_P(Ways, CuiWaysOut, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WayOut>& i) { return std::string(i.param.name); });

// Uses the plain fixture, so that the driver can be taken away before cui_init looks for it.
TEST_F(CuiTest, WithoutAMouseDriverTheLibraryRunsWithTheMouseOff) {
    pcsim::mouse_state(m()).present = 0;
    ASSERT_EQ(cui_init(0), 0);
    cui_display_info info{};
    ASSERT_EQ(cui_query(0, 0, &info), 0);
    EXPECT_EQ(info.capabilities & kCuiCapMouse, 0);
    EXPECT_EQ(info.capabilities & kCuiCapEgaVga, kCuiCapEgaVga);
    EXPECT_EQ(info.adapter, kCuiAdapterVga);
    EXPECT_EQ(info.video_mode, 3);
    ASSERT_EQ(cui_init(kCuiInitNoMouse | kCuiInitBios), 0);
    ASSERT_EQ(cui_query(0, 0, &info), 0);
    // Tests two things at once: the BIOS bit is set and the mouse bit is clear.
    EXPECT_EQ(info.capabilities & (kCuiCapMouse | kCuiCapBios), kCuiCapBios);
}

}  // namespace
}  // namespace cuitest
