// dupdisk headless: the two-drive copy, the one-drive copy through several passes with swaps, its
// failures and cancels, and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/kbc8042.hpp"
#include "platform/dos/exec.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/media_state.hpp"
#include "platform/storage/test_support.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

namespace st = pcsim::storage;
using st::testing::read_file;

// A: and B: of the given types and the program on a host-directory D:.
std::string profile(int type_a = 4, int type_b = 4, const std::string& memory = "") {
    std::string p =
        pcsim::testing::virtual_profile("diskette_a = 4", "diskette_a = " + std::to_string(type_a));
    p.replace(p.find("diskette_b = 4"), 14, "diskette_b = " + std::to_string(type_b));
    const std::string sizes = "base_kb = 640\nextended_kb = 15360";
    if (!memory.empty()) p.replace(p.find(sizes), sizes.size(), memory);
    return p + "\n[[drive]]\nletter = \"D\"\ndir = \"diskettes/setup\"\n";
}

struct Outcome {
    int exit_code = -1;
    bool script_out = false;
    std::string out;
    std::vector<std::string> screen;
    std::string text() const {
        std::string all;
        for (const std::string& r : screen) all += r + "\n";
        return all;
    }
};

class Dup {
  public:
    explicit Dup(const std::string& p = profile()) : dm_(p) {
        std::filesystem::copy_file(DUPDISK_PROGRAM, dir() + "/diskettes/setup/DUPDISK.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }
    std::string dir() const { return dm_.tm().dir(); }
    // A formatted 1.44 MB image whose data sectors hold a pattern.
    std::string source(const std::string& name = "user.img") {
        std::string path = dir() + "/" + name;
        EXPECT_TRUE(st::create_diskette_image(path, st::DisketteSize::m1_44, "USER").ok);
        st::testing::write_file_range(path, 512 * 40, st::testing::pattern_bytes(512 * 2000, 7));
        return path;
    }
    std::string blank(const std::string& name = "target.img") {
        std::string path = dir() + "/" + name;
        st::testing::write_file(path, std::vector<uint8_t>(1474560, 0));
        return path;
    }
    void insert(uint8_t unit, const std::string& path) {
        std::string error;
        EXPECT_TRUE(st::insert_media(m(), unit, path, &error)) << error;
    }
    Outcome run(std::vector<std::string> args, const std::string& keys = "") {
        tfwtest::ProgramRun p = tfwtest::run_program(m(), "D:\\DUPDISK.EXE", args, keys);
        Outcome r{p.exit_code, p.script_out, p.out, {}};
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        return r;
    }

  private:
    tfwtest::DosMachine dm_;
};

TEST(DupdiskArgs, SwitchesAndUsage) {
    const std::string usage =
        "DUPDISK /H    DISPLAY HELP INFORMATION.\r\nDUPDISK /V    DISPLAY VERSION INFORMATION.\r\n"
        "DUPDISK /I    RUN INTERACTIVELY.\r\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {{"/H"}, 0, usage}, {{"/h"}, 0, usage}, {{"/v"}, 0, "DUPDISK     1.06  04/04/90  VEBL\r\n"},
        {{"/x"}, 1, usage}, {{"I"}, 1, usage},  {{"/m"}, 0, ""},
    };
    Dup d;
    for (const Case& c : cases) {
        Outcome r = d.run(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    std::string title;
    for (uint16_t i = 0; i < 19; ++i) title += char(d.m().peek8(pcsim::FarPtr{0xB800, uint16_t(0x7FA0 + i)}));
    EXPECT_EQ(title, std::string("Copy User Diskette") + '\0');
}

TEST(DupdiskCopy, TwoDrivesMakeAByteIdenticalCopy) {
    Dup d;
    std::string src = d.source(), dst = d.blank();
    d.insert(0, src);
    d.insert(1, dst);
    Outcome r = d.run({"/I"}, "Enter Enter");
    EXPECT_EQ(r.exit_code, 0) << r.text();
    EXPECT_EQ(read_file(dst), read_file(src));
    EXPECT_EQ(r.text().find("Insert User Diskette into Drive A"), std::string::npos);
    st::testing::ToolRun fsck = st::testing::run_tool({"fsck.fat", "-n", dst});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    const pcsim::EndRecord* rec = d.m().last_end_record();
    ASSERT_NE(rec, nullptr);
    for (int v = 0; v < 256; ++v) {
        if (v == 0x23 || v == 0x24 || v == 0x22) continue;  // DOS puts these back from the PSP
        EXPECT_FALSE(rec->vectors_changed[v / 8] & (1 << (v % 8))) << v;
    }
}

TEST(DupdiskCopy, OneDriveWithSwapsThroughSeveralPasses) {
    // 256 KB of DOS memory and no extended memory: a few cylinders a pass.
    Dup d(profile(4, 0, "base_kb = 256\nextended_kb = 0"));
    std::string src = d.source(), dst = d.blank();
    d.insert(0, src);
    std::string keys = "Enter";
    // The first pass asks only for the target; each later pass for the source, then the target.
    keys += " Enter insert A: target.img Enter";
    for (int pass = 1; pass < 80; ++pass) keys += " insert A: user.img Enter insert A: target.img Enter";
    Outcome r = d.run({}, keys);
    EXPECT_EQ(r.exit_code, 0) << r.text();
    EXPECT_EQ(read_file(dst), read_file(src));
}

TEST(DupdiskCopy, EscAtTheStartAndUnsupportedDrive) {
    {
        Dup d;
        d.insert(0, d.source());
        Outcome r = d.run({}, "Esc");
        EXPECT_EQ(r.exit_code, 2);
    }
    {
        Dup d(profile(0, 0));
        Outcome r = d.run({}, "Esc");
        EXPECT_EQ(r.exit_code, 1);
    }
    {
        Dup d(profile(7, 7));
        Outcome r = d.run({}, "Esc");
        EXPECT_EQ(r.exit_code, 1);
    }
}

TEST(DupdiskCopy, UnreadableSourceEndsWithTheReadMessage) {
    Dup d;
    d.insert(1, d.blank());
    Outcome r = d.run({}, "Enter Esc");  // A: empty: not ready three times, Esc in the box
    EXPECT_EQ(r.exit_code, 1) << r.text();
}

TEST(DupdiskCopy, FailuresEndBeforeTheTargetIsTouched) {
    struct Case {
        const char* name;
        bool unformatted_source;
        const char* keys;
        int code;
    } cases[] = {
        {"unformatted source, Esc in the read box", true, "Enter Esc", 1},
        {"write-protected target, Esc in its box", false, "protect B: on Enter Esc", 2},
        {"write-protected target, F2 asks again, then Esc", false, "protect B: on Enter F2 Esc", 2},
    };
    for (const Case& c : cases) {
        Dup d;
        std::string src = d.source(), dst = d.blank();
        if (c.unformatted_source) st::make_unformatted(src, 80);
        d.insert(0, src);
        d.insert(1, dst);
        Outcome r = d.run({}, c.keys);
        EXPECT_EQ(r.exit_code, c.code) << c.name;
        EXPECT_EQ(read_file(dst), std::vector<uint8_t>(1474560, 0)) << c.name;
    }
}

}  // namespace

// A key script releases its keys only while the program waits, and the copy polls with progress, so
// a scripted Ctrl+C waits for the end of the copy. A Ctrl+C typed ahead is in the keyboard buffer at
// the first poll: DOS ends the program through its handler, which puts the diskette table back.
TEST(DupdiskCtrlC, ATypedCtrlCEndsTheCopyWithTheTableBack) {
    Dup d;
    std::string src = d.source(), dst = d.blank();
    d.insert(0, src);
    d.insert(1, dst);
    const pcsim::FarPtr table = pcsim::FarPtr::from_packed(d.m().peek16({0, 0x1E * 4}) |
                                                           uint32_t(d.m().peek16({0, 0x1E * 4 + 2})) << 16);
    std::string before;
    for (uint16_t i = 0; i < 11; ++i) before += char(d.m().peek8(table + i));
    const uint8_t typed[] = {0x1C, 0x9C, 0x1C, 0x9C, 0x1D, 0x2E, 0xAE, 0x9D};  // Enter, Enter, Ctrl+C
    d.m().find_device<pcsim::Kbc8042>()->type_bytes(typed);
    d.m().core().run_flags |= pcsim::kRunHeadless;
    pcsim::dos::ExecResult r = pcsim::dos::exec(d.m(), "D:\\DUPDISK.EXE", std::vector<std::string>{"/I"});
    EXPECT_EQ(r.term, pcsim::TermType::ctrl_c);
    std::string after;
    for (uint16_t i = 0; i < 11; ++i) after += char(d.m().peek8(table + i));
    EXPECT_EQ(after, before) << "the diskette table put back";
    EXPECT_EQ(read_file(dst), std::vector<uint8_t>(1474560, 0)) << "the target untouched";
    EXPECT_EQ(d.m().peek8({0x40, 0x49}), 3) << "mode 3";
}
