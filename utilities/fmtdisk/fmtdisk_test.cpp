// Whole runs of FMTDISK.EXE headless: the batch form on the default SCSI machine, its reports and
// what it puts back, the command line's answers, fatal start-ups, parking and the menu by keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/ebda.hpp"
#include "platform/devices/disk_test_support.hpp"
#include "platform/dos/exec.hpp"
#include "platform/storage/disk_side.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using pcsim::testing::virtual_profile;

// What one run leaves to be checked: how it ended, what went to standard output, and the 25 text
// rows as they stood afterwards. Windows that were closed during the run show up in out, not in
// screen.
struct Outcome {
    pcsim::dos::ExecResult result;
    std::string out;
    std::vector<std::string> screen;
    bool shows(const std::string& text) const {
        for (const std::string& r : screen)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
};

// The fixture for whole program runs. A test calls start with a profile, may then change the
// environment, CMOS or files on B:, and calls run one or more times. The machine and its disks
// persist between runs of one test, which is how a test checks what an earlier run left behind.
class Fmt : public ::testing::Test {
  protected:
    // A 20 MB SCSI disk on the adapter, and `extra` behind the profile.
    std::string scsi_machine(const std::string& extra = "") {
        // 41328 sectors are exactly 41 cylinders of 16 heads and 63 sectors (41 x 1008).
        return pcsim::testing::disk_profile(
            pcsim::testing::scsi_disk("hd0", images_.image("a.img", 41328), 0), extra);
    }
    void start(const std::string& profile) {
        // The old machine is destroyed before the next one is built, so two never exist side by
        // side when a test calls start twice.
        dm_.reset();
        dm_ = std::make_unique<tfwtest::DosMachine>(profile);
        std::filesystem::copy_file(FMTDISK_PROGRAM, dm_->drive_b() + "/FMTDISK.EXE");
    }
    pcsim::Machine& m() { return dm_->m(); }
    // What the side record of the image `name` holds, a line each.
    std::string side_of(const std::string& name) {
        std::string text;
        for (const std::string& l : pcsim::storage::describe_disk_side(images_.image_dir() + "/" + name))
            text += l + "\n";
        return text;
    }
    // HDU_TST.EXE on B:, set to run its Sequential Seek Verify alone.
    void put_hdu_seek_verify_on_b() {
        std::filesystem::copy_file(HDU_TST_PROGRAM, dm_->drive_b() + "/HDU_TST.EXE");
        const char* vars[9] = {
            "HDU_SUBTEST_DISP_DRV_INFO",   "HDU_SUBTEST_CONTROLLER_CHECK",   "HDU_SUBTEST_DIAG_WRITE_READ",
            "HDU_SUBTEST_SEQ_SEEK_VERIFY", "HDU_SUBTEST_SURFACE_WRITE_READ", "HDU_SUBTEST_SEQ_WRITE_READ",
            "HDU_SUBTEST_RANDOM_READ",     "HDU_SUBTEST_FUNNEL_SEEK",        "HDU_SUBTEST_MEMORY"};
        // Only index 3, the sequential seek verify, gets "Y". The list has to keep its order for
        // that index to stay right.
        for (int i = 0; i < 9; ++i) tfwtest::set_env(m(), vars[i], i == 3 ? "Y" : "N");
    }
    // HDU_TST /n, its output in B:\HDU.TXT.
    pcsim::dos::ExecResult run_hdu() {
        // A script that only pauses supplies no keys, so the module has to finish without any.
        tfwtest::keys(m(), "pause 3600s");
        tfwtest::Redirect out(m(), 1, "B:\\HDU.TXT");
        std::vector<std::string> args{"/n"};
        return pcsim::dos::exec(m(), "B:\\HDU_TST.EXE", args);
    }
    // The output goes to `out` (another drive than B: when the run protects B:).
    Outcome run(std::vector<std::string> args, const char* keys = "pause 3600s",
                const char* out_path = "B:\\OUT.TXT") {
        // A type local to this function, so no other code can catch it by name; it serves only to
        // leave the emulated program when the keys run out.
        struct ScriptOut {};
        tfwtest::keys(m(), keys);
        // A program waiting for a key would never return once the script is used up. The handler
        // throws instead, which unwinds out of exec to the catch below; other ways of ending pass
        // through untouched. Menu tests use this to stop at a chosen window and look at it.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        Outcome r;
        {
            // The redirection lives only in this block. Its text is read before it ends and after
            // the catch, so the output of a run cut short is kept too.
            tfwtest::Redirect out(m(), 1, out_path);
            try {
                r.result = pcsim::dos::exec(m(), "B:\\FMTDISK.EXE", args);
            } catch (const ScriptOut&) {
                r.result.term = pcsim::TermType::script_exhausted;
            }
            r.out = out.text();
        }
        // Removed before returning: a later run_hdu has no catch for ScriptOut, and the exception
        // would escape from it.
        m().set_terminate_handler(nullptr);
        // Read after the run is over, so a run stopped by its script still has its open window on
        // these rows.
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        return r;
    }
    bool vectors_as_found() {
        const pcsim::EndRecord* rec = m().last_end_record();
        // No end record counts as a failure, so a run that never terminated properly cannot pass
        // this check by accident.
        if (!rec) return false;
        for (uint8_t b : rec->vectors_changed)
            if (b) return false;
        return true;
    }
    // A file that is not there reads as "<missing>", which tests compare against to see that it
    // was deleted.
    std::string file(const std::string& name) { return tfwtest::read_file(m(), "B:\\" + name); }
    // Declared before dm_, and members are destroyed in reverse order, so the image files outlive
    // the machine using them. They also survive start, which replaces only the machine.
    pcsim::testing::DiskMachine images_;
    std::unique_ptr<tfwtest::DosMachine> dm_;
};

TEST_F(Fmt, BatchRunOnTheDefaultScsiDrivePasses) {
    start(scsi_machine());
    tfwtest::set_env(m(), "OPT_BLACK_BOX", "y");
    // 0040:0008 holds the base port of the first printer port. The black box listens there, so its
    // codes appear in the trace as writes to that port.
    uint16_t lpt = m().mem().read16(0x408);
    ASSERT_NE(lpt, 0);
    m().trace().set_enabled(true);
    // The trace is a ring. Remembering its total here limits the search to this run, and the check
    // after the run makes sure that none of its entries were overwritten.
    uint64_t from = m().trace().total();
    Outcome r = run({"/non", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    ASSERT_LE(m().trace().total() - from, pcsim::kTraceCapacity) << "the ring holds the whole run";
    std::vector<uint32_t> black_box;
    for (const pcsim::TraceEntry& e : m().trace().since(from))
        if (e.kind == uint8_t(pcsim::TraceKind::port_out) && e.port == lpt) black_box.push_back(e.value);
    // Exact equality also rules out extra codes: no FAIL in between and no second RUN.
    EXPECT_EQ(black_box, (std::vector<uint32_t>{0x7E, 0xBE})) << "RUN, then PASS, on the black box";
    // batch_run puts the cursor at row 20, column 0 before the last status, so the text must begin
    // at position 0 of that row.
    EXPECT_EQ(r.screen[20].find("FIELD FMTDISK PASS"), 0u) << r.screen[20];
    EXPECT_NE(r.out.find("Formatting in progress please wait..."), std::string::npos)
        << "window texts on stdout";
    EXPECT_NE(r.out.find("THE HEADS OF ALL DRIVES ATTACHED HAVE BEEN PARKED."), std::string::npos);
    EXPECT_TRUE(vectors_as_found());
    EXPECT_EQ(m().mem().read8(pcsim::ebda_base(m()) + pcsim::kEbdaScsiFeature), 1)
        << "the SCSI feature switched off for the run is on again";
    EXPECT_EQ(m().in8(lpt), 0xBE) << "PASS is what the black box shows at the end";
}

TEST_F(Fmt, CommandLineAnswers) {
    start(scsi_machine());
    Outcome v = run({"/v"});
    EXPECT_EQ(v.result.exit_code, 0);
    // The program prints a bare line feed; the carriage return expected here shows that it is
    // added on the way out.
    EXPECT_NE(v.out.find("FMTDISK  2.03   03/08/91  VEBL\r\n"), std::string::npos) << v.out;
    tfwtest::set_env(m(), "OPT_LOGGING", "Y");
    // Command lines that must be refused with exit code 1: a drive number of 3, /NON without a
    // drive, an unknown switch among good ones, an unknown switch alone, and one with a long tail
    // of options.
    for (std::vector<std::string> bad : {std::vector<std::string>{"/NON", "/3"},
                                         {"/NON"},
                                         {"/NON", "/1", "/IP", "/XX"},
                                         {"/Q"},
                                         {"/NON", "/1", "/IP", "/IS", "/US", "/SA", "/IDL"}}) {
        Outcome u = run(bad);
        EXPECT_EQ(u.result.exit_code, 1) << bad[0];
    }
    std::string log = file("ERROR.LOG");
    EXPECT_NE(log.find("^S|FIELD|"), std::string::npos) << log;
    EXPECT_NE(log.find("|00|FMTDISK||00\r\nfmtdisk /[i|non] /[1|2]"), std::string::npos) << log;

    pcsim::Regs g;
    // INT 10h with AX=0012h selects graphics mode 12h, so the mailbox run starts from a screen
    // that has no text memory to write to.
    g.set_ax(0x0012);
    m().intr(0x10, g);
    Outcome mb = run({"/m"});
    EXPECT_EQ(mb.result.exit_code, 0);
    // 0040:0049 holds the current video mode.
    EXPECT_EQ(m().mem().read8(0x449), 3) << "text mode 3 after a graphics mode";
    std::string title;
    // The title sits at offset 7FA0h of the colour text memory, 96 bytes before the end of its 32
    // KB, and a zero byte ends it.
    for (uint32_t a = 0xB8000 + 0x7FA0; m().mem().read8(a); ++a) title += char(m().mem().read8(a));
    EXPECT_EQ(title, "Low Level Format");
}

TEST_F(Fmt, ParkFailureAfterAGoodFormatFails) {
    // The fault makes only INT 13h function 19h return carry, so the format succeeds and the
    // parking alone decides the result.
    start(scsi_machine("\n[[faults.disk]]\ndisk = \"hd0\"\nfault = \"bios 19 any cf 20\"\n"));
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_EQ(r.screen[20].find("FIELD FMTDISK FAIL"), 0u) << r.screen[20];
    EXPECT_NE(r.out.find("ERROR PARKING THE HEADS OF THE DRIVE(S)"), std::string::npos);
}

TEST_F(Fmt, CmosErrorEndsTheStartUp) {
    start(scsi_machine());
    // Ports 70h and 71h select and write CMOS byte 0Eh. The value 40h is one of the two bits
    // startup tests with C0h.
    m().out8(0x70, 0x0E);
    m().out8(0x71, 0x40);
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.out.find("CMOS ERROR, RUN AUTOMATIC CONFIGURATION"), std::string::npos) << r.out;
    // The error is found after the interrupt handlers were installed, so this also checks that a
    // fatal end takes them out again.
    EXPECT_TRUE(vectors_as_found());
}

TEST_F(Fmt, MenuByKeys) {
    start(scsi_machine());
    Outcome esc = run({}, "Esc Esc");
    EXPECT_EQ(esc.result.exit_code, 0) << "Esc leaves the menu, Esc closes the parking window";
    // The digit moves the bar to item 4 and Enter opens it. The information window then waits for
    // an Esc that the script does not have, so the run stops with the window still open.
    Outcome info = run({"/I"}, "\"4\" Enter");
    EXPECT_EQ(info.result.term, pcsim::TermType::script_exhausted);
    EXPECT_NE(info.out.find("SCSI Interface"), std::string::npos) << "window texts go to standard output";
    EXPECT_NE(info.out.find("1 (80h)"), std::string::npos);
    Outcome guard = run({"/I"}, "Enter \"12\" Enter");
    EXPECT_EQ(guard.result.term, pcsim::TermType::script_exhausted);
    EXPECT_NE(guard.out.find("W A R N I N G  -  This operation will"), std::string::npos);
    EXPECT_TRUE(guard.shows("[    ]")) << "12 and Enter are refused: the field is empty again";
    // Down moves the bar to the second item before F1, so finding the second text shows that help
    // follows the bar and is not fixed to the first item.
    Outcome help = run({"/I"}, "Down F1");
    EXPECT_NE(help.out.find(" Option 2. Media Analysis:"), std::string::npos);
    // Enter picks the format, 1234 and Enter pass the guard, the next Enter dismisses the
    // completion message, and the two Escs leave the menu and the parking window.
    Outcome format = run({"/I"}, "Enter \"1234\" Enter Enter Esc Esc");
    EXPECT_EQ(format.result.exit_code, 0);
    EXPECT_NE(format.out.find("Format Completed .........."), std::string::npos);
}

}  // namespace

namespace {

// The WDC ESDI board in slot 3 with a disk of 20 x 4 x 17 (and the spare) that the BIOS sees as
// 10 x 8 x 17, a manufacturer's defect at cylinder 3, head 1, 1200 bytes from the index.
class FmtEsdi : public Fmt {
  protected:
    // `mfr_list` is the list's places (none when empty); `image` the image's name.
    void start_esdi(const std::string& more = "", const std::string& mfr_list = "[[3, 1, 1200]]",
                    const std::string& image = "e.img") {
        // Both geometries cover the same 1360 sectors: 20 x 4 x 17 and 10 x 8 x 17. The text in
        // more goes last, so it may open tables of its own, such as a fault, without cutting the
        // disk's entries in two.
        std::string disk = pcsim::testing::tf_disk(
            "hd0", images_.image(image, 20 * 4 * 17), 0, 20, 4, 17,
            "cmos_type = 2\n" + (mfr_list.empty() ? "" : "mfr_list = " + mfr_list + "\n") +
                "fdpt = { cylinders = 10, heads = 8, sectors = 17 }\n" + more);
        // The 11 characters replaced are exactly kind = "tf" with its quotes. If the helper stops
        // writing that text, find returns npos and replace throws, so the set-up fails at once.
        disk.replace(disk.find("kind = \"tf\""), 11, "kind = \"tf_esdi\"");
        start(pcsim::testing::without_adapter(pcsim::testing::disk_profile(
            "[[slot]]\nnumber = 3\nboard = \"esdi\"\nid = \"WDC0002\"\n\n" + disk)));
        tfwtest::set_env(m(), "HEAD_SKEW", "0");
    }
};

TEST_F(FmtEsdi, BatchFormatRemapsTheManufacturersDefectToTheSpare) {
    start_esdi();
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    EXPECT_EQ(r.screen[20].find("FIELD FMTDISK PASS"), 0u) << r.screen[20];
    EXPECT_TRUE(vectors_as_found()) << "13h, 41h and 46h as found";
    const std::string all = side_of("e.img");
    // Each group reads slot, flag, then the ID's cylinder, head, sector and size code. The
    // defective slot 3 is flagged 80h with sector 0, and slot 4 carries sector 3, so everything
    // from there on has moved up by one.
    EXPECT_NE(all.find("track 3 1: 3: 80h 3 1 0 2; 4: 00h 3 1 3 2;"), std::string::npos)
        << "the defect's slot carries the spare's ID, the track keeps its logical sectors 1 to 17:\n"
        << all;
    // The shift ends in the spare: slot 18 holds logical sector 17, and no logical sector is lost.
    EXPECT_NE(all.find("18: 00h 3 1 17 2"), std::string::npos) << all;
}

}  // namespace

namespace {

// hdu_tst leaves a bad block for fmtdisk, which reassigns it and deletes the file; the same
// subtest then passes.
TEST_F(Fmt, BadBlockHandOffFromTheHardDiskModule) {
    // Cylinder 1, head 2, sector 5 of 16 x 63: block (16 + 2) * 63 + 4 = 1138.
    start(pcsim::testing::disk_profile(
        pcsim::testing::scsi_disk("hd0", images_.image("h.img", 3 * 1008 + 64), 0),
        "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 1138 verify unc\"\n"));
    put_hdu_seek_verify_on_b();
    // The module exits with 0 although it met the bad block; the block shows only in the BBT file,
    // which is why that is asserted separately.
    EXPECT_EQ(run_hdu().exit_code, 0);
    ASSERT_NE(file("BBT.DR0").find("1138"), std::string::npos) << file("BBT.DR0");
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    // This text belongs to the reassign branch. A loaded list makes batch_format skip the full
    // SCSI format.
    EXPECT_NE(r.out.find("Reassign Completed .........."), std::string::npos) << r.out;
    EXPECT_EQ(file("BBT.DR0"), "<missing>") << "deleted after the reassign";
    const std::string side = side_of("h.img");
    EXPECT_NE(side.find("grown list: 1138"), std::string::npos) << side;
    // The injected fault is still configured, so passing now means that block 1138 is no longer
    // read from its old place.
    EXPECT_EQ(run_hdu().exit_code, 0);
    EXPECT_EQ(file("BBT.DR0"), "<missing>") << "the second run finds no bad block";
}

}  // namespace

namespace {

// MCA machines: the POS slots' adapters, a 20 x 4 x 17 ST506 disk and a 10 x 4 x 17 ESDI disk.
class FmtMca : public Fmt {
  protected:
    std::string mca_profile(const std::string& slots, const std::string& disks) {
        // Starts from the standard profile and turns it into an MCA machine by editing its text.
        // Each edit depends on a marker in that profile; when one is missing, find returns npos
        // and the string call throws, so a changed base profile is noticed here.
        std::string p = pcsim::testing::without_adapter(pcsim::testing::disk_profile(disks));
        size_t video = p.find("[[slot]]\nnumber = 2\n");
        // Removes the slot 2 table up to the next comment line of the profile.
        p.erase(video, p.find("\n# ", video) - video);
        // Only the 11 characters of "eisa = true" are replaced; the blank that the search also
        // matched stays behind the new text.
        p.replace(p.find("eisa = true "), 11, "eisa = false\nmca = true");
        size_t disk = p.find("[[disk]]");
        // The slot tables go before the first disk table, so that they do not break into a disk's
        // own entries.
        return p.insert(disk, slots);
    }
    std::string st506(const std::string& name) {
        return pcsim::testing::tf_disk(name, images_.image(name + ".img", 20 * 4 * 17), 0, 20, 4, 17,
                                       "cmos_type = 2\n");
    }
    std::string esdi(const std::string& name, const std::string& more = "") {
        // The text in more lands inside the disk's table, so only keys of the disk belong there. A
        // new table such as a fault has to be appended to the returned string, as the
        // de-allocation test does.
        return "[[disk]]\nname = \"" + name + "\"\nimage = \"" + images_.image(name + ".img", 10 * 4 * 17) +
               "\"\nkind = \"mca_esdi\"\ncylinders = 10\nheads = 4\nsectors = 17\n" + more + "\n";
    }
    static constexpr const char* kSt506Slot = "[[slot]]\nnumber = 0\nboard = \"mca_st506\"\n\n";
    static constexpr const char* kEsdiSlot = "[[slot]]\nnumber = 3\nboard = \"mca_esdi\"\n\n";
};

TEST_F(FmtMca, St506FormatLeavesTheDriveTypeRecord) {
    start(mca_profile(kSt506Slot, st506("hd0")));
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    EXPECT_EQ(r.screen[20].find("FIELD FMTDISK PASS"), 0u) << r.screen[20];
    std::ifstream img(images_.image_dir() + "/hd0.img", std::ios::binary);
    std::string sector(512, '\0');
    // Byte 512 is the second sector of the disk, where the format is expected to leave the record.
    img.seekg(512);
    img.read(sector.data(), 512);
    EXPECT_EQ(uint8_t(sector[0]), 41);
    // The 21 characters end in the three-digit drive type, 002 for the cmos_type = 2 given to the
    // disk.
    EXPECT_EQ(sector.substr(2, 21), "KESTRANA HDU TYPE 002");
    EXPECT_EQ(uint8_t(sector[24]), 2);
    // Agrees with the 17 sectors per track of the disk.
    EXPECT_EQ(uint8_t(sector[39]), 17);
}

TEST_F(FmtMca, EsdiFormatCountsItsProgress) {
    start(mca_profile(kEsdiSlot, esdi("hd0", "secondary_map_unreadable = true\n")));
    // Even the batch form stops for this question, so a script without keys runs out while it is
    // on the screen.
    Outcome r = run({"/NON", "/1", "/US"}, "pause 3600s");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted) << "the unreadable map asks first";
    EXPECT_NE(r.out.find("The secondary defect map is unreadable."), std::string::npos) << r.out;
    // The same machine again, this time with the Enter that answers the question, so the format
    // can go through.
    r = run({"/NON", "/1", "/US"}, "Enter");
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Phase: "), std::string::npos);
    const std::string side = side_of("hd0.img");
    EXPECT_NE(side.find("secondary map: empty"), std::string::npos) << side;
    // No key is supplied here; a second question would exhaust the script and fail the test. It
    // passes because the run before left a readable map.
    r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << "the map written, no question: " << r.out;
}

TEST_F(FmtMca, BothAdaptersGiveEsdiThenSt506) {
    start(mca_profile(std::string(kSt506Slot) + kEsdiSlot, esdi("hd0") + st506("hd1")));
    Outcome info = run({"/I"}, "\"4\" Enter");
    // The first drive is the one on the ESDI adapter, and N/A is what act_info prints for its CMOS
    // type.
    EXPECT_NE(info.out.find("ESDI Interface"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("N/A"), std::string::npos);
    // The second drive is the ST506 one, so this run takes the track-by-track format instead of
    // the ESDI one.
    Outcome two = run({"/NON", "/2"});
    EXPECT_EQ(two.result.exit_code, 0) << two.out;
}

}  // namespace

namespace {

TEST_F(Fmt, OneDriveAndTheSecondDrivesSwitch) {
    start(scsi_machine());
    // The drive set-up runs before batch_run compares the drive number with the count, so a
    // missing CMOS type is reported first.
    Outcome r = run({"/NON", "/2"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.out.find("BAD DRIVE TYPE IN CMOS."), std::string::npos) << "no type for drive 1: fatal 0";
    EXPECT_EQ(r.screen[20].find("FIELD FMTDISK FAIL"), 0u) << r.screen[20];
    // CMOS byte 12h holds the type of the first disk in its high half and of the second in its low
    // half. EEh gives both an E, so the set-up passes and the check of the drive count is reached.
    start(scsi_machine("[[post.cmos]]\nregister = 0x12\nvalue = 0xEE\n"));
    r = run({"/NON", "/2"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.out.find("HARD DISK #2 IS NOT PRESENT IN SYSTEM."), std::string::npos)
        << "CMOS gives drive 1 a type: the set-up passes, then fatal 11: " << r.out;
}

TEST_F(Fmt, AnInt13HookIsBypassedAndFoundAgain) {
    start(scsi_machine());
    int calls = 0;
    // Installed before the run, so it is the handler that the program finds. It counts calls and
    // passes them on, which means a request that did go through it would still work and only the
    // count would show it.
    pcsim::Hook h = m().hook_vector(0x13, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        ++calls;
        next(r);
    });
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    EXPECT_EQ(calls, 0) << "every request went to the ROM";
    // Bypassing the hook must not remove it: after the run the vector again points at its stub.
    EXPECT_EQ(m().vector(0x13), h.stub);
    m().unhook(h);
}

TEST_F(Fmt, AdapterIdsThatAreNotTheMakersAndAllocationFailures) {
    std::string p = scsi_machine();
    // Only the three letters of the maker change. The product number stays valid, so the refusal
    // must come from the maker's code.
    p.replace(p.find("id = \"KES1021\""), 14, "id = \"ABC1021\"");
    start(p);
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.out.find("NO HDU ADAPTER IN SYSTEM."), std::string::npos) << "2110h under another code";
    // Each later allocation fails too, so the fatal's own window cannot open: the window failure
    // ends the run, logged, with the vectors put back.
    int window_failures = 0;
    // Moves the first failing DOS allocation one further each time. Runs in which no window
    // failure appears are skipped, and the count after the loop keeps the test from passing when
    // none was met at all.
    for (int after = 0; after < 8; ++after) {
        start(scsi_machine("\n[faults]\ndos_alloc_fail_after = " + std::to_string(after) + "\n"));
        tfwtest::set_env(m(), "OPT_LOGGING", "y");
        r = run({"/NON", "/1"});
        if (r.out.find("ERROR OPENNING WINDOW") == std::string::npos) continue;
        ++window_failures;
        EXPECT_EQ(r.result.exit_code, 1) << after;
        // Checked on each such run, because this way out happens while another fatal error is
        // already being reported.
        EXPECT_TRUE(vectors_as_found()) << after;
        EXPECT_NE(file("ERROR.LOG").find("|09\r\nERROR OPENNING WINDOW"), std::string::npos)
            << file("ERROR.LOG");
    }
    EXPECT_GE(window_failures, 2) << "the buffer's and the defect table's";
}

// Item 3 opens the defect menu and 7 saves. Five Escs follow: one answers the critical-error
// window with fail, one closes the failure message, one leaves the defect menu, one the main menu,
// and one the parking window. The output is captured on A:, since a capture file on the protected
// B: could not be written.
TEST_F(Fmt, SavingToAWriteProtectedDiskette) {
    start(scsi_machine());
    // The critical window answers Esc (fail), then the failure window, the menus and the parking.
    Outcome failed = run({"/I"}, "protect B: on\n\"3\" Enter \"7\" Enter Esc Esc Esc Esc Esc", "A:\\OUT.TXT");
    EXPECT_EQ(failed.result.exit_code, 0);
    EXPECT_NE(failed.out.find("ERROR - Unable to open the file"), std::string::npos) << failed.out;
    // The failed save must not leave an empty file behind.
    EXPECT_EQ(file("DEFECTS.DR0"), "<missing>");
}

TEST_F(FmtEsdi, AFatalAtStartUpLeavesTheVectorsAsFound) {
    start_esdi("[[faults.disk]]\ndisk = \"hd0\"\nfault = \"e0 33 0\"\n");
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.out.find("ERROR DURING BIOS RESERVED CALL"), std::string::npos) << "heads 0: fatal 4";
    EXPECT_TRUE(vectors_as_found()) << "13h, 41h and 46h";
}

// INT 15h with AX=9000h is the BIOS's device-busy call for the hard disk, which lets other
// software take over the wait. When it comes back with carry, the wait counts as timed out, and
// the test expects the format to fail with that message.
TEST_F(FmtEsdi, ADeviceBusyCarryFailsTheFormat) {
    start_esdi("\n[faults]\nint15_9000_carry = true\n");
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_NE(r.out.find(" CONTROLLER TIME OUT "), std::string::npos) << r.out;
}

TEST_F(FmtEsdi, BothBoardsTheLowerSlotDecides) {
    std::string disk =
        pcsim::testing::tf_disk("hd0", images_.image("e.img", 20 * 4 * 17), 0, 20, 4, 17, "cmos_type = 2\n");
    // Turns the plain task file disk into the ESDI kind, as start_esdi does.
    disk.replace(disk.find("kind = \"tf\""), 11, "kind = \"tf_esdi\"");
    std::string p =
        pcsim::testing::disk_profile("[[slot]]\nnumber = 2\nboard = \"esdi\"\nid = \"WDC0002\"\n\n" + disk);
    // The adapter of the standard profile moves from slot 1 to slot 5, so the ESDI board in slot 2
    // has the lower number and must be the one that counts.
    p.replace(p.find("[[slot]]\nnumber = 1\n"), 19, "[[slot]]\nnumber = 5\n");
    p.replace(p.find("at_emulation = true"), 19, "at_emulation = false");
    // The profile's video board uses slot 2 as well. The search includes the board's name, because
    // the number alone would also match the ESDI board just put there.
    size_t video = p.find("[[slot]]\nnumber = 2\nboard = \"video\"");
    if (video != std::string::npos) p.erase(video, p.find("\n# ", video) - video);
    start(p);
    Outcome info = run({"/I"}, "\"4\" Enter");
    EXPECT_NE(info.out.find("ESDI Interface"), std::string::npos) << info.out;
}

}  // namespace

namespace {

// hdu_tst finds a slot defect through the BIOS's translated geometry; fmtdisk remaps the track
// onto its spare, appends DEFECTS.DR0 and deletes BBT.DR0; the same subtest then passes.
TEST_F(FmtEsdi, SlotDefectHandOffRemapsTheTrack) {
    // Native cylinder 5, head 2, slot 7 (ID 7 on the factory's 1:1 track).
    start_esdi("[[faults.disk]]\ndisk = \"hd0\"\nfault = \"slot 5 2 7 any unc\"\n", "");
    put_hdu_seek_verify_on_b();
    // The exit code is left unchecked; what matters here is the file that the module writes.
    run_hdu();
    std::string bbt = file("BBT.DR0");
    // Native block (5 x 4 + 2) x 17 + 6 = 380 is the BIOS's cylinder 2, head 6, sector 7.
    ASSERT_NE(bbt.find("       2       6          7"), std::string::npos) << bbt;
    Outcome r = run({"/NON", "/1"});
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    EXPECT_EQ(file("BBT.DR0"), "<missing>");
    EXPECT_NE(file("DEFECTS.DR0").find("DRIVE 0 (80h)"), std::string::npos) << file("DEFECTS.DR0");
    // The saved list names the place in the drive's own geometry, cylinder 5, head 2, sector 7,
    // while the BBT file had the BIOS's translated one. fmtdisk has converted it on the way.
    EXPECT_NE(file("DEFECTS.DR0").find("5        2        7"), std::string::npos) << file("DEFECTS.DR0");
    const std::string all = side_of("e.img");
    // Slot 7 is flagged and left without a logical sector, and slot 8 has taken over sector 7.
    EXPECT_NE(all.find("track 5 2: 7: 80h 5 2 0 2; 8: 00h 5 2 7 2;"), std::string::npos) << all;
    EXPECT_NE(all.find("18: 00h 5 2 17 2"), std::string::npos) << "logical sectors 1 to 17 stay: " << all;
    // The fault on slot 7 is still in place, but no logical sector lies there any more, so the
    // verify does not meet it.
    EXPECT_EQ(run_hdu().exit_code, 0);
    EXPECT_EQ(file("BBT.DR0"), "<missing>") << "the second run finds no bad block";
}

}  // namespace

namespace {

// The defect list menu on the SCSI drive: the bad-block file loaded when it opens, the list printed
// to a printer that captures it, the primary and grown list written to PGLIST.DR0.
TEST_F(Fmt, DefectListPrintedAndTheManufacturersListSaved) {
    // The place in p_list, 8600, must come back unchanged in PGLIST.DR0, which shows that the file
    // comes from the drive's own list and not from the BBT file.
    std::string p = pcsim::testing::disk_profile(
        pcsim::testing::scsi_disk("hd0", images_.image("a.img", 41328), 0, "p_list = [[12, 3, 8600]]\n"));
    // Swaps the plug on the onboard port for a printer writing to a file; the 32 characters are
    // the two profile lines up to the closing quote.
    p.replace(p.find("onboard = true\nattached = \"plug\""), 32,
              "onboard = true\nattached = \"printer\"\ncapture = \"lpt1.out\"");
    start(p);
    // The temporary stream is closed at the end of this statement, so the whole file is on B:
    // before the program starts. Its block number fits 16 x 63: (12 x 16 + 3) x 63 + 16 = 12301.
    std::ofstream(dm_->drive_b() + "/BBT.DR0")
        << "DRIVE_0\r\n                       BAD    BLOCK   TABLE \r\n"
           "CYLINDER    HEAD     SECTOR                 LBA    ERROR CODE\r\n"
           "      12       3         17               12301            16 \r\n";
    Outcome r = run(
        {"/I"}, "\"3\" Enter \"6\" Enter \"ST3144\" Enter \"A1\" Enter Esc \"8\" Enter Enter Esc Esc Esc");
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    std::ifstream in(dm_->tm().dir() + "/lpt1.out", std::ios::binary);
    std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("DRIVE TYPE:ST3144"), std::string::npos) << printed;
    EXPECT_NE(printed.find("SERIAL NUMBER:A1"), std::string::npos);
    // The error code is decimal 16 in the BBT file and hexadecimal 10 on paper, so it has been
    // converted and not just copied.
    EXPECT_NE(printed.find("12       3        17       10       12301"), std::string::npos) << printed;
    EXPECT_NE(printed.find('\f'), std::string::npos) << "a form feed ends it";
    std::string pg = file("PGLIST.DR0");
    EXPECT_NE(pg.find("DRIVE 0 (80h)."), std::string::npos) << pg;
    EXPECT_NE(pg.find("        12       3                 8600"), std::string::npos) << pg;
    EXPECT_NE(file("BBT.DR0"), "<missing>") << "the menu keeps the file until a de-allocation";
}

}  // namespace

namespace {

// The defect list menu on an MCA ESDI drive: the bad-block file of drive 0 (BBT.DR1 on MCA, whose
// files count drives from 1) loaded when the menu opens, its block translated to its ABA and handed
// to the format unit in the defect map, spared and written into the secondary map, the file deleted.
TEST_F(FmtMca, EsdiDeAllocateFormatsTheListedBlock) {
    // Cylinder 3, head 1, sector 5 of 10 x 4 x 17: block (3 x 4 + 1) x 17 + 4 = 225.
    start(mca_profile(kEsdiSlot,
                      esdi("hd0") + "[[faults.disk]]\ndisk = \"hd0\"\nfault = \"lba 225 read unc\"\n"));
    const std::string bbt =
        "DRIVE_0\r\n                       BAD    BLOCK   TABLE \r\n"
        "CYLINDER    HEAD     SECTOR                 LBA    ERROR CODE\r\n"
        "       3       1          5                 225            16 \r\n";
    // Written first under the name that other machines use for drive 0, to show that an MCA run
    // does not pick it up.
    std::ofstream(dm_->drive_b() + "/BBT.DR0") << bbt;
    Outcome r = run({"/I"}, "\"3\" Enter \"5\" Enter");
    EXPECT_EQ(r.result.term, pcsim::TermType::script_exhausted);
    EXPECT_EQ(r.out.find("W A R N I N G"), std::string::npos)
        << "drive 0's file on MCA is BBT.DR1: the list is empty, so nothing to de-allocate";
    // The same contents under the name MCA expects; nothing else differs between the two runs.
    std::filesystem::rename(dm_->drive_b() + "/BBT.DR0", dm_->drive_b() + "/BBT.DR1");
    // The guard now appears because the list has an entry, and 1234 with Enter passes it. The
    // three Escs leave the defect menu, the main menu and the parking window.
    r = run({"/I"}, "\"3\" Enter \"5\" Enter \"1234\" Enter Esc Esc Esc");
    EXPECT_EQ(r.result.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Translating Defects into ABA list"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Phase: "), std::string::npos) << "the format unit ran: " << r.out;
    EXPECT_EQ(file("BBT.DR1"), "<missing>") << "deleted after the format";
    const std::string side = side_of("hd0.img");
    EXPECT_NE(side.find("secondary map: 225"), std::string::npos) << side;
}

}  // namespace

namespace {

// The format on the WDC ESDI drive whose manufacturer's list cannot be read for head 1: the warning
// names the head and is logged; the batch run reads on after its wait, the menu's Enter reads on and
// its Esc ends the reading. Head 0's defect goes onto its track's spare in every case: the failed
// read leaves no error behind for the remap's own read.
TEST_F(FmtEsdi, ManufacturersListUnreadableOnOneHead) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* keys;
        // Tells whether the list of head 2 was still read after head 1 failed: true when the
        // reading goes on, false when Esc ended it.
        bool head2_remapped;
    };
    // In both menu cases the key after the second Enter answers the warning and the Enter after it
    // dismisses the completion message. Even after Esc the format itself completes.
    const Case cases[] = {
        {"batch", {"/NON", "/1"}, "pause 3600s", true},
        {"menu-enter", {"/I"}, "Enter \"1234\" Enter Enter Enter Esc Esc", true},
        {"menu-esc", {"/I"}, "Enter \"1234\" Enter Esc Enter Esc Esc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own image, so a remap recorded by one case cannot satisfy the checks
        // of the next.
        const std::string image = std::string(c.name) + ".img";
        // There is one listed defect on each of heads 0, 1 and 2, and only head 1 fails to read.
        // Head 0 shows what came before the failure and head 2 what came after it.
        start_esdi("[[faults.disk]]\ndisk = \"hd0\"\nfault = \"a0 head 1 err\"\n",
                   "[[3, 0, 1200], [4, 1, 1200], [5, 2, 1200]]", image);
        tfwtest::set_env(m(), "OPT_LOGGING", "y");
        if (c.args[0] == "/I") {
            // Stops with the warning on the screen, which proves that the menu form waits for a
            // key there. The full run below repeats the same start on the same machine.
            Outcome asking = run(c.args, "Enter \"1234\" Enter");
            EXPECT_EQ(asking.result.term, pcsim::TermType::script_exhausted) << "the warning waits";
            EXPECT_NE(asking.out.find("W A R N I N G  -  Unable to read the"), std::string::npos)
                << asking.out;
        }
        Outcome r = run(c.args, c.keys);
        EXPECT_EQ(r.result.exit_code, 0) << r.out;
        EXPECT_NE(r.out.find("manufacturer's defect"), std::string::npos) << r.out;
        EXPECT_NE(file("ERROR.LOG").find("|13\r\nERROR READING DEFECT LIST ON HEAD 1\r\n"), std::string::npos)
            << file("ERROR.LOG");
        const std::string all = side_of(image);
        EXPECT_NE(all.find("track 3 0: 3: 80h 3 0 0 2; 4: 00h 3 0 3 2;"), std::string::npos)
            << "head 0's defect on the spare: " << all;
        EXPECT_EQ(all.find("track 4 1:"), std::string::npos) << "head 1's list was never read: " << all;
        // Compares presence with expectation, so the Esc case also fails if head 2's defect is
        // remapped although the reading was ended.
        EXPECT_EQ(all.find("track 5 2: 3: 80h 5 2 0 2;") != std::string::npos, c.head2_remapped) << all;
    }
}

}  // namespace
