// The utilities' build in a test program: its boxes, the critical-error dialog, the CMOS writers,
// the wait in seconds and the early machine identification.
#include "utilities/nvload/util_build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "console/clcmos.hpp"
#include "console/clmachid.hpp"
#include "platform/bios/cmos_ports.hpp"
#include "testfw/tests/test_support.hpp"
#include "window/clwin.hpp"
#include "window/state.hpp"

namespace {

using tfwtest::DosMachine;

// Carries control from the terminate handler back to with_keys; as a type of its own it lets other
// exceptions pass through.
struct ScriptOut {};

// Runs `body` with the key script; false when it ran out of keys, with the screen's rows as it
// showed then in `shown`.
template <class F>
bool with_keys(pcsim::Machine& m, const char* keys, F body, std::vector<std::string>* shown = nullptr) {
    tfwtest::keys(m, keys);
    // Throws out of the waiting dialog once the script is empty; without it there would be no way
    // back into the test from a box that waits for a key.
    m.set_terminate_handler([](pcsim::TermType t, uint8_t) {
        if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
    });
    bool done = true;
    try {
        body();
    } catch (const ScriptOut&) {
        done = false;
        if (shown) {
            // The rows are taken before the windows are closed, while the box still stands on the
            // screen.
            shown->clear();
            for (int r = 0; r < 25; ++r) shown->push_back(tfwtest::row(m, r));
        }
        // The program would end here: its windows go with it.
        std::unordered_set<const cl_win*>& live = window_process_state().windows;
        while (!live.empty()) cl_win_close(const_cast<cl_win*>(*live.begin()));
    }
    // Runs on both paths, so no throwing handler stays behind when with_keys returns.
    m.set_terminate_handler(nullptr);
    return done;
}

bool screen_has(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(UtilityBoxes, TitlesFootersAndAnswers) {
    DosMachine dm;
    const char* line = "Disk full.";
    std::vector<std::string> shown;
    // An empty script stops the box at its first wait for a key: with_keys returns false and the
    // rows hold the box as the user would see it.
    EXPECT_FALSE(with_keys(
        dm.m(), "", [&] { tm_continue_box(&line, 1, 1); }, &shown));
    EXPECT_TRUE(screen_has(shown, "ERROR"));
    EXPECT_TRUE(screen_has(shown, "F2 = Continue, ESC = Quit"));
    // -1 is neither of the box's answers, so a value that was never assigned cannot pass for one.
    int answer = -1;
    EXPECT_TRUE(with_keys(dm.m(), "Enter F2", [&] { answer = tm_continue_box(&line, 1, 0); }));
    EXPECT_EQ(answer, 1) << "Enter beeps and waits on";
    EXPECT_TRUE(with_keys(dm.m(), "Esc", [&] { answer = tm_continue_box(&line, 1, 0); }));
    EXPECT_EQ(answer, 0);
    // The one-line form hands over error flag 0, which gives the title WARNING.
    EXPECT_FALSE(with_keys(
        dm.m(), "", [&] { tm_warning_quit_line(line); }, &shown));
    EXPECT_TRUE(screen_has(shown, "WARNING"));
    EXPECT_TRUE(screen_has(shown, "ESC = Quit"));
}

TEST(UtilityCritical, TheDialogNamesTheDeviceOrDriveAndTheError) {
    DosMachine dm;
    pcsim::Machine& m = dm.m();
    struct Case {
        // In the form INT 24h gives them: a drive number from 0 for A:, or a code with bit 7 set
        // for a device whose name stands in the device header.
        uint8_t device, error;
        const char* keys;
        int answer;
        const char* line3;
        const char* line4;  // null: no error line
    };
    // The keys cover Retry and Fail, with Enter once put before F10 to show that it is passed
    // over. Error 0Dh has a text and 0Eh has none, so for 0Eh the dialog leaves the error line
    // out.
    const Case cases[] = {
        {0x01, 0x02, "F2", 1, "Disk error on drive B:", "Drive not ready"},
        {0x00, 0x00, "F10", 3, "Disk error on drive A:", "Write-protected disk"},
        {0x80, 0x09, "Enter F10", 3, "Non-disk error on device LPT1", "Printer out of paper"},
        {0x02, 0x0D, "F2", 1, "Disk error on drive C:", "Invalid disk change line"},
        {0x02, 0x0E, "F10", 3, "Disk error on drive C:", nullptr},
    };
    const pcsim::FarPtr header{0x5000, 0};
    const char name[] = "LPT1    ";
    // A DOS device header holds the name at offset 0Ah, eight characters padded with blanks; the
    // dialog shows it without the padding.
    for (int i = 0; i < 8; ++i) pcsim::pokeb(header + uint16_t(0x0A + i), uint8_t(name[i]));
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        // Each case runs twice: first without keys to look at the dialog, then with them to get
        // the answer.
        EXPECT_FALSE(with_keys(
            m, "", [&] { tm_critical_window_f2(c.device, c.error, header); }, &shown));
        EXPECT_TRUE(screen_has(shown, c.line3)) << c.line3;
        if (c.line4) {
            EXPECT_TRUE(screen_has(shown, c.line4)) << c.line4;
        }
        EXPECT_TRUE(screen_has(shown, "F2 = Retry, F10 = Fail, ESC = Abort"));
        // 0 is none of the answers 1, 2 and 3.
        int answer = 0;
        EXPECT_TRUE(with_keys(m, c.keys, [&] { answer = tm_critical_window_f2(c.device, c.error, header); }));
        EXPECT_EQ(answer, c.answer) << c.keys;
    }
    int answer = 0;
    // The screen is first put into mode 1, so that finding mode 3 afterwards shows that the abort
    // set it.
    pcsim::Regs mode;
    mode.set_ax(0x0001);
    m.intr(0x10, mode);
    EXPECT_TRUE(with_keys(m, "Esc", [&] { answer = tm_critical_window_f2(0, 2, header); }));
    EXPECT_EQ(answer, 2);
    // 0040:0049 is the BIOS data byte with the current video mode.
    EXPECT_EQ(m.peek8({0x40, 0x49}), 3) << "an abort leaves video mode 3";
}

TEST(UtilityCmos, WritesLeaveRegisterDSelectedWithTheCallersNmiMask) {
    DosMachine dm;
    // 8Ah is register 0Ah with the NMI mask bit set. The bit is kept when 0Dh is selected again,
    // so port 70h reads 8Dh; without the bit, as in the next write, it reads 0Dh.
    cl_cmos_write(0x8A, 0x26);
    EXPECT_EQ(pcsim::inb(0x70) & 0xFF, 0x8D);
    cl_cmos_write(0x0A, 0x26);
    EXPECT_EQ(pcsim::inb(0x70) & 0xFF, 0x0D);
    cl_cmos_write(0x26, 0x11);
    EXPECT_EQ(cl_cmos_read(0x26), 0x11);
}

TEST(UtilityCmos, ExtendedCmosOnTheMakersMachineWithoutEisa) {
    // EISA has to be off, because cl_kxcmos_write returns without writing on an EISA machine.
    DosMachine dm(pcsim::testing::virtual_profile("eisa = true", "eisa = false"));
    cl_xcmos_write(0x0123, 0x5A);
    EXPECT_EQ(cl_xcmos_read(0x0123), 0x5A);
    // 1234h lies in the upper part from 0800h on, which nvload writes through the gated routine;
    // 0123h above lies in the lower part.
    cl_kxcmos_write(0x1234, 0x6B);
    EXPECT_EQ(uint8_t(cl_kxcmos_read(0x1234)), 0x6B);
}

TEST(UtilityWait, ShortWaitsAreOneBiosWaitAndLongOnesPollTheClock) {
    DosMachine dm;
    pcsim::Machine& m = dm.m();
    // The machine's clock counts nanoseconds, so two seconds are 2'000'000'000; the upper bound
    // allows a tenth of a second on top.
    uint64_t start = m.now();
    cl_wait_seconds(2);
    EXPECT_GE(m.now() - start, 2'000'000'000u);
    EXPECT_LT(m.now() - start, 2'100'000'000u);
    start = m.now();
    // 64 is the first length that polls the time of day. A wait that begins in the middle of a
    // second can end almost a second early when whole seconds are counted, hence the lower bound
    // of 63.
    cl_wait_seconds(64);
    EXPECT_GE(m.now() - start, 63'000'000'000u) << "whole seconds of the time of day";
    EXPECT_LT(m.now() - start, 66'000'000'000u);
}

TEST(UtilityIdentification, BoardF9ffHasEightSlotsAndItsModelsType) {
    struct Case {
        const char* model;
        uint8_t type;  // 9: left as the caller had it
    };
    // The model x matches neither letter, so the type must still be the 9 set before the call,
    // while the slots become 8 all the same.
    for (const Case& c : {Case{"f", 4}, Case{"b", 5}, Case{"x", 9}}) {
        DosMachine dm(
            pcsim::testing::virtual_profile("model = \"b\"", std::string("model = \"") + c.model + "\""));
        uint8_t type = 9, slots = 0;
        system_ID_early(&type, &slots);
        EXPECT_EQ(type, c.type) << c.model;
        EXPECT_EQ(slots, 8) << c.model;
    }
    DosMachine dm(pcsim::testing::virtual_profile("model = \"b\"", "model = \"f\""));
    uint8_t type = 0, slots = 0;
    // For the same model f system_ID gives 6 slots where system_ID_early gives 8, so one cannot
    // stand in for the other.
    system_ID(&type, &slots);
    EXPECT_EQ(slots, 6) << "the console library's identification differs";
}

}  // namespace
