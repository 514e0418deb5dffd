// The bottom message boxes, the critical-error window, device registration and the vector table.
#include <gtest/gtest.h>

#include <cstring>

#include "console/clmsg.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/mem_io.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tmbox.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tminfo.hpp"

namespace {

using tfwtest::DosMachine;

// Calls the message boxes, the critical-error window, the vector access and the device
// registration directly in the test process, on a simulated DOS machine. Keys are queued before a
// box opens; where capture() was called first, a hook on INT 21h copies the rows at the moment a
// key is asked for, because the box is gone again when the call returns. The tests then compare
// those copies, the answers, the beeps and the restored screen. Registration instead places an
// info_block in DOS memory behind the info vector and reads it back after the calls.
class Boxes : public ::testing::Test {
  protected:
    pcsim::Machine& m() { return dm_.m(); }
    // The rows each time the program reads a key.
    void capture() {
        // Function 07h is DOS's key input without echo. The copy is made before next(r) passes the
        // call on, so screens_[i] is what stood on the screen when key i was asked for, not what
        // that key caused. Colours are sampled at column 40 alone.
        hook_ = m().hook_vector(0x21, [this](pcsim::Regs& r, const pcsim::Chain& next) {
            if (r.ah() == 0x07) {
                std::vector<std::string> rows;
                std::vector<uint8_t> attrs;
                for (int row = 0; row < 25; ++row) {
                    rows.push_back(tfwtest::row(m(), row));
                    attrs.push_back(cltest::cell(m(), row, 40).attr);
                }
                screens_.push_back(rows);
                attrs_.push_back(attrs);
            }
            next(r);
        });
    }
    void TearDown() override {
        // capture() is optional, and a test that never calls it has no hook to remove.
        if (hook_.installed()) m().unhook(hook_);
    }
    static bool has(const std::string& row, const std::string& text) {
        return row.find(text) != std::string::npos;
    }
    // Where a text is centred in a box of 80 columns (the window library's rule).
    static size_t centred(const std::string& text) { return 80 / 2 - text.size() / 2; }

    DosMachine dm_;
    pcsim::Hook hook_;
    std::vector<std::vector<std::string>> screens_;
    std::vector<std::vector<uint8_t>> attrs_;
};

TEST_F(Boxes, OneLineErrorBoxLayoutAndKeys) {
    capture();
    std::vector<uint8_t> before = cltest::screen_bytes(m());
    tfwtest::keys(m(), "Enter a Esc");
    // Beeps are counted from this point in the machine's trace, so earlier ones cannot slip into
    // the total.
    uint64_t mark = m().trace().total();
    tm_error_box("Drive not ready.");
    EXPECT_EQ(cltest::beeps(m(), mark), 3) << "a beep before each key";
    // Enter and "a" do not close a plain error box, so three queued keys mean three reads and
    // three copies.
    ASSERT_EQ(screens_.size(), 3u);
    const auto& s = screens_[0];
    // The row is compared with itself after the box has closed. One line of text gives a box of
    // seven rows, 18 to 24; each further line moves the top up by one.
    EXPECT_EQ(s[17], tfwtest::row(m(), 17)) << "row 17 untouched";
    EXPECT_EQ(s[18], "\xC9" + std::string(78, '\xCD') + "\xBB");
    // The halves are integer divisions: "Error" has 5 characters, so it starts at column 40 - 2 =
    // 38.
    EXPECT_EQ(s[19].find("Error"), centred("Error"));
    EXPECT_EQ(s[21].find("Drive not ready."), centred("Drive not ready."));
    EXPECT_EQ(s[23].find("ESC = Quit"), centred("ESC = Quit"));
    EXPECT_EQ(s[24], "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_EQ(attrs_[0][21], 0x47) << "the error colour";
    EXPECT_EQ(cltest::screen_bytes(m()), before) << "closed with the screen restored";
}

TEST_F(Boxes, AskBoxesAnswerEnterOrEscOnly) {
    // Ignored keys beep too: "x Space F1 Up Enter" is five reads and five beeps. F1 and Up count
    // once each, although function 07h delivers such keys as two bytes.
    struct Case {
        const char* keys;
        int answer;
        int beeps;
    } cases[] = {{"Enter", 1, 1}, {"Esc", 0, 1}, {"x Space F1 Up Enter", 1, 5}, {"Backspace Esc", 0, 2}};
    for (const Case& c : cases) {
        tfwtest::keys(m(), c.keys);
        uint64_t mark = m().trace().total();
        const char* lines[] = {"First line", "Second"};
        EXPECT_EQ(tm_ask_box(lines, 2, 0), c.answer) << c.keys;
        EXPECT_EQ(cltest::beeps(m(), mark), c.beeps) << c.keys;
    }
    // Capturing starts after the loop, so screens_.at(0) below belongs to the warning box and not
    // to one of the loop's boxes.
    capture();
    tfwtest::keys(m(), "Esc");
    const char* lines[] = {"First line", "Second"};
    tm_warning_ask_lines(lines, 2);
    const auto& s = screens_.at(0);
    // Two lines: rows 17-24, title row 18, lines 20 and 21, footer row 23.
    EXPECT_TRUE(has(s[18], "Warning"));
    EXPECT_TRUE(has(s[20], "First line"));
    EXPECT_TRUE(has(s[21], "Second"));
    EXPECT_TRUE(has(s[23], CL_ENTER_GLYPH " = Continue, ESC = Quit"));
}

TEST_F(Boxes, TextsFollowOptLang) {
    capture();
    tfwtest::set_env(m(), "OPT_LANG", "FRA");
    // One Esc per box: the copy at index 0 is the error box and the one at index 1 the asking box.
    tfwtest::keys(m(), "Esc Esc");
    tm_error_box("x");
    tm_error_ask("y");
    EXPECT_TRUE(has(screens_.at(0)[19], "Erreur"));
    EXPECT_TRUE(has(screens_.at(0)[23], "ECHAP = Quitter"));
    EXPECT_TRUE(has(screens_.at(1)[23], CL_ENTER_GLYPH " = Continuer, ECHAP = Quitter"));
}

TEST_F(Boxes, ABoxShowsAtMostNineteenLines) {
    capture();
    std::vector<std::string> texts;
    std::vector<const char*> lines;
    for (int i = 0; i < 25; ++i) texts.push_back("Line " + std::to_string(i));
    // The pointers are taken in a second loop because push_back may move the strings while texts
    // still grows, which would leave earlier c_str() pointers dangling.
    for (const std::string& t : texts) lines.push_back(t.c_str());
    tfwtest::keys(m(), "Esc");
    tm_error_box_lines(lines.data(), int(lines.size()));
    const auto& s = screens_.at(0);
    EXPECT_EQ(s[0][0], '\xC9');
    EXPECT_TRUE(has(s[1], "Error"));
    EXPECT_TRUE(has(s[3], "Line 0 "));
    EXPECT_TRUE(has(s[21], "Line 18"));
    EXPECT_TRUE(has(s[23], "ESC = Quit"));
    for (const auto& row : s) EXPECT_FALSE(has(row, "Line 19"));
}

TEST_F(Boxes, FlashShowsTheBoxForTwoSecondsWithoutReadingKeys) {
    capture();
    std::vector<uint8_t> before = cltest::screen_bytes(m());
    std::string seen;
    // INT 15h function 86h is the BIOS wait. With no key read to hook, this is the moment at which
    // the box is known to be up; row 21 holds the text and row 23 would hold a footer.
    pcsim::Hook wait = m().hook_vector(0x15, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x86) seen = tfwtest::row(m(), 21) + "|" + tfwtest::row(m(), 23);
        next(r);
    });
    uint64_t t0 = m().now();
    const char* line = "Timeout.";
    tm_error_flash(&line, 1);
    // Machine time counts in nanoseconds: at least 2 s, with 0.1 s allowed for drawing and
    // restoring.
    EXPECT_GE(m().now() - t0, 2'000'000'000ull);
    EXPECT_LT(m().now() - t0, 2'100'000'000ull);
    EXPECT_TRUE(screens_.empty()) << "no key read";
    EXPECT_TRUE(has(seen, "Timeout."));
    EXPECT_FALSE(has(seen, "ESC")) << "no footer";
    EXPECT_EQ(cltest::screen_bytes(m()), before);
    // The hook refers to the local variable seen, so it has to go before the function returns.
    m().unhook(wait);
}

TEST_F(Boxes, CriticalErrorWindowAnswersRetryOrFail) {
    capture();
    // A character device's header in memory: the name at offset 0Ah.
    pcsim::FarPtr header{0x5000, 0x40};
    const char name[8] = {'P', 'R', 'N', ' ', ' ', ' ', ' ', ' '};
    for (uint16_t i = 0; i < 8; ++i) pcsim::pokeb(header + uint16_t(0x0A + i), uint8_t(name[i]));
    // With bit 7 of device clear, the number is a drive counted from A: as 0, so 01h is B: and 02h
    // is C:. With bit 7 set, the name comes from the device header. The answers are DOS's
    // critical-error codes: 1 retry, 3 fail.
    struct Case {
        uint8_t device;
        uint8_t error;
        const char* keys;
        int answer;
        std::string what, why;
    } cases[] = {
        {0x01, 0x00, "Esc", 3, "Disk error on drive B:", "Write-protected disk"},
        {0x02, 0x02, "x Enter", 1, "Disk error on drive C:", "General failure"},
        {0x80, 0x0A, "Enter", 1, "Non-disk error on device PRN", "General failure"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that at(0) below is the first key read of this window.
        screens_.clear();
        tfwtest::keys(m(), c.keys);
        std::vector<uint8_t> before = cltest::screen_bytes(m());
        EXPECT_EQ(tm_critical_window(c.device, c.error, header), c.answer) << c.what;
        const auto& s = screens_.at(0);
        EXPECT_EQ(s[15].substr(10, 60), "\xC9" + std::string(58, '\xCD') + "\xBB");
        EXPECT_TRUE(has(s[16], "Error"));
        // The column counts within the 60-column window. "Non-disk error on device PRN" has 28
        // characters and starts at 30 - 14 = 16; the blanks that pad the name to eight in the
        // header must not count, or the text would sit further left.
        EXPECT_EQ(s[18].substr(10, 60).find(c.what), 30 - c.what.size() / 2) << s[18];
        EXPECT_TRUE(has(s[19], c.why)) << s[19];
        EXPECT_TRUE(has(s[20], CL_ENTER_GLYPH " = Retry, ESC = Fail"));
        EXPECT_EQ(s[22].substr(10, 60), "\xC8" + std::string(58, '\xCD') + "\xBC");
        EXPECT_EQ(cltest::screen_bytes(m()), before);
    }
}

TEST_F(Boxes, VectorTableAccessKeepsTheInterruptFlag) {
    pcsim::FarPtr keep = tm_vector_get(0x60);
    // Both states are tried because code that ended with a plain "interrupts on" would pass the
    // first round and fail the second.
    for (bool on : {true, false}) {
        on ? pcsim::sti() : pcsim::cli();
        tm_vector_put(0x60, {0x1234, 0x5678});
        EXPECT_EQ(m().interrupts_enabled(), on);
        EXPECT_EQ(tm_vector_get(0x60), (pcsim::FarPtr{0x1234, 0x5678}));
        EXPECT_EQ(m().vector(0x60), (pcsim::FarPtr{0x1234, 0x5678}));
        EXPECT_EQ(m().interrupts_enabled(), on);
    }
    // The last round leaves interrupts off; they go on again before the old vector is put back.
    pcsim::sti();
    tm_vector_put(0x60, keep);
}

// The device table as the test manager sets it: a memory block of its own behind vector 61h.
class Registration : public ::testing::Test {
  protected:
    void SetUp() override {
        // DOS allocates in paragraphs of 16 bytes, so the size is rounded up: 17 bytes would need
        // (17 + 15) / 16 = 2.
        auto block = pcsim::dos::allocate_memory(m(), (sizeof(info_block) + 15) / 16);
        ASSERT_EQ(block.error, pcsim::dos::MemError::none);
        table_ = {block.segment, 0};
        kept_ = m().vector(kInfoVector);
        m().set_vector(kInfoVector, table_);
    }
    void TearDown() override { m().set_vector(kInfoVector, kept_); }
    pcsim::Machine& m() { return dm_.m(); }
    void set_up(uint16_t sig1, uint16_t sig2, uint16_t count) {
        info_block b{};
        b.signature1 = sig1;
        b.signature2 = sig2;
        b.count = count;
        pcsim::dos::store(m(), table_, b);
    }
    info_block table() { return pcsim::dos::load<info_block>(m(), table_); }

    DosMachine dm_;
    pcsim::FarPtr table_, kept_;
};

TEST_F(Registration, AppendsBehindTheEntriesOfATableWithTheSignature) {
    set_up(0x5678, 0x1234, 0);
    tm_register_device(1, 1, "Drive 1: 40 MB");
    tm_register_device(7, 0, "");
    // The text field holds 40 bytes: of 45 characters 39 are kept, and the last byte stays the
    // terminating zero.
    std::string name45(45, 'n');
    tm_register_device(3, 1, name45.c_str());
    info_block b = table();
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.entry[0].unit, 1);
    EXPECT_EQ(b.entry[0].present, 1);
    EXPECT_STREQ(b.entry[0].text, "Drive 1: 40 MB");
    EXPECT_EQ(b.entry[1].unit, 7);
    EXPECT_EQ(b.entry[1].present, 0);
    EXPECT_STREQ(b.entry[1].text, "");
    EXPECT_EQ(std::string(b.entry[2].text), std::string(39, 'n'));
    EXPECT_EQ(b.entry[2].text[39], '\0');
    EXPECT_EQ(b.signature1, 0x5678);
    EXPECT_EQ(b.signature2, 0x1234);
}

TEST_F(Registration, NothingWithoutSignatureOrRoom) {
    // Valid counts for a further entry are 0 to 9. FFFFh checks the lower end as well: taken as a
    // signed word it is -1, which a mere "less than ten" would let through.
    struct Case {
        uint16_t sig1, sig2, count;
        const char* what;
    } cases[] = {
        {0x0000, 0x0000, 0, "no signature"},
        {0x1234, 0x5678, 0, "the words swapped"},
        {0x5678, 0x1234, 10, "ten entries"},
        {0x5678, 0x1234, 11, "eleven"},
        {0x5678, 0x1234, 0xFFFF, "a count outside 0-9"},
    };
    for (const Case& c : cases) {
        set_up(c.sig1, c.sig2, c.count);
        // Whatever lies behind the table stays as it is.
        pcsim::FarPtr behind = table_ + uint16_t(sizeof(info_block));
        // A marker byte directly behind the table shows a write past its end, which comparing the
        // table alone would not reveal.
        pcsim::pokeb(behind, 0xA5);
        std::vector<uint8_t> before(sizeof(info_block));
        m().mem().read_block(m().mem().linear(table_), before);
        tm_register_device(1, 1, "x");
        std::vector<uint8_t> after(sizeof(info_block));
        m().mem().read_block(m().mem().linear(table_), after);
        EXPECT_EQ(after, before) << c.what;
        EXPECT_EQ(pcsim::peekb(behind), 0xA5) << c.what;
    }
}

TEST_F(Registration, ATableThatWouldRunPastItsSegmentIsLeftAlone) {
    // From FFF0h just 16 bytes are left in the segment, far fewer than a table needs. Signature
    // and count are valid, so the position is the sole reason to refuse.
    pcsim::FarPtr at{0x4000, 0xFFF0};
    pcsim::pokew(at, 0x5678);
    pcsim::pokew(at + 2, 0x1234);
    pcsim::pokew(at + 4, 0);
    m().set_vector(kInfoVector, at);
    tm_register_device(1, 1, "x");
    EXPECT_EQ(pcsim::peekw(at + 4), 0);
    // Offset FFF0h + 10h wraps to 0, where an unchecked copy of the table would land.
    EXPECT_EQ(pcsim::peekw({0x4000, 0}), 0) << "nothing written at the wrapped offset";
}

}  // namespace
