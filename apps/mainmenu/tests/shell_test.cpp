// Whole runs of MAINMENU.EXE under a launcher played by the test: the block is written into
// simulated memory, the shell started with its address, and the block, the screen, standard
// output and the exit code read back.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/mainmenu/launch_block.hpp"
#include "apps/mainmenu/main.hpp"
#include "apps/mainmenu/tests/golden_screen.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/exec.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/drives/drive_provision.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using mainmenu::LaunchBlock;
namespace lf = mainmenu::launch_flag;

// The mouse driver's event subroutine: its event mask and far address.
struct MouseRoutine {
    // With no event bit set the driver has nothing to call the routine for, so a default
    // MouseRoutine stands for "none installed".
    uint16_t mask = 0;
    pcsim::FarPtr at;
    bool operator==(const MouseRoutine& o) const { return mask == o.mask && at == o.at; }
};

// Function 14h: installs `routine` and gives back the one it replaced.
MouseRoutine swap_mouse_routine(const MouseRoutine& routine) {
    pcsim::Regs r;
    r.set_ax(0x0014);
    // The mask goes in CX and the address in ES:DX; the driver hands back the previous pair in the
    // same registers, which is why the result is read from `r` after the call.
    r.set_cx(routine.mask);
    r.es = routine.at.seg;
    r.set_dx(routine.at.off);
    pcsim::intr(0x33, r);
    return {r.cx(), {r.es, r.dx()}};
}

// Reads the routine by exchanging it: an empty one goes in, the old one comes out and is installed
// again. For that moment no routine is active, but the driver ends up as it was.
MouseRoutine mouse_routine() {
    MouseRoutine seen = swap_mouse_routine({});
    swap_mouse_routine(seen);
    return seen;
}

// What one run leaves behind, gathered by run() after the shell has ended or its script has run
// out.
struct ShellRun {
    pcsim::dos::ExecResult result;
    MouseRoutine mouse;  // as the run left it
    // Read back from simulated memory, so it holds the shell's changes and not just what the test
    // passed in.
    LaunchBlock block{};
    std::string out;
    std::string screen;  // all rows, joined by newlines
};

// Each test builds a block with block(), hands it to run() with the keys to press, and checks the
// ShellRun that comes back. The block's place in simulated memory is allocated once in SetUp() and
// filled anew by each run.
class Shell : public ::testing::Test {
  protected:
    // The build's User Diskette in A: and test diskette in B:; C: current, so no label is checked.
    void SetUp() override {
        // 38 paragraphs are 608 bytes. run() stores and loads a whole LaunchBlock here, so the
        // allocation has to grow if the structure outgrows it.
        const pcsim::dos::MemResult a = pcsim::dos::allocate_memory(m(), 38);
        ASSERT_EQ(a.error, pcsim::dos::MemError::none);
        block_at_ = {a.segment, 0};
        // The shell takes the far address as one decimal number, segment in the high word and
        // offset in the low one: segment 1000h with offset 0 becomes "268435456".
        address_ = std::to_string(uint32_t(a.segment) << 16);
        for (const char* disk : {"setup", "test"}) {
            // The runs use copies in the machine's own directory, so what they write, such as
            // B:\OUT.TXT, does not land in the build's diskettes.
            std::filesystem::copy(
                pcsim::drives::diskette_root() / disk, dm_.tm().dir() + "/diskettes/" + disk,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        }
        pcsim::dos::set_current_drive(m(), 2);
    }
    pcsim::Machine& m() { return dm_.m(); }

    // Builds the block a launcher would pass. `depth` is the index of the innermost open menu, 0
    // for the main menu, and `sel` gives the selected item of each level from the outermost
    // inwards.
    static LaunchBlock block(uint16_t flags, int16_t depth = 0, std::vector<int16_t> sel = {},
                             int16_t error = 0) {
        LaunchBlock b{};
        b.flags = flags;
        b.depth = depth;
        b.error = error;
        // Levels that `sel` does not name get -1, no selection: {1, 3} sets levels 0 and 1 and
        // leaves -1 in the rest. Zero would not do, as it is the first item.
        for (int k = 0; k < mainmenu::kMenuLevels; ++k)
            b.levels[k].selected = k < int(sel.size()) ? sel[size_t(k)] : -1;
        std::strcpy(b.config_path, "A:\\");
        return b;
    }

    // The usual start, with the block's address as the only argument; the other overload lets a
    // test pass wrong arguments.
    ShellRun run(const LaunchBlock& b, const char* keys) { return run(b, keys, {address_}); }
    // Plays the launcher for one run. The block and the keys must be in place before exec, and the
    // vectors and mouse routine are noted before it so that they can be compared afterwards. Those
    // comparisons are made here, so every test that lets the shell end normally also checks that
    // it cleans up.
    ShellRun run(const LaunchBlock& b, const char* keys, std::vector<std::string> args) {
        pcsim::doscall::store_far(block_at_, b);
        tfwtest::keys(m(), keys);
        // The run ends when the script runs out while the shell waits.
        struct ScriptOut {};
        // Throwing is the way out of a shell that would wait for a key for ever: the exception
        // unwinds through exec to the catch below. Other kinds of termination are left alone.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        ShellRun r;
        // Ctrl-Break, the timer tick and the critical-error vectors, as the shell found them.
        auto vectors = [] {
            // A vector lies at four times its number, offset word first and segment word second:
            // 1Bh is at 006Ch and 006Eh. Each is packed into one number so that the lists compare
            // directly.
            std::vector<uint32_t> v;
            for (uint16_t n : {0x1B, 0x1C, 0x24})
                v.push_back(uint32_t(pcsim::peekw({0, uint16_t(n * 4 + 2)})) << 16 |
                            pcsim::peekw({0, uint16_t(n * 4)}));
            return v;
        };
        const std::vector<uint32_t> before = vectors();
        // None, as the launcher leaves it (a run that the script ended left its own behind).
        swap_mouse_routine({});
        // Read back through the driver rather than assumed empty, so that both sides of the later
        // comparison come from the same call.
        const MouseRoutine mouse_before = mouse_routine();
        {
            // Handle 1 is redirected just for this inner block, and the text is fetched while the
            // redirection object still exists.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            try {
                r.result = pcsim::dos::exec(m(), "A:\\MAINMENU.EXE", args);
            } catch (const ScriptOut&) {
                // The exception skipped the assignment from exec, so the kind of end is set by
                // hand. The exit code means nothing in this case; tests look at `term` instead.
                r.result.term = pcsim::TermType::script_exhausted;
            }
            r.out = out.text();
        }
        // Beyond this point nothing catches ScriptOut, so the handler must not outlive the run.
        m().set_terminate_handler(nullptr);
        r.mouse = mouse_routine();
        // Checked for a normal end only. A run cut off by its script had no chance to restore
        // anything, and its vectors and mouse routine are expected to be the shell's own.
        if (r.result.term == pcsim::TermType::normal) {
            EXPECT_EQ(vectors(), before) << "exit " << r.result.exit_code << ": a vector left changed";
            EXPECT_EQ(r.mouse, mouse_before) << "exit " << r.result.exit_code << ": the mouse subroutine";
        }
        r.block = pcsim::doscall::load_far<LaunchBlock>(block_at_);
        // Takes 25 rows whatever the screen mode; the whole-screen tests read the machine's screen
        // directly instead.
        for (int row = 0; row < 25; ++row) r.screen += tfwtest::row(m(), row) + "\n";
        return r;
    }
    // Whether the screen holds the text, wrapped over rows or not: frames dropped, blanks collapsed.
    static std::string flat(const std::string& text) {
        // Spaces, newlines and bytes from 80h up, among them the frame characters, all count as
        // blank. A run of blanks shrinks to one and leading blanks vanish, but one trailing blank
        // stays. "Main" and "Menu" on two framed rows thus become "Main Menu ".
        std::string out;
        for (char ch : text) {
            const bool blank = ch == ' ' || ch == '\n' || (static_cast<unsigned char>(ch) & 0x80);
            if (blank && (out.empty() || out.back() == ' ')) continue;
            out += blank ? ' ' : ch;
        }
        return out;
    }
    // Both sides are flattened, so a test can give a sentence without knowing where the box wraps
    // it. An empty text is found on any screen, so it checks nothing.
    static bool shows(const ShellRun& r, const std::string& text) {
        return flat(r.screen).find(flat(text)) != std::string::npos;
    }

    tfwtest::DosMachine dm_;
    pcsim::FarPtr block_at_;
    std::string address_;
};

// Mouse and direct video, the flags that most runs here start with; tests add further bits to
// them.
constexpr uint16_t kUsual = lf::kMouse | lf::kDirectVideo;

// Exactly one argument is wanted; none or two give the message about LNCHR. A single argument that
// reads as 0, be it a zero, no number or one out of range, gives the other message. Both end with
// 130.
TEST_F(Shell, TheArgumentNamesTheBlock) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{}, "ERROR: The program LNCHR must be run.\r\n"},
        {{"1", "x"}, "ERROR: The program LNCHR must be run.\r\n"},
        {{"0"}, "ERROR: Could not initialize the computer.\r\n"},
        {{"abc"}, "ERROR: Could not initialize the computer.\r\n"},
        {{"99999999999"}, "ERROR: Could not initialize the computer.\r\n"},
        {{"-2147483649"}, "ERROR: Could not initialize the computer.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
        ShellRun r = run(block(kUsual), "", c.args);
        EXPECT_EQ(r.result.term, pcsim::TermType::normal);
        EXPECT_EQ(r.result.exit_code, 130);
        EXPECT_EQ(r.out, c.out);
    }
    // The counterpart to the refusals: with the real address the shell gets as far as waiting in
    // its main menu.
    ShellRun r = run(block(kUsual), "");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    EXPECT_TRUE(shows(r, "Main Menu")) << r.screen;
}

// Accepted are -2147483648 to 4294967295, and anything outside gives 0. The negative half matters
// because an address from segment 8000h up prints as negative in a signed 32-bit number:
// -1879048176 and 2415919120 are both 90000010h.
TEST(BlockAddress, IsReadLikeAtolWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        unsigned long address;
    } cases[] = {
        {"0", 0},
        {"abc", 0},
        {"", 0},
        {"123abc", 123},
        {"  65536", 0x10000},
        {"-1879048176", 0x90000010},
        {"2415919120", 0x90000010},
        {"4294967295", 0xFFFFFFFF},
        {"4294967296", 0},
        {"-2147483648", 0x80000000},
        {"-2147483649", 0},
        {"99999999999999999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mainmenu::parse_block_address(c.text), c.address) << c.text;
}

// Each row gives a block and keys, then the state expected afterwards. Exit code 129 asks the
// launcher to run `command`; leaving by Exit gives 128, or 130 with kRunUnchanged. The one-time
// bits kFirstStart and kBackToConfigure are gone from the expected flags, while kAdvanced,
// kBasicMethod and kModelItem stay. A saved position that does not fit the menus falls back to
// item 0 of the main menu.
TEST_F(Shell, TheBlockDecidesWhereTheShellOpensAndWhatItLeaves) {
    struct Case {
        const char* what;
        LaunchBlock in;
        const char* keys;
        int exit_code;  // -1: the script ran out
        const char* on_screen;
        uint16_t flags;
        int16_t depth;
        // Only the levels listed are compared; {0} says nothing about level 1.
        std::vector<int16_t> sel;
        const char* command;
    } cases[] = {
        {"first start: the Welcome box",
         block(kUsual | lf::kFirstStart),
         "",
         -1,
         "This utility is provided to help you set your computer's configuration.",
         kUsual,
         0,
         {-1},
         ""},
        {"a configuration problem",
         block(kUsual | lf::kFirstStart | lf::kConfigProblem),
         "",
         -1,
         "Your computer reported a problem with its configuration.",
         kUsual | lf::kConfigProblem,
         0,
         {-1},
         ""},
        {"Enter at the Welcome box",
         block(kUsual | lf::kFirstStart, 1, {1, 3}),
         "Enter",
         -1,
         "User Diskette ",
         kUsual,
         0,
         {0},
         ""},
        {"Ctrl+K at the Welcome box",
         block(kUsual | lf::kFirstStart),
         "Ctrl+K",
         -1,
         "User Diskette (Advanced Mode)",
         kUsual | lf::kAdvanced,
         0,
         {0},
         ""},
        {"Test computer with flag 0001h",
         block(kUsual | lf::kRunUnchanged),
         "Down Down Enter",
         129,
         "Please wait ...",
         kUsual | lf::kRunUnchanged,
         0,
         {2},
         "EXAM"},
        {"Test computer",
         block(kUsual),
         "Down Down Enter",
         129,
         "Please wait ...",
         kUsual,
         0,
         {2},
         "EXAM /p"},
        {"a submenu item",
         block(kUsual, 1, {1, 2}),
         "Enter",
         129,
         "Please wait ...",
         kUsual,
         1,
         {1, 2},
         "TYPERATE.EXE /p"},
        {"back to Configure Computer, basic method",
         block(kUsual | lf::kBackToConfigure | lf::kBasicMethod),
         "Enter",
         129,
         "Please wait ...",
         kUsual | lf::kBasicMethod,
         1,
         {0, 2},
         "slotset /e /p"},
        // The model item is hidden: the focus is on the field at its count of visible items, Return.
        {"the hidden model item",
         block(kUsual | lf::kBackToConfigure | lf::kModelItem),
         "Enter",
         -1,
         "Main Menu",
         kUsual | lf::kModelItem,
         0,
         {0},
         ""},
        {"the model item in advanced mode",
         block(kUsual | lf::kAdvanced | lf::kBackToConfigure | lf::kModelItem),
         "Enter",
         129,
         "Please wait ...",
         kUsual | lf::kAdvanced | lf::kModelItem,
         1,
         {0, 4},
         "slotset /n  /p"},
        {"the Welcome box's reset wins over 0400h",
         block(kUsual | lf::kFirstStart | lf::kBackToConfigure),
         "Enter",
         -1,
         "Main Menu",
         kUsual,
         0,
         {0},
         ""},
        {"Esc in the main menu does nothing", block(kUsual), "Esc Esc", -1, "Main Menu", kUsual, 0, {0}, ""},
        {"Esc in a submenu returns", block(kUsual, 1, {0, 3}), "Esc", -1, "Main Menu", kUsual, 0, {0}, ""},
        {"Exit", block(kUsual), "Up Enter", 128, "", kUsual, 0, {4}, ""},
        {"Exit with flag 0001h",
         block(kUsual | lf::kRunUnchanged),
         "Up Enter",
         130,
         "",
         kUsual | lf::kRunUnchanged,
         0,
         {4},
         ""},
        {"a depth above 9", block(kUsual, 10, {1, 1}), "", -1, "Main Menu", kUsual, 0, {0}, ""},
        {"a selection past the table", block(kUsual, 0, {5}), "", -1, "Main Menu", kUsual, 0, {0}, ""},
        {"a level above the innermost without a submenu",
         block(kUsual, 1, {2, 0}),
         "",
         -1,
         "Main Menu",
         kUsual,
         0,
         {0},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellRun r = run(c.in, c.keys);
        // A negative code means the shell must still be waiting for a key, so there is no exit
        // code to compare.
        if (c.exit_code < 0) {
            EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted) << r.screen;
        } else {
            EXPECT_EQ(r.result.term, pcsim::TermType::normal);
            EXPECT_EQ(r.result.exit_code, c.exit_code) << r.screen;
        }
        EXPECT_TRUE(shows(r, c.on_screen)) << r.screen;
        EXPECT_EQ(r.block.flags, c.flags);
        EXPECT_EQ(r.block.depth, c.depth);
        for (size_t k = 0; k < c.sel.size(); ++k)
            EXPECT_EQ(r.block.levels[k].selected, c.sel[k]) << "level " << k;
        // The command counts only when a launch is asked for; the empty string in the other rows
        // is not compared.
        if (c.exit_code == 129) {
            EXPECT_STREQ(r.block.command, c.command);
        }
    }
}

// Codes 8 and 5 share one text, while 2, 7 and 12 each have their own.
TEST_F(Shell, AFailedLaunchIsWarnedOnceByItsCode) {
    struct Case {
        int16_t code;
        const char* text;
    } cases[] = {
        {2, "The files necessary for this selection cannot be found on the diskette."},
        {7, "The command line is too large. It cannot be run."},
        {12, "There is not enough memory to run the utility. It cannot be run."},
        {8, "The utility is not a valid executable file. It cannot be run."},
        {5, "The utility is not a valid executable file. It cannot be run."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // With no keys the run stops while the warning is up, so its text can be read from the
        // screen.
        ShellRun r = run(block(kUsual | lf::kLaunchFailed, 0, {0}, c.code), "");
        EXPECT_TRUE(shows(r, "Warning")) << r.screen;
        EXPECT_TRUE(shows(r, c.text)) << r.screen;
        // A second run from a fresh block, with the failure bit set again, now answers the
        // warning. Both the cleared bit and the menu behind the box show up only after that.
        ShellRun after = run(block(kUsual | lf::kLaunchFailed, 0, {0}, c.code), "Esc");
        EXPECT_EQ(after.block.flags, kUsual) << "the bit is cleared once the warning is shown";
        EXPECT_TRUE(shows(after, "Main Menu")) << after.screen;
    }
}

TEST_F(Shell, TheLabelIsCheckedOnDrivesAAndBOnly) {
    // Test computer wants the diskette labelled EXAM: A: holds SETUPDISK, B: EXAM.
    struct Case {
        // Counted from 0 for A:, so the three rows are A:, B: and C:. A: asks because its label is
        // wrong, B: has the right one, and C: is not checked at all.
        uint8_t drive;
        bool prompt;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.drive));
        pcsim::dos::set_current_drive(m(), c.drive);
        ShellRun r = run(block(kUsual), "Down Down Enter");
        if (c.prompt) {
            EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
            EXPECT_TRUE(shows(r, "Insert Diskette")) << r.screen;
            EXPECT_TRUE(shows(r, "Insert the diskette labeled Diagnostics into drive A.")) << r.screen;
        } else {
            EXPECT_EQ(r.result.exit_code, 129) << r.screen;
        }
    }
    // The loop ended on C:, where no prompt would appear, so A: is made current again. Esc at the
    // prompt must drop the launch and return to the menu.
    pcsim::dos::set_current_drive(m(), 0);
    ShellRun cancelled = run(block(kUsual), "Down Down Enter Esc");
    EXPECT_EQ(cancelled.result.term, pcsim::TermType::script_exhausted);
    EXPECT_TRUE(shows(cancelled, "Main Menu")) << cancelled.screen;
    EXPECT_FALSE(shows(cancelled, "Insert Diskette")) << cancelled.screen;
    // SETUPDISK is looked for as SETUPDIS.K: Copy User Diskette finds it in A:.
    ShellRun copy = run(block(kUsual), "Down Down Down Enter");
    // A: is still current, so this launch does go through the label check, and 129 shows that it
    // passed without a prompt.
    EXPECT_EQ(copy.result.exit_code, 129) << copy.screen;
    EXPECT_STREQ(copy.block.command, "DUPDISK.EXE /I /p");
}

// The shell's own subroutine is installed while it runs (the run that the script ends leaves it
// there); every end of its own (128, 129, 130) puts back what it found, which run() checks.
TEST_F(Shell, TheMouseSubroutineIsTheShellsWhileItRuns) {
    // An empty script stops the shell in its menu, before it can restore anything, so the routine
    // seen afterwards is its own.
    ShellRun waiting = run(block(kUsual), "");
    EXPECT_EQ(waiting.mouse.mask, 0x00FF);
    EXPECT_FALSE(waiting.mouse.at.is_null());
    EXPECT_EQ(run(block(kUsual), "Up Enter").result.exit_code, 128);
    EXPECT_EQ(run(block(kUsual | lf::kRunUnchanged), "Up Enter").result.exit_code, 130);
    EXPECT_EQ(run(block(kUsual), "Down Down Enter").result.exit_code, 129);
    // Without kMouse the driver must still hold the empty routine that run() installed before the
    // start.
    ShellRun no_mouse = run(block(lf::kDirectVideo), "Up Enter");
    EXPECT_EQ(no_mouse.mouse, MouseRoutine{}) << "told to run without the mouse, it touches none";
}

// Whole screens, cell by cell: the Welcome box with each text, the menus with
// advanced mode off and on, the diskette prompt, the box left on the screen after 129, and a warning
// on a 50-line screen.
TEST_F(Shell, WholeScreens) {
    struct Case {
        const char* name;
        LaunchBlock in;
        const char* keys;
        uint8_t drive;
    } cases[] = {
        {"welcome", block(kUsual | lf::kFirstStart), "", 2},
        {"welcome_configuration_problem", block(kUsual | lf::kFirstStart | lf::kConfigProblem), "", 2},
        {"main_menu", block(kUsual), "", 2},
        {"configure_computer", block(kUsual), "Enter", 2},
        {"configure_computer_advanced", block(kUsual | lf::kAdvanced), "Enter", 2},
        {"set_features", block(kUsual), "Down Enter", 2},
        {"insert_diskette", block(kUsual), "Down Down Enter", 0},
        {"please_wait_after_launch", block(kUsual), "Down Down Enter", 2},
        {"warning_50_lines", block(kUsual | lf::kLongScreen | lf::kLaunchFailed, 0, {0}, 2), "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every row, because the drive from the row before would remain; only the diskette
        // prompt needs A:, where the label does not match.
        pcsim::dos::set_current_drive(m(), c.drive);
        // The result is not used: the picture is taken from the machine, which still shows what
        // the run left there.
        run(c.in, c.keys);
        golden::expect_screen(m(), c.name);
    }
}

}  // namespace

namespace {

// The shell started with more and more DOS memory free beside it (its allocation budget), up to
// the first run that works: until then each start that needs more ends with 130 and the message,
// the vectors and the mouse subroutine put back (run() checks them); none crashes.
TEST_F(Shell, RunningOutOfMemoryEndsWith130) {
    // A request for FFFFh paragraphs, almost a megabyte, cannot be met; it is made for the size of
    // the largest free block that the refusal reports.
    const uint16_t largest = pcsim::dos::allocate_memory(m(), 0xFFFF).largest;
    int out_of_memory = 0, running = 0;
    // Sizes are in paragraphs: from 32,000 bytes to 192,000 in steps of 1,600, stopping at the
    // first start that works.
    for (uint16_t left = 2000; left <= 12000 && running == 0; left += 100) {
        SCOPED_TRACE(left);
        // Takes all but `left` paragraphs of the largest block: of 30000 with 2000 to be left,
        // 28000 are taken. The largest block must be bigger than `left`, as the difference is cast
        // to 16 bits.
        const pcsim::dos::MemResult taken = pcsim::dos::allocate_memory(m(), uint16_t(largest - left));
        ASSERT_EQ(taken.error, pcsim::dos::MemError::none);
        // The first Enter opens Configure Computer, so a start counts as working only if there is
        // also memory for what opens after the main menu.
        ShellRun r = run(block(kUsual), "Enter Enter Enter Enter");
        // Released before any of the ways out of this pass, so that the next one again starts from
        // `largest`.
        pcsim::dos::free_memory(m(), taken.segment);
        if (!r.result.started()) continue;  // not even the program fits
        // The shell used up its keys and still waits for more, so it had the memory it needed.
        if (r.result.term == pcsim::TermType::script_exhausted) {
            ++running;
            continue;
        }
        EXPECT_EQ(r.result.term, pcsim::TermType::normal);
        EXPECT_EQ(r.result.exit_code, 130);
        EXPECT_NE(r.out.find("There is not enough memory left in the computer to"), std::string::npos)
            << r.out;
        ++out_of_memory;
    }
    // Both counts are needed: without them the test would also pass if no start ever got far
    // enough to report the shortage, or if even the largest budget were too small.
    EXPECT_GT(out_of_memory, 0);
    EXPECT_GT(running, 0);
}

}  // namespace
