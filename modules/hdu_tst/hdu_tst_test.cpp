// Whole runs of HDU_TST.EXE on machines of their own: the configuration line and device entries,
// runs on SCSI and task-file disks, planted faults and the tables they leave, fatal preparations.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/hdu_tst/hdu_tables.hpp"
#include "platform/devices/device_states.hpp"
#include "platform/dos/exec.hpp"
#include "platform/drives/disk_sides.hpp"
#include "platform/drives/drive_provision.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/storage/image_format.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using pcsim::testing::edited;
using pcsim::testing::virtual_profile;

struct RunResult {
    pcsim::dos::ExecResult result;
    std::string out;
    std::string screen;
};

class Hdu : public ::testing::Test {
  protected:
    // A sparse image of `blocks` blocks.
    std::string image(const std::string& name, uint64_t blocks) {
        std::string path = images_ / name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_EQ(::ftruncate(fileno(f), off_t(blocks * 512)), 0);
        std::fclose(f);
        return path;
    }
    // The default profile with `disks` in place of its disks, drive C: without a medium.
    std::string profile(const std::string& disks, const std::string& extra = "") {
        std::string p = virtual_profile();
        size_t from = p.find("[[disk]]");
        p.replace(from, p.find("# Drives:") - from, disks + "\n");
        p = edited(p, "letter = \"C\"\ndisk = \"hd0\"", "letter = \"C\"\nimage = \"c.img\"");
        return p + extra;
    }
    static std::string scsi(const std::string& name, const std::string& path, int target) {
        return "[[disk]]\nname = \"" + name + "\"\nimage = \"" + path +
               "\"\nslot = 1\ntarget = " + std::to_string(target) + "\n";
    }
    static std::string without_adapter(std::string p) {
        size_t from = p.find("[[slot]]\nnumber = 1\n");
        p.erase(from, p.find("[[slot]]", from + 1) - from);
        return p;
    }
    void start(const std::string& p) {
        dm_.reset();
        dm_ = std::make_unique<tfwtest::DosMachine>(p);
        std::filesystem::copy_file(HDU_TST_PROGRAM, dm_->drive_b() + "/HDU_TST.EXE");
    }
    pcsim::Machine& m() { return dm_->m(); }
    void only(std::vector<int> subtests) {
        const char* vars[9] = {
            "HDU_SUBTEST_DISP_DRV_INFO",   "HDU_SUBTEST_CONTROLLER_CHECK",   "HDU_SUBTEST_DIAG_WRITE_READ",
            "HDU_SUBTEST_SEQ_SEEK_VERIFY", "HDU_SUBTEST_SURFACE_WRITE_READ", "HDU_SUBTEST_SEQ_WRITE_READ",
            "HDU_SUBTEST_RANDOM_READ",     "HDU_SUBTEST_FUNNEL_SEEK",        "HDU_SUBTEST_MEMORY"};
        for (int i = 0; i < 9; ++i) {
            bool on = std::find(subtests.begin(), subtests.end(), i + 1) != subtests.end();
            tfwtest::set_env(m(), vars[i], on ? "Y" : "N");
        }
    }
    RunResult run(std::vector<std::string> args, const char* keys = "pause 3600s") {
        tfwtest::keys(m(), keys);
        RunResult r;
        {
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\HDU_TST.EXE", args);
            r.out = out.text();
        }
        for (int row = 0; row < 25; ++row) r.screen += tfwtest::row(m(), row) + "\n";
        return r;
    }
    std::string file(const std::string& name) { return tfwtest::read_file(m(), "B:\\" + name); }
    bool ended_clean() {
        const pcsim::EndRecord* rec = m().last_end_record();
        if (!rec) return false;
        for (uint8_t b : rec->vectors_changed) {
            if (b) return false;
        }
        return rec->pic_mask_before[0] == rec->pic_mask_after[0] &&
               rec->pic_mask_before[1] == rec->pic_mask_after[1] && rec->port92_before == rec->port92_after;
    }

    // The port accesses of one run as the trace's ring still holds them (the program is another
    // process): all of them with `whole`, which the run must leave fewer entries than the ring holds
    // for, else the latest.
    RunResult traced_run(std::vector<std::string> args, bool whole,
                         const std::function<void(const pcsim::TraceEntry&)>& each) {
        m().trace().set_enabled(true);
        uint64_t from = m().trace().total();
        RunResult r = run(std::move(args));
        if (whole) {
            EXPECT_LT(m().trace().total() - from, uint64_t(pcsim::kTraceCapacity))
                << "the run is in the ring";
        }
        for (const pcsim::TraceEntry& e : m().trace().since(from)) {
            if (e.kind == uint8_t(pcsim::TraceKind::port_in) || e.kind == uint8_t(pcsim::TraceKind::port_out))
                each(e);
        }
        return r;
    }

    pcsim::drives::ScratchDir images_{"hdu-disks"};
    std::unique_ptr<tfwtest::DosMachine> dm_;
};

TEST_F(Hdu, ConfigurationLinesAndDevicesByMachine) {
    start(profile(scsi("hd0", image("a.img", 41328), 0) + scsi("hd1", image("b.img", 41328), 1)));
    RunResult r = run({"/c"});
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_NE(r.out.find("HDU 1 Y QBA 19MB"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HDU 2 Y QBA 19MB"), std::string::npos) << r.out;
    EXPECT_TRUE(ended_clean());
}

TEST_F(Hdu, NoAdapterAndNoController) {
    start(without_adapter(profile("")));
    RunResult r = run({"/c"});
    EXPECT_NE(r.out.find("HDU N "), std::string::npos) << r.out;
    r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 1) << r.screen;
}

TEST_F(Hdu, TaskFileDrivesAnswerAsEsdi) {
    std::string disks =
        "[[disk]]\nname = \"t0\"\nimage = \"" + image("t0.img", 102) +
        "\"\nkind = \"tf\"\nunit = 0\ncylinders = 3\nheads = 2\nsectors = 17\ncmos_type = 2\n"
        "[[disk]]\nname = \"t1\"\nimage = \"" +
        image("t1.img", 6 * 4 * 17) +
        "\"\nkind = \"tf\"\nunit = 1\ncylinders = 6\nheads = 4\nsectors = 17\ncmos_type = 3\n";
    start(without_adapter(profile(disks)));
    RunResult r = run({"/c"});
    EXPECT_NE(r.out.find("HDU 1 Y ESDI 0MB"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HDU 2 Y ESDI 0MB"), std::string::npos) << r.out;
    only({2, 4, 6});
    r = run({"/n", "/2"});
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    EXPECT_TRUE(ended_clean());
}

TEST_F(Hdu, APassOnASmallScsiDisk) {
    start(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0)));
    only({1, 2, 3, 4, 5, 6, 7, 8});
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    EXPECT_TRUE(ended_clean());
    EXPECT_EQ(file("BBT.DR0"), "<missing>") << "nothing found, no file";
}

TEST_F(Hdu, AHardErrorBecomesABadBlockRow) {
    // Cylinder 1, head 2, sector 5 of 16 x 63: block (16 + 2) * 63 + 4 = 1138.
    start(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0),
                  "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1138 verify unc\"\n"));
    only({4});
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    std::string bbt = file("BBT.DR0");
    auto rows = hdu_parse_rows(bbt, 0, 5);
    ASSERT_EQ(rows.size(), 1u) << bbt;
    EXPECT_EQ(rows[0], (std::vector<long>{1, 2, 5, 1138, 16}));
    EXPECT_EQ(file("SET.DR0"), "<missing>") << "the track's soft entry became the hard one";
}

TEST_F(Hdu, ASoftErrorLeavesOnlySoftRows) {
    start(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0),
                  "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1138 verify unc times 2\"\n"));
    only({4});
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    EXPECT_EQ(file("BBT.DR0"), "<missing>");
    auto rows = hdu_parse_rows(file("SET.DR0"), 0, 6);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<long>{1, 2, 1, 1134, 16, 2})) << "the track start, two retries";
}

TEST_F(Hdu, FatalPreparations) {
    struct {
        const char* name;
        std::string extra;
        std::vector<std::string> args;
    } cases[] = {
        {"CmosError", "[post]\ncmos = [ { register = 0x0E, value = 0x40 } ]\n", {"/n"}},
        {"NoSecondDrive", "", {"/n", "/2"}},
        {"UnitThree", "", {"/n", "/3"}},
    };
    for (const auto& c : cases) {
        start(edited(profile(scsi("hd0", image(std::string(c.name) + ".img", 3 * 1008 + 64), 0)), "[post]\n",
                     c.extra.empty() ? "[post]\n" : c.extra));
        RunResult r = run(c.args);
        EXPECT_EQ(r.result.exit_code, 1) << c.name << "\n" << r.screen;
        EXPECT_TRUE(ended_clean()) << c.name;
    }
}

// The 3 x 2 x 17 disk on a plain AT controller (access mode 2), one failure row each: the subtest,
// the planted fault, the exit code, the table rows and the error log's text.
TEST_F(Hdu, FailureRowsOnASmallTaskFileDisk) {
    struct Case {
        const char* name;
        int subtest;
        const char* fault;
        int exit_code;
        std::vector<long> bbt_row;  // empty: no BBT.DR0
        std::vector<long> set_row;  // empty: no SET.DR0
        const char* logged;         // "" for nothing logged
    };
    const Case cases[] = {
        {"HardUnc", 4, "chs 1 1 5 verify unc", 0, {1, 1, 5, 0, 16}, {}, ""},
        {"SoftBelowRetries", 4, "chs 1 1 5 verify unc times 2", 0, {}, {1, 1, 1, 0, 16, 2}, ""},
        {"CylinderZero", 4, "chs 0 1 5 verify unc", 1, {}, {}, "Error found in an Error Free Cylinder. (AT)"},
        {"Corruption",
         6,
         "chs 1 0 1 read corrupt 10 255",
         1,
         {},
         {},
         "DATA COMPARE ERROR:[C-H-S]    1- 0- 1, Offset 10 should be 39 found C6 (AT)"},
        {"MisdirectedWrite",
         6,
         "chs 1 0 2 write misdirect 1 1",
         1,
         {},
         {},
         "DATA COMPARE ERROR:[C-H-S]    1- 0- 2, Offset 0 should be 01 found 00 (AT)"},
    };
    for (const Case& c : cases) {
        std::string disk =
            "[[disk]]\nname = \"t0\"\nimage = \"" + image(std::string(c.name) + ".img", 102) +
            "\"\nkind = \"tf\"\nunit = 0\ncylinders = 3\nheads = 2\nsectors = 17\ncmos_type = 2\n";
        start(without_adapter(
            profile(disk, "[[faults.disk]]\ndisk = \"t0\"\nfault = \"" + std::string(c.fault) + "\"\n")));
        only({c.subtest});
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        RunResult r = run({"/n"});
        EXPECT_EQ(r.result.exit_code, c.exit_code) << c.name << "\n" << r.screen;
        std::string bbt = file("BBT.DR0"), set = file("SET.DR0");
        if (c.bbt_row.empty()) {
            EXPECT_EQ(bbt, "<missing>") << c.name;
        } else {
            auto rows = hdu_parse_rows(bbt, 0, 5);
            ASSERT_EQ(rows.size(), 1u) << c.name << "\n" << bbt;
            EXPECT_EQ(rows[0], c.bbt_row) << c.name;
        }
        if (c.set_row.empty()) {
            EXPECT_EQ(set, "<missing>") << c.name;
        } else {
            auto rows = hdu_parse_rows(set, 0, 6);
            ASSERT_EQ(rows.size(), 1u) << c.name << "\n" << set;
            EXPECT_EQ(rows[0], c.set_row) << c.name;
        }
        std::string log = file("ERROR.LOG");
        if (*c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << "\n" << log;
        } else {
            EXPECT_EQ(log, "<missing>") << c.name;
        }
        EXPECT_TRUE(ended_clean()) << c.name;
    }
}

// An adapter set to AT-compatible access drives its disk through the task file unless the
// parameter says SCSI: a fault on the task file's verify command shows which way the run went.
TEST_F(Hdu, AtCompatibleAccessUnlessTheParameterSaysScsi) {
    std::string p = edited(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0),
                                   "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"tf 41 any abrt\"\n"),
                           "access_mode = 0", "access_mode = 1");
    start(p);
    only({4});
    tfwtest::set_env(m(), "OPT_LOGGING", "Y");
    RunResult at = run({"/n"});
    EXPECT_EQ(at.result.exit_code, 1) << at.screen;
    EXPECT_NE(file("ERROR.LOG").find("BAD COMMAND PASSED TO CONTROLLER (AT)"), std::string::npos)
        << file("ERROR.LOG");
    EXPECT_TRUE(ended_clean());
    tfwtest::set_env(m(), "HDU_PARAM_QBA_ACCESS_MODE", "SCSI");
    RunResult scsi_mode = run({"/n"});
    EXPECT_EQ(scsi_mode.result.exit_code, 0) << scsi_mode.screen;
    EXPECT_TRUE(ended_clean());
}

// The memory test's bus-master transfers with a byte flipped on the way back: message 93 names
// the place, what was written and what came back.
TEST_F(Hdu, CorruptionOnTheAdaptersDmaIsADataError) {
    start(edited(profile(scsi("hd0", image("a.img", 12 * 1008), 0),
                         "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1 read corrupt 4 1\"\n"),
                 "extended_kb = 15360", "extended_kb = 1024"));
    only({9});
    tfwtest::set_env(m(), "OPT_LOGGING", "Y");
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 1) << r.screen;
    EXPECT_NE(file("ERROR.LOG").find("Loc 100004 W 100004 R 100005"), std::string::npos) << file("ERROR.LOG");
    EXPECT_TRUE(ended_clean());
}

// Every way out of an interactive run leaves the vectors, masks and port 92h as they were: Esc at
// the destructive-test warning (2), Esc in the MEDIA DEFECT box (the subtest passes), Ctrl-Break
// in a subtest (3).
TEST_F(Hdu, InteractiveWaysOut) {
    start(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0),
                  "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1138 read unc\"\n"));
    only({6});
    RunResult warned = run({"/i", "/1"}, "Down Enter Esc pause 3600s Esc");
    EXPECT_EQ(warned.result.exit_code, 2) << warned.screen;
    EXPECT_TRUE(ended_clean());

    tfwtest::set_env(m(), "HDU_PARAM_REPORT_MEDIA_ERRORS", "Y");
    RunResult box = run({"/i", "/1"}, "Down Enter Enter Esc pause 3600s Esc pause 3600s Esc");
    EXPECT_EQ(box.result.exit_code, 0) << "Esc in the box passes the subtest";
    auto rows = hdu_parse_rows(file("BBT.DR0"), 0, 5);
    ASSERT_EQ(rows.size(), 1u) << "the bad block found stays";
    EXPECT_EQ(rows[0], (std::vector<long>{1, 2, 5, 1138, 16}));
    EXPECT_TRUE(ended_clean());

    RunResult broken = run({"/i", "/1"}, "Down Enter Enter Break pause 3600s Esc");
    EXPECT_EQ(broken.result.exit_code, 3) << broken.screen;
    EXPECT_TRUE(ended_clean());
}

// A CMOS error stops the run with message 30 before the module reaches any disk port: the
// adapter and the task file are as the power-on left them, byte for byte.
TEST_F(Hdu, ACmosErrorStopsTheRunBeforeAnyDiskPort) {
    auto disk_state = [this] {
        const pcsim::DiskStates& d = m().state().area<pcsim::DeviceStates>(pcsim::Area::devices).disks;
        const auto* p = reinterpret_cast<const uint8_t*>(&d);
        return std::vector<uint8_t>(p, p + sizeof d);
    };
    start(edited(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0)), "[post]\n",
                 "[post]\ncmos = [ { register = 0x0E, value = 0x40 } ]\n"));
    tfwtest::set_env(m(), "OPT_LOGGING", "Y");
    std::vector<uint8_t> before = disk_state();
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 1) << r.screen;
    EXPECT_NE(file("ERROR.LOG").find("CMOS ERROR, RUN AUTOMATIC CONFIGURATION"), std::string::npos)
        << file("ERROR.LOG");
    EXPECT_EQ(disk_state(), before);

    start(profile(scsi("hd0", image("b.img", 3 * 1008 + 64), 0)));  // a sound /c does change it
    before = disk_state();
    run({"/c"});
    EXPECT_NE(disk_state(), before);
}

TEST_F(Hdu, AHeadlessRunWithoutKeysRunsToItsEnd) {
    start(profile(scsi("hd0", image("a.img", 3 * 1008 + 64), 0)));
    only({2, 4, 6});
    RunResult scsi_run = run({"/n"}, "");
    EXPECT_EQ(scsi_run.result.exit_code, 0) << scsi_run.screen;
    std::string disk = "[[disk]]\nname = \"t0\"\nimage = \"" + image("t0.img", 102) +
                       "\"\nkind = \"tf\"\nunit = 0\ncylinders = 3\nheads = 2\nsectors = 17\ncmos_type = 2\n";
    start(without_adapter(profile(disk)));
    only({2, 4, 6});
    RunResult tf_run = run({"/n"}, "");
    EXPECT_EQ(tf_run.result.exit_code, 0) << tf_run.screen;
}

// The WDC ESDI board's 3 x 2 x 17 disk as it left the factory (slot 3 of cylinder 1 head 1
// flagged), seen by the BIOS as 6 x 1 x 17: the module addresses the BIOS's view, the board
// translates, and the flagged slot is a bad block at the BIOS's cylinder 3, head 0, sector 3.
TEST_F(Hdu, AnEsdiDiskBehindATranslatedBiosGeometry) {
    std::string path = image("e0.img", 102);
    pcsim::DiskSpec spec;
    spec.kind = pcsim::DiskKind::tf_esdi;
    spec.cylinders = 3;
    spec.heads = 2;
    spec.sectors = 17;
    spec.fdpt = {6, 1, 17, 0xFFFF, 0, 6};
    spec.mfr_list = {{1, 1, 1200}};
    pcsim::drives::make_new_disk_side(path, spec);
    std::string disk =
        "[[slot]]\nnumber = 3\nboard = \"esdi\"\nid = \"WDC0002\"\n\n[[disk]]\nname = \"e0\"\nimage = \"" +
        path +
        "\"\nkind = \"tf_esdi\"\nunit = 0\ncylinders = 3\nheads = 2\nsectors = 17\ncmos_type = 2\n"
        "fdpt = { cylinders = 6, heads = 1, sectors = 17 }\nmfr_list = [[1, 1, 1200]]\n";
    start(without_adapter(profile(disk)));
    RunResult c = run({"/c"});
    EXPECT_NE(c.out.find("HDU 1 Y ESDI 0MB"), std::string::npos) << c.out;
    only({4});
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    auto rows = hdu_parse_rows(file("BBT.DR0"), 0, 5);
    ASSERT_EQ(rows.size(), 1u) << file("BBT.DR0");
    EXPECT_EQ(rows[0], (std::vector<long>{3, 0, 3, 0, 10})) << "BAD SECTOR FLAG";
    EXPECT_TRUE(ended_clean());
}

// In AT-compatible access the task file gets the module's 64-head geometry folded into 16 heads
// (cylinder x 4 + head / 16) and the control register 08h only before a command above head 7,
// never before 91h; from the port trace of the controller check (whole) and of the diagnostic
// cylinder's subtest (its latest commands).
TEST_F(Hdu, TaskFileCommandsOfA64HeadDrive) {
    start(edited(profile(scsi("hd0", image("big.img", 1033201), 0)), "access_mode = 0", "access_mode = 1"));
    struct Command {
        uint8_t code;
        uint16_t cylinder;
        uint8_t head;
        std::vector<uint8_t> control;
    };
    std::vector<Command> commands;
    uint8_t regs[8] = {};
    std::vector<uint8_t> control;
    auto each = [&](const pcsim::TraceEntry& e) {
        if (e.kind != uint8_t(pcsim::TraceKind::port_out)) return;
        if (e.port == 0x3F6) control.push_back(uint8_t(e.value));
        if (e.port >= 0x1F1 && e.port <= 0x1F6) regs[e.port - 0x1F0] = uint8_t(e.value);
        if (e.port == 0x1F7) {
            // What at_command wrote to 3F6h: the last two writes (a reset's come before them).
            if (control.size() > 2) control.erase(control.begin(), control.end() - 2);
            commands.push_back(
                {uint8_t(e.value), uint16_t(regs[4] | regs[5] << 8), uint8_t(regs[6] & 0x0F), control});
            control.clear();
        }
    };
    only({2});
    RunResult check = traced_run({"/n"}, true, each);
    EXPECT_EQ(check.result.exit_code, 0) << check.screen;
    int set_params = 0;
    for (const Command& c : commands) {
        if (c.code != 0x91) continue;
        ++set_params;
        EXPECT_EQ(c.head, 15) << "16 heads or more are set as 15";
        EXPECT_EQ(c.control, (std::vector<uint8_t>{0x00, 0x00})) << "never 08h for 91h";
    }
    EXPECT_GE(set_params, 2) << "the preparation's reset and the subtest's two";

    commands.clear();
    only({3});
    RunResult diag = traced_run({"/n"}, false, each);
    EXPECT_EQ(diag.result.exit_code, 0) << diag.screen;
    bool high = false;
    for (const Command& c : commands) {
        if (c.code != 0x31 && c.code != 0x21 && c.code != 0x41) continue;
        EXPECT_GE(c.cylinder, 255 * 4) << "the diagnostic cylinder, 255, folded";
        EXPECT_LE(c.cylinder, 255 * 4 + 3);
        high |= c.cylinder == 255 * 4 + 3 && c.head == 15;  // head 63
        if (c.control.empty()) continue;                    // the string of a command cut off by the ring
        std::vector<uint8_t> want =
            c.head > 7 ? std::vector<uint8_t>{0x08, 0x00} : std::vector<uint8_t>{0x00, 0x00};
        EXPECT_EQ(c.control, want) << std::hex << int(c.code) << " head " << int(c.head);
    }
    EXPECT_TRUE(high) << "head 63 went as cylinder 1023, head 15";
}

// A track's verify with retries against a fault that fails its first N operations (0: always):
// how often the disk was asked, what the soft-error table kept and whether a bad block was found.
TEST_F(Hdu, RetriesAgainstAFaultThatHealsAfterSomeOperations) {
    struct Case {
        int retries, times;
        uint32_t fired;     // failed operations on the sector
        long soft_retries;  // the SET row's retry count, 0 for none
        bool bad_block;
    };
    const Case cases[] = {
        {5, 2, 2, 2, false},                       // healed on the third attempt: a soft error
        {0, 1, 1, 0, false},                       // one attempt (as with 1): the sector alone then reads
        {1, 1, 1, 0, false}, {3, 3, 3, 0, false},  // every attempt failed, the fallback's passed
        {3, 4, 4, 0, true},                        // the fallback failed too: hard
        {0, 0, 2, 0, true},  {5, 0, 6, 0, true},   // always: the attempts, then the sector alone
    };
    for (const Case& c : cases) {
        std::string fault =
            "lba 1138 verify unc" + (c.times ? " times " + std::to_string(c.times) : std::string());
        start(profile(scsi("hd0", image("r.img", 3 * 1008 + 64), 0),
                      "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"" + fault + "\"\n"));
        only({4});
        tfwtest::set_env(m(), "HDU_PARAM_READ_RETRIES", std::to_string(c.retries).c_str());
        RunResult r = run({"/n"});
        std::string label = std::to_string(c.retries) + " retries, " + fault;
        EXPECT_EQ(r.result.exit_code, 0) << label << "\n" << r.screen;
        EXPECT_EQ(m().state().area<pcsim::DeviceStates>(pcsim::Area::devices).disks.counters.hits[0], c.fired)
            << label;
        auto soft = hdu_parse_rows(file("SET.DR0"), 0, 6);
        if (c.soft_retries) {
            ASSERT_EQ(soft.size(), 1u) << label;
            EXPECT_EQ(soft[0][5], c.soft_retries) << label;
        } else {
            EXPECT_TRUE(soft.empty()) << label;
        }
        EXPECT_EQ(hdu_parse_rows(file("BBT.DR0"), 0, 5).size(), c.bad_block ? 1u : 0u) << label;
    }
}

// The default machine: its two disks behind the adapter, C: on the first; the default subtests pass.
TEST_F(Hdu, TheDefaultMachine) {
    std::string hd0 = images_ / "hd0.img";
    ASSERT_TRUE(pcsim::storage::create_hard_disk_image(hd0, pcsim::drives::kHardDiskMegabytes,
                                                       pcsim::drives::kHardDiskLabel)
                    .ok);
    start(edited(edited(virtual_profile(), "image = \"hd0.img\"", "image = \"" + hd0 + "\""),
                 "image = \"hd1.img\"", "image = \"" + image("hd1.img", 41328) + "\""));
    RunResult c = run({"/c"});
    EXPECT_EQ(c.result.exit_code, 0);
    EXPECT_NE(c.out.find("HDU 1 Y QBA 19MB"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("HDU 2 Y QBA 19MB"), std::string::npos) << c.out;
    RunResult n = run({"/n"});
    EXPECT_EQ(n.result.exit_code, 0) << n.screen;
    EXPECT_TRUE(ended_clean());
}

// A table file that cannot be written (a full disk, a failing open): message 51 with its path, no
// partial file left, the run's result unchanged.
TEST_F(Hdu, ATableFileThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    for (const char* call : {"open", "write", "close"}) {
        start(profile(scsi("hd0", image(std::string(call) + ".img", 3 * 1008 + 64), 0),
                      std::string("[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1138 verify unc\"\n") +
                          "[[faults.dos_file]]\nfile = \"BBT.DR0\"\ncall = \"" + call +
                          "\"\nnth = " + (std::string(call) == "open" ? "2" : "1") + "\nerror = 29\n"));
        only({4});
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        RunResult r = run({"/n"});
        EXPECT_EQ(r.result.exit_code, 0) << call << "\n" << r.screen;
        EXPECT_NE(file("ERROR.LOG").find("Cannot write to B:\\BBT.DR0."), std::string::npos)
            << call << "\n"
            << file("ERROR.LOG");
        EXPECT_EQ(file("BBT.DR0"), "<missing>") << call;
    }
}

// Funnel Seek on the 3 x 2 x 17 disk (two cylinders tested, the last is the diagnostic one): from
// the middle outward both ways, so cylinder 1 twice with every head and cylinder 0 never. Which
// tracks it verified is counted by corrected-error faults, one hit per sector verified.
TEST_F(Hdu, FunnelSeekVisitsTheMiddleCylinderOnly) {
    std::string disk = "[[disk]]\nname = \"t0\"\nimage = \"" + image("f.img", 102) +
                       "\"\nkind = \"tf\"\nunit = 0\ncylinders = 3\nheads = 2\nsectors = 17\ncmos_type = 2\n";
    std::string faults;
    for (const char* track : {"0 0", "1 0", "1 1", "2 0"})
        faults +=
            "[[faults.disk]]\ndisk = \"t0\"\nfault = \"track " + std::string(track) + " verify corr\"\n";
    start(without_adapter(profile(disk, faults)));
    only({8});
    RunResult r = run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.screen;
    const auto& hits = m().state().area<pcsim::DeviceStates>(pcsim::Area::devices).disks.counters.hits;
    EXPECT_EQ(hits[0], 0u) << "cylinder 0 is never verified";
    EXPECT_EQ(hits[1], 2u * 17) << "cylinder 1 head 0, twice";
    EXPECT_EQ(hits[2], 2u * 17) << "cylinder 1 head 1, twice";
    EXPECT_EQ(hits[3], 0u) << "the diagnostic cylinder";
}

TEST(HduTables, FilesByteForByteAndReadBack) {
    std::vector<bad_block_entry> bad = {{12, 3, 17, 12301, 16}, {100, 2, 5, 0, 2}};
    std::string text = hdu_bbt_text(0, bad);
    EXPECT_EQ(text,
              "DRIVE_0\r\n"
              "                       BAD    BLOCK   TABLE \r\n"
              "CYLINDER    HEAD     SECTOR                 LBA    ERROR CODE\r\n"
              "      12       3         17               12301            16 \r\n"
              "     100       2          5                   0             2 \r\n");
    EXPECT_EQ(hdu_parse_rows(text, 0, 5).size(), 2u);
    EXPECT_TRUE(hdu_parse_rows(text, 1, 5).empty()) << "the other drive's section";
    std::string words = edited(text, "     100       2", "     100    word");
    EXPECT_EQ(hdu_parse_rows(words, 0, 5).size(), 1u) << "a word ends the loading";
    std::vector<bad_block_entry> many(600, bad[0]);
    EXPECT_EQ(hdu_parse_rows(hdu_bbt_text(0, many), 0, 5).size(), 500u);
    std::vector<soft_error_entry> soft = {{1, 0, 1, 63, 16, 3}};
    EXPECT_EQ(hdu_set_text(1, soft),
              "DRIVE_1\r\n"
              "                       SOFT    BAD    BLOCK   TABLE \r\n"
              "  CYLINDER    HEAD     SECTOR                 LBA    ERROR CODE   RETRY\r\n"
              "         1       0          1                  63            16       3 \r\n");
}

}  // namespace
