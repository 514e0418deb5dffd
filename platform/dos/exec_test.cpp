/*
 * Runs a real child program on a simulated machine and checks how it starts, how its end is
 * reported and what the parent finds afterwards. Each test passes the child a mode word that
 * selects its behaviour, then compares the result record, the captured output or the shared DOS
 * state. Some tests go through INT 21h to check the register form, and others let the child start
 * a grandchild. State noted before a run is compared with the state after it, so the parent's PSP
 * is made during set-up.
 */
#include "platform/dos/exec.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/memory_blocks.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;
using testing::run_capturing;

// The blocks in use; free neighbours are left to merge at the next allocation, as DOS leaves them.
std::vector<std::pair<uint16_t, uint16_t>> used_blocks(Machine& m) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const BlockInfo& b : list_blocks(m)) {
        // Segment and owner together show both a leaked block and one that changed hands.
        if (b.owner != kOwnerFree) out.emplace_back(b.segment, b.owner);
    }
    return out;
}

// Each test gets a new machine with the child installed on drive C. The PSP is asked for in SetUp
// because making it takes memory, which would otherwise look like something a child left behind.
class Exec : public ::testing::Test {
  protected:
    void SetUp() override {
        dm.install_child("c/CHILD.EXE");
        current_psp(m());  // the test program's PSP, made now
    }
    Machine& m() { return dm.m(); }
    ExecResult run(std::vector<std::string> args) { return exec(m(), "C:\\CHILD.EXE", args); }
    DosMachine dm;
};

// The spawn column is the termination type times 256 plus the exit code: Ctrl-C is type 1, so
// 0x0100, and abnormal is 0x80, so 0x8000. An exit code keeps its low byte only: 300 becomes 44.
TEST_F(Exec, EachWayOfEndingIsToldApart) {
    struct Case {
        std::vector<std::string> args;
        TermType term;
        uint8_t code;
        int spawn;
    } cases[] = {
        {{"exit", "0"}, TermType::normal, 0, 0x0000},
        {{"exit", "7"}, TermType::normal, 7, 0x0007},
        {{"exit", "300"}, TermType::normal, 300 & 0xFF, 300 & 0xFF},
        {{"int20"}, TermType::normal, 0, 0x0000},
        {{"break"}, TermType::ctrl_c, 0, 0x0100},
        {{"break-exit", "3"}, TermType::normal, 3, 0x0003},
        {{"break-resume"}, TermType::normal, 0, 0x0000},
        {{"critical"}, TermType::critical, 0, 0x0200},
        {{"crash"}, TermType::abnormal, 0, 0x8000},
    };
    for (const Case& c : cases) {
        ExecResult r = run(c.args);
        EXPECT_TRUE(r.started()) << c.args[0];
        EXPECT_EQ(r.term, c.term) << c.args[0];
        EXPECT_EQ(r.exit_code, c.code) << c.args[0];
        EXPECT_EQ(r.spawn_value(), c.spawn) << c.args[0];
        // Function 4Dh must report the same pair as the typed result. Reading it clears it, so the
        // second call gives 0.
        Regs q;
        q.set_ah(0x4D);
        m().intr(0x21, q);
        EXPECT_EQ(q.ax(), uint16_t((uint8_t(c.term) << 8) | c.code)) << c.args[0] << ": 4Dh";
        q.set_ah(0x4D);
        m().intr(0x21, q);
        EXPECT_EQ(q.ax(), 0) << "the return code is read once";
    }
}

// A crashed child cannot record the masks itself, so the parent supplies those it noted before the
// spawn. Two different values other than zero show that neither a default nor a swapped pair is
// stored.
TEST_F(Exec, TheEndRecordOfACrashedChildHoldsTheRealPicMasks) {
    m().out8(0x21, 0xB8);
    m().out8(0xA1, 0x9E);
    ExecResult r = run({"crash"});
    ASSERT_EQ(r.term, TermType::abnormal);
    const EndRecord* rec = m().last_end_record();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->pic_mask_before[0], 0xB8);
    EXPECT_EQ(rec->pic_mask_before[1], 0x9E);
    EXPECT_EQ(rec->pic_mask_after[0], 0xB8);
    EXPECT_EQ(rec->pic_mask_after[1], 0x9E);
}

// The handler is a function of this process and counts in a local variable, so it cannot serve a
// break in the child's process. The child must end with the Ctrl-C type and leave the count at 0.
TEST_F(Exec, ABreakInAChildThatKeepsTheParentsHandlerEndsTheChild) {
    int calls = 0;
    FarPtr dos_default = m().vector(0x23);
    // A handler of its own that chains to nothing, as a program installs with a vector write.
    m().set_vector(0x23, m().make_stub([&calls](Regs& r, const Chain&) {
        ++calls;
        r.set_cf(false);  // the parent's own breaks go on
    }));
    ExecResult r = run({"break"});
    EXPECT_EQ(r.term, TermType::ctrl_c);
    EXPECT_EQ(calls, 0) << "the parent's code does not run in the child";
    // The stub refers to the local counter, so the vector must not keep pointing to it after the
    // test.
    m().set_vector(0x23, dos_default);
}

TEST_F(Exec, ABreakLeftPendingByTheChildDoesNotReachTheParent) {
    int calls = 0;
    Hook h = m().hook_vector(0x23, [&calls](Regs& r, const Chain&) {
        ++calls;
        r.set_cf(false);
    });
    EXPECT_EQ(run({"pending"}).term, TermType::normal);
    // Function 02h looks for a break when it writes a character, so one left over from the child
    // would call the hook here.
    Regs r;
    r.set_ah(0x02);
    r.set_dl('.');
    m().intr(0x21, r);
    EXPECT_EQ(calls, 0);
    m().unhook(h);
}

// Checks that a failed start gives -1 and an errno, never a value that could pass for an exit
// code. The 130-letter argument becomes a tail of 131 bytes with its blank, over the limit of 126.
// A missing file, directory and drive all give errno 2, although the DOS codes differ.
TEST_F(Exec, ProgramsThatCannotStartAreNotExitCodes) {
    dm.install_child("c/CHILD.EXE");
    testing::write_host_file(dm.host("c/DATA.EXE"), "MZ not a Linux program");
    std::filesystem::create_directories(dm.host("c/SUB"));
    std::string long_arg(130, 'x');
    struct Case {
        std::string path;
        std::vector<std::string> args;
        StartError error;
        int crt_errno;
    } cases[] = {
        {"C:\\NONE.EXE", {}, StartError::file_not_found, 2},
        {"C:\\NODIR\\CHILD.EXE", {}, StartError::path_not_found, 2},
        {"C:\\DATA.EXE", {}, StartError::not_a_program, 8},
        {"C:\\CHILD.EXE", {long_arg}, StartError::command_line_too_long, 7},
        {"Q:\\CHILD.EXE", {}, StartError::path_not_found, 2},
    };
    for (const Case& c : cases) {
        ExecResult r = exec(m(), c.path, c.args);
        EXPECT_FALSE(r.started()) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.spawn_value(), -1) << c.path;
        EXPECT_EQ(r.crt_errno(), c.crt_errno) << c.path;
    }
}

TEST_F(Exec, NoMemoryForTheChild) {
    // Taking the largest free block leaves too little room for the child's environment and PSP.
    MemResult all = allocate_memory(m(), largest_free_block(m()));
    ASSERT_EQ(all.error, MemError::none);
    std::vector<BlockInfo> before = list_blocks(m());
    ExecResult r = run({"exit", "1"});
    EXPECT_EQ(r.error, StartError::no_memory);
    EXPECT_EQ(r.crt_errno(), 12);
    EXPECT_EQ(list_blocks(m()).size(), before.size()) << "nothing of the child is left";
    free_memory(m(), all.segment);
    // Once the block is freed the same call works, so the failure left nothing behind that
    // prevents a start.
    EXPECT_TRUE(run({"exit", "1"}).started());
}

// Compares blocks, break and critical-error vectors, open files, current PSP and DTA before and
// after two runs: one child leaves things open, the other crashes. The cleanup must be the same in
// both cases, as a crashed child does none of its own.
TEST_F(Exec, MemoryHandlesAndVectorsComeBackWhateverTheChildLeft) {
    uint16_t self = current_psp(m());
    auto before = used_blocks(m());
    uint16_t largest = largest_free_block(m());
    FarPtr v23 = m().vector(0x23), v24 = m().vector(0x24);
    int free_sft_entries = 0;
    // An entry of the system file table with no references is free, so an equal count means no
    // file of the child stayed open.
    for (const SftEntry& e : dos_state(m()).sft) free_sft_entries += e.refs == 0;
    for (const char* mode : {"keep", "crash"}) {
        ExecResult r = run({mode});
        EXPECT_TRUE(r.started()) << mode;
        EXPECT_EQ(used_blocks(m()), before) << mode;
        EXPECT_EQ(largest_free_block(m()), largest) << mode;
        EXPECT_EQ(m().vector(0x23), v23) << mode;
        EXPECT_EQ(m().vector(0x24), v24) << mode;
        int now_free = 0;
        for (const SftEntry& e : dos_state(m()).sft) now_free += e.refs == 0;
        EXPECT_EQ(now_free, free_sft_entries) << mode << ": the child's files are closed";
        EXPECT_EQ(current_psp(m()), self) << mode;
        EXPECT_EQ(get_dta(m()), (FarPtr{self, 0x80})) << mode << ": DOS leaves the DTA at the parent's PSP";
    }
    EXPECT_TRUE(std::filesystem::exists(dm.host("c/KEPT.TXT"))) << "DOS closed the file the child left open";
    const EndRecord* rec = m().last_end_record();
    ASSERT_NE(rec, nullptr);
}

// The first run inherits the parent's variables, including one set just before. The second is
// given a list of its own, and its whole output is compared, so a variable leaking in from the
// parent would show.
TEST_F(Exec, TheChildSeesItsArgumentsEnvironmentAndInheritedHandles) {
    set_env(m(), "OPT_LANG", "DEU");
    ExecResult r;
    std::string text = run_capturing(m(), "C:\\CHILD.EXE", {"env", "/I", "/3"}, r);
    ASSERT_TRUE(r.started());
    EXPECT_EQ(r.term, TermType::normal);
    EXPECT_NE(text.find("OPT_LANG=DEU\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("COMSPEC=C:\\COMMAND.COM\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("argv:\r\nC:\\CHILD.EXE\r\nenv\r\n/I\r\n/3\r\n"), std::string::npos) << text;

    ExecOptions own;
    own.environment = std::vector<std::string>{"ONLY=1"};
    text = run_capturing(m(), "C:\\CHILD.EXE", {"env"}, r, own);
    EXPECT_EQ(text, "ONLY=1\r\nargv:\r\nC:\\CHILD.EXE\r\nenv\r\n");
}

TEST_F(Exec, TheCommandTailIsSplitAsTheCRuntimeDoes) {
    // INT 21h 4B00h with a tail of our own.
    FarPtr tail{0x0060, 0x0000}, pb{0x0060, 0x0080}, name{0x0060, 0x00A0};
    // Splits into env, a b, c"d and e: quotes keep the blank, the escaped quote is a plain
    // character and the double blank makes no empty argument.
    std::string t = " env \"a b\" c\\\"d  e";
    m().mem().write8(m().mem().linear(tail), uint8_t(t.size()));
    write_bytes(m(), tail + 1, t + "\r");
    // Zero in the other fields means a copy of the caller's environment and no FCBs.
    ExecParams p{};
    p.tail = tail.packed();
    store(m(), pb, p);
    write_asciz(m(), name, "C:\\CHILD.EXE");
    Result<uint16_t> file = create_file(m(), "C:\\OUT.TXT");
    // Standard output is saved, pointed at the file and inherited by the child. The extra file
    // handle is closed so that handle 1 alone keeps the file open, and handle 1 is put back after
    // the call.
    Result<uint16_t> saved = dup_handle(m(), 1);
    dup2_handle(m(), file.value, 1);
    close_handle(m(), file.value);
    Regs r;
    r.set_ax(0x4B00);
    r.ds = name.seg;
    r.set_dx(name.off);
    r.es = pb.seg;
    r.set_bx(pb.off);
    m().intr(0x21, r);
    dup2_handle(m(), saved.value, 1);
    close_handle(m(), saved.value);
    EXPECT_FALSE(r.cf());
    std::string text = testing::read_host_file(dm.host("c/OUT.TXT"));
    EXPECT_NE(text.find("argv:\r\nC:\\CHILD.EXE\r\nenv\r\na b\r\nc\"d\r\ne\r\n"), std::string::npos) << text;

    // The registers still point to the same name and parameter block, so only the name's text and
    // AX are set again.
    write_asciz(m(), name, "C:\\NONE.EXE");
    r.set_ax(0x4B00);
    m().intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 2);
}

// In a 32-byte block A=1 takes 4 bytes and LONGNAME with its 16 digits 26; the closing NUL and the
// word bring this to 33 before the program's path is counted, so it is refused. B=2 needs only 4
// bytes and fits.
TEST_F(Exec, AFullChildEnvironmentRefusesTheChange) {
    ExecOptions small;
    small.environment = std::vector<std::string>{"A=1"};
    small.environment_size = 32;
    ExecResult r;
    std::string text =
        run_capturing(m(), "C:\\CHILD.EXE", {"setenv", "LONGNAME", "0123456789012345"}, r, small);
    EXPECT_EQ(text.substr(0, 6), "full\r\n") << text;
    EXPECT_NE(text.find("A=1\r\n"), std::string::npos);
    text = run_capturing(m(), "C:\\CHILD.EXE", {"setenv", "B", "2"}, r, small);
    EXPECT_EQ(text.substr(0, 4), "ok\r\n") << text;
    EXPECT_NE(text.find("A=1\r\nB=2\r\n"), std::string::npos) << text;
}

// The child starts the grandchild and prints the result it got, so the texts show that nested runs
// report like direct ones: 128 is the abnormal type 0x80 and error 2 is file_not_found.
TEST_F(Exec, AGrandchildRunsAndTheChildSeesItsResult) {
    dm.install_child("c/GRAND.EXE");
    ExecResult r;
    std::string text = run_capturing(m(), "C:\\CHILD.EXE", {"run", "GRAND.EXE", "exit", "42"}, r);
    EXPECT_EQ(r.term, TermType::normal);
    EXPECT_EQ(text, "term=0 code=42\r\n");
    text = run_capturing(m(), "C:\\CHILD.EXE", {"run", "GRAND.EXE", "crash"}, r);
    EXPECT_EQ(text, "term=128 code=0\r\n");
    text = run_capturing(m(), "C:\\CHILD.EXE", {"run", "NONE.EXE"}, r);
    EXPECT_EQ(text, "error=2\r\n");
}

TEST_F(Exec, CurrentDirectoryIsInheritedButTheChildsChangeStaysItsOwn) {
    std::filesystem::create_directories(dm.host("c/WORK"));
    ASSERT_EQ(change_dir(m(), "C:\\WORK"), DosError::none);
    ExecResult r;
    EXPECT_EQ(run_capturing(m(), "C:\\CHILD.EXE", {"cwd"}, r), "C:\\WORK\r\n");
    EXPECT_EQ(run_capturing(m(), "C:\\CHILD.EXE", {"cd", "\\"}, r), "C:\\\r\n");
    // Drive 0 is the current drive, and the path comes back without drive letter or leading
    // backslash.
    EXPECT_EQ(current_dir(m(), 0).value, "WORK");
}

TEST_F(Exec, PathSearchAndExtensionsAsTheCRuntimesSpawn) {
    std::filesystem::create_directories(dm.host("c/BIN"));
    dm.install_child("c/BIN/TOOL.EXE");
    // C:\NOWHERE fails with path_not_found and is passed over; in C:\BIN, TOOL.COM is missing and
    // TOOL.EXE is found.
    set_env(m(), "PATH", "C:\\NOWHERE;C:\\BIN");
    ExecOptions o;
    o.search_path = true;
    ExecResult r;
    EXPECT_EQ(run_capturing(m(), "TOOL", {"cwd"}, r, o), "C:\\\r\n");
    EXPECT_TRUE(r.started());
    EXPECT_EQ(exec(m(), "TOOL", {}).error, StartError::file_not_found) << "without the search";
}

// The parent leaves a byte, a vector and a screen character for the child to print, and the child
// writes a byte and a character for the parent to read. The second character is at offset 2
// because a text cell is a character and an attribute.
TEST_F(Exec, ParentAndChildShareMemoryVectorsScreenAndTheKeyScript) {
    m().poke8({0x5000, 0}, 0xA5);
    m().set_vector(0x62, {0x1234, 0x5678});
    m().poke8({0xB800, 0}, 'Q');
    dm.keys("x y");
    ExecResult r;
    std::string out = run_capturing(m(), "C:\\CHILD.EXE", {"shared"}, r);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(out, "mem=A5 vec=1234:5678 cell=Q\r\nkey=2D78\r\n");
    EXPECT_EQ(m().peek8({0x5000, 1}), 0x77);
    EXPECT_EQ(m().peek8({0xB800, 2}), 'Z');
    Regs k;
    k.set_ah(0x00);
    m().intr(0x16, k);
    // 0x1579 is the Y key's scan code and the letter y: the child took x, and the blank in the
    // script is not a key of its own.
    EXPECT_EQ(k.ax(), 0x1579) << "the script goes on in the parent where the child left it";
}

// With an empty script the grandchild's first wait for a key ends the run, and the end must pass
// through the child to this process. It runs as a death test because the process really exits;
// reaching _Exit(0) would mean the parent went on, and gives the wrong code.
TEST_F(Exec, AnExhaustedKeyScriptEndsEveryProgramOfTheRun) {
    dm.install_child("c/GRAND.EXE");
    dm.keys("");
    EXPECT_EXIT(
        {
            run({"run", "GRAND.EXE", "key"});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kExitScriptExhausted), "");
}

}  // namespace
}  // namespace pcsim::dos
