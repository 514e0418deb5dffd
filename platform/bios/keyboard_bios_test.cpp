#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/bios_test_util.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/input/key_script.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;
using namespace kbc;

class KeyboardBios : public ::testing::Test {
  protected:
    testing::TestMachine tm;
    Machine& m = tm.m();
    Kbc8042& kbc = *m.find_device<Kbc8042>();

    void type(std::vector<uint8_t> bytes) {
        kbc.type_bytes(bytes);
        for (int i = 0; i < 64 && !kbc.keyboard_quiet(); ++i) m.idle();
        ASSERT_TRUE(kbc.keyboard_quiet());
    }
    // INT 16h AH=01h/11h: the key word, or -1 when ZF says none waits.
    int peek(uint8_t ah) {
        Regs r = call(m, 0x16, uint16_t(ah << 8));
        return r.zf() ? -1 : r.ax();
    }
    void load_script(const char* text) {
        input::KeyScriptParseResult p = input::parse_key_script(text, "test");
        ASSERT_TRUE(p.ok()) << p.error();
        input::load_into(key_script_store(m), p.script());
        m.core().run_flags |= kRunHeadless;
    }
};

struct KeyCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int compatible;  // INT 16h 00h/01h, -1: dropped
    int extended;    // INT 16h 10h/11h
};

const KeyCase kKeyCases[] = {
    {"Letter", {0x1E, 0x9E}, 0x1E61, 0x1E61},
    {"ShiftedLetter", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41, 0x1E41},
    {"CtrlC", {0x1D, 0x2E, 0xAE, 0x9D}, 0x2E03, 0x2E03},
    {"Enter", {0x1C, 0x9C}, 0x1C0D, 0x1C0D},
    {"GreyEnter", {0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D, 0xE00D},
    {"GreyUp", {0xE0, 0x48, 0xE0, 0xC8}, 0x4800, 0x48E0},
    {"KeypadUp", {0x48, 0xC8}, 0x4800, 0x4800},
    {"F1", {0x3B, 0xBB}, 0x3B00, 0x3B00},
    {"F12", {0x58, 0xD8}, -1, 0x8600},
    {"AltEsc", {0x38, 0x01, 0x81, 0xB8}, -1, 0x0100},
};

// Test names carry the case rather than its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyWords : public KeyboardBios, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyWords, CompatibleAndExtendedReads) {
    const KeyCase& c = GetParam();
    type(c.bytes);
    EXPECT_EQ(peek(0x11), c.extended);
    EXPECT_EQ(peek(0x01), c.compatible);
    if (c.compatible >= 0) {
        EXPECT_EQ(call(m, 0x16, 0x0000).ax(), c.compatible);
    }
    EXPECT_EQ(peek(0x11), -1) << "read or dropped";
    type(c.bytes);
    EXPECT_EQ(call(m, 0x16, 0x1000).ax(), c.extended);
}

INSTANTIATE_TEST_SUITE_P(Int16, KeyWords, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardBios, ShiftFlags) {
    type({0x2A, 0x1D});  // left Shift and left Ctrl held
    EXPECT_EQ(call(m, 0x16, 0x0200).al(), 0x06);
    Regs r = call(m, 0x16, 0x1200);
    EXPECT_EQ(r.al(), 0x06);
    EXPECT_EQ(r.ah(), 0x01);
    type({0xE0, 0x38});  // right Alt
    EXPECT_EQ(call(m, 0x16, 0x1200).ah(), 0x09);
    EXPECT_EQ(bda(m).kb_flag, 0x0E);
    type({0xE0, 0xB8, 0x9D, 0xAA});
    EXPECT_EQ(call(m, 0x16, 0x1200).ax(), 0x0000);
}

// The bytes the keyboard and mouse modules provoke, as INT 09h takes them: the keyboard's
// acknowledge and resend set 0040:0097 bits 4 and 5, AAh (the reset's completion code) is left
// Shift's break, and the echo, the controller's self-test answer, 00h and FFh make no key.
TEST_F(KeyboardBios, AnswerBytesSetTheirFlagsAndMakeNoKey) {
    const uint32_t kFlags2 = 0x497;
    const struct {
        uint8_t byte;
        uint8_t flags2;  // bits 4-5 after the byte
    } cases[] = {{0xFA, 0x10}, {0xFE, 0x20}, {0xEE, 0x00}, {0x55, 0x00}, {0x00, 0x00}, {0xFF, 0x00}};
    for (const auto& c : cases) {
        m.mem().write8(kFlags2, 0x00);
        type({c.byte});
        EXPECT_EQ(m.mem().read8(kFlags2) & 0x30, c.flags2) << std::hex << int(c.byte);
        EXPECT_EQ(peek(0x11), -1) << std::hex << int(c.byte);
        EXPECT_EQ(bda(m).kb_flag, 0x00) << std::hex << int(c.byte);
    }
    type({0x2A});
    EXPECT_EQ(bda(m).kb_flag, 0x02);
    type({0xAA});
    EXPECT_EQ(bda(m).kb_flag, 0x00) << "AAh lets left Shift go";
    EXPECT_EQ(peek(0x11), -1);
}

TEST_F(KeyboardBios, CtrlBreakFlushesCallsInt1BAndStoresZero) {
    int breaks = 0;
    Hook h = m.hook_vector(0x1B, [&](Regs&, const Chain&) { ++breaks; });
    type({0x1E, 0x9E});
    type({0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(bda(m).ctrl_break & 0x80, 0x80);
    EXPECT_EQ(call(m, 0x16, 0x1000).ax(), 0x0000);
    EXPECT_EQ(peek(0x11), -1) << "the key typed before was flushed";
    m.unhook(h);
}

TEST_F(KeyboardBios, FullBufferKeepsFifteenKeysAndBeeps) {
    for (int i = 0; i < 16; ++i) type({0x1E, 0x9E});
    int n = 0;
    while (peek(0x11) >= 0) {
        call(m, 0x16, 0x1000);
        ++n;
    }
    EXPECT_EQ(n, 15);
}

TEST_F(KeyboardBios, InterceptCanSwallowAKey) {
    Hook h = m.hook_vector(0x15, [&](Regs& r, const Chain& prev) {
        if (r.ah() == 0x4F && r.al() == 0x1E) {
            r.set_cf(false);
            return;
        }
        prev(r);
    });
    type({0x1E, 0x9E, 0x30, 0xB0});
    EXPECT_EQ(call(m, 0x16, 0x1000).ax(), 0x3062);
    m.unhook(h);
}

TEST_F(KeyboardBios, ScriptKeyNotReleasedByASinglePeek) {
    load_script("a b");
    EXPECT_EQ(peek(0x01), -1);
    EXPECT_EQ(input::remaining(key_script_store(m)), 2u);
    EXPECT_EQ(peek(0x01), -1) << "no time has passed";
    EXPECT_EQ(input::remaining(key_script_store(m)), 2u);
}

TEST_F(KeyboardBios, ScriptKeyReleasedOnceThePollsLastedTheWaitSpanWithoutProgress) {
    // How each poll finds the keyboard empty, and what the program does between polls.
    struct Case {
        const char* name;
        bool port;     // the 8042's status port, else INT 16h AH=01h
        int progress;  // 0 nothing, 1 mark_progress (file, disk or device work), 2 a screen change
        bool released;
    };
    const Case cases[] = {
        {"bios poll", false, 0, true},           {"port 64h", true, 0, true},
        {"bios poll, working", false, 1, false}, {"port 64h, working", true, 1, false},
        {"bios poll, drawing", false, 2, false},
    };
    for (const Case& c : cases) {
        load_script("a b");
        uint64_t t0 = m.now();
        int key = -1;
        for (int i = 0; i < 400 && key < 0; ++i) {
            if (c.port) {
                m.in8(kStatusPort);
                // INT 09h takes the key's bytes as they come: look into the BIOS buffer.
                if (m.mem().read16(0x41A) != m.mem().read16(0x41C)) {
                    for (int k = 0; k < 64 && !kbc.keyboard_quiet(); ++k) m.idle();
                    key = peek(0x01);
                }
            } else {
                key = peek(0x01);
            }
            if (c.progress == 1) m.mark_progress();
            if (c.progress == 2) call(m, 0x10, uint16_t(0x0E00 | ('0' + i % 10)));
            m.idle();
        }
        if (c.released) {
            EXPECT_EQ(key, 0x1E61) << c.name;
            EXPECT_GE(m.now() - t0, kPollWaitSpan) << c.name;
            EXPECT_EQ(input::remaining(key_script_store(m)), 1u) << c.name;
            EXPECT_EQ(call(m, 0x16, 0x0000).ax(), 0x1E61) << c.name;
        } else {
            EXPECT_EQ(key, -1) << c.name;
            EXPECT_GT(m.now() - t0, 5 * kPollWaitSpan) << c.name;
            EXPECT_EQ(input::remaining(key_script_store(m)), 2u) << c.name;
        }
    }
}

// A module's counted wait reads the controller's status in a tight loop and nothing else: the key
// goes at the first read once the polls have lasted the wait span (or the pause is over), no later,
// and a mark of progress meanwhile starts the span again.
TEST_F(KeyboardBios, TightStatusPollsReleaseAtTheEndOfTheSpanOrPause) {
    const struct {
        const char* name;
        const char* script;
        uint64_t progress_at_ns;  // 0: none
        uint64_t released_at_ns;
    } cases[] = {
        {"wait span", "a", 0, kPollWaitSpan},
        {"progress halfway", "a", kPollWaitSpan / 2, kPollWaitSpan / 2 + kPollWaitSpan},
        {"pause", "pause 300ms a", 0, 300 * kNsPerMs},
        {"progress during the pause", "pause 300ms a", 100 * kNsPerMs, 300 * kNsPerMs},
    };
    const uint64_t port_ns = m.clock().port_cost();
    for (const auto& c : cases) {
        load_script(c.script);
        const uint64_t t0 = m.now();
        bool marked = false;
        while (m.now() - t0 < 3 * kPollWaitSpan && input::remaining(key_script_store(m)) != 0) {
            m.in8(kStatusPort);
            if (c.progress_at_ns && !marked && m.now() - t0 >= c.progress_at_ns) {
                m.mark_progress();
                marked = true;
            }
        }
        const uint64_t at = m.now() - t0;
        EXPECT_GE(at, c.released_at_ns) << c.name;
        EXPECT_LE(at, c.released_at_ns + 8 * port_ns) << c.name;
        // Take the key, as INT 09h did, so that the next case starts from an empty buffer.
        for (int k = 0; k < 64 && !kbc.keyboard_quiet(); ++k) m.idle();
        EXPECT_EQ(call(m, 0x16, 0x0000).ax(), 0x1E61) << c.name;
    }
}

TEST_F(KeyboardBios, ScriptKeyReleasedByBlockingRead) {
    load_script("a Shift+b Enter");
    EXPECT_EQ(call(m, 0x16, 0x0000).ax(), 0x1E61);
    EXPECT_EQ(call(m, 0x16, 0x0000).ax(), 0x3042);
    EXPECT_EQ(call(m, 0x16, 0x1000).ax(), 0x1C0D);
}

TEST_F(KeyboardBios, ScriptPauseHoldsTheNextKey) {
    load_script("pause 500ms a pause 2s b");
    uint64_t t0 = m.now();
    EXPECT_EQ(call(m, 0x16, 0x0000).ax(), 0x1E61);
    uint64_t t1 = m.now();
    EXPECT_GE(t1 - t0, 500 * kNsPerMs);
    EXPECT_LT(t1 - t0, 620 * kNsPerMs) << "at most two timer ticks late";
    // A polling program gets there too.
    int key = -1;
    for (int i = 0; i < 5000 && key < 0; ++i) key = peek(0x11);
    EXPECT_EQ(key, 0x3062);
    EXPECT_GE(m.now() - t1, 2 * kNsPerSec);
}

// A program that checks the keyboard between steps of its own work (device work marks progress),
// as a module flushing the keyboard before each transfer does, keeps its stride while a pause holds
// the next key back: each look costs only its own time.
TEST_F(KeyboardBios, LooksBetweenWorkDuringAPauseCostOnlyTheirTime) {
    load_script("pause 2s a");
    uint64_t t0 = m.now();
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(peek(0x11), -1) << i;
        m.mark_progress();
    }
    EXPECT_LT(m.now() - t0, 100 * kNsPerMs);
}

TEST_F(KeyboardBios, ScriptSkipsDeviceEvents) {
    load_script("mouse move 1 2\nprotect A: on\nz");
    EXPECT_EQ(call(m, 0x16, 0x0000).ax(), 0x2C7A);
}

TEST_F(KeyboardBios, WaitingOnAnEmptyScriptEndsTheRun) {
    load_script("a");
    call(m, 0x10, 0x0E58);
    EXPECT_EXIT(
        {
            call(m, 0x16, 0x0000);
            call(m, 0x16, 0x0000);
        },
        ::testing::ExitedWithCode(kExitScriptExhausted), "");
    EXPECT_EQ(m.mem().read16(0xB8000), 0x0758) << "the screen is left as it was";
}

TEST_F(KeyboardBios, PollingAnEmptyScriptEndsTheRun) {
    load_script("");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 1000; ++i) {
                peek(0x01);
                m.idle();
            }
        },
        ::testing::ExitedWithCode(kExitScriptExhausted), "");
}

TEST_F(KeyboardBios, CtrlAltDelRequestsAReset) {
    EXPECT_EXIT(type({0x1D, 0x38, 0xE0, 0x53}), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(m.core().run_flags & kRunResetRequested);
}

}  // namespace
}  // namespace pcsim
