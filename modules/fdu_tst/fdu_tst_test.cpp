// fdu_tst: its tables (media states, BIOS status to failure, availability, the compare cycle, the
// funnel order, the generator, the diskette classification) and headless runs on a machine whose
// A: holds a diskette image.
#include "modules/fdu_tst/fdu_tst.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "modules/fdu_tst/fdu_logic.hpp"
#include "platform/doscall/files.hpp"
#include "platform/storage/block_device.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/test_support.hpp"
#include "testfw/tests/module_run.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtypes.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using pcsim::testing::virtual_profile;

// Rows with drive types 0 and 5 expect the same geometry that FduState starts with: state 0, 9
// sectors, 40 cylinders, gap 80, message 6.
TEST(FduTables, MediaStateAndGeometryByDriveType) {
    struct Row {
        int type;
        uint8_t media_byte;
        FduGeometry want;
    } rows[] = {
        {1, 0x93, {1, 9, 40, 80, 2}},   {2, 0x74, {2, 9, 40, 80, 1}},   {2, 0x15, {3, 15, 80, 84, 0}},
        {2, 0x00, {3, 15, 80, 84, 0}},  {3, 0x97, {4, 9, 80, 80, 3}},   {4, 0x97, {5, 9, 80, 80, 4}},
        {4, 0x17, {6, 18, 80, 108, 5}}, {4, 0x07, {6, 18, 80, 108, 5}}, {0, 0x17, {0, 9, 40, 80, 6}},
        {5, 0x17, {0, 9, 40, 80, 6}},
    };
    for (const Row& r : rows) {
        // The BIOS media byte counts only for types 2 and 4, which take two kinds of diskette.
        // With type 2, byte 0x74 gives 9 sectors, while 0x15 and 0x00 give 15. The other types
        // pass media 0, so the media byte in their rows has no effect.
        int16_t media = (r.type == 2 || r.type == 4) ? fdu_media_of_bios(r.media_byte) : 0;
        FduGeometry g = fdu_geometry(r.type, media);
        EXPECT_EQ(g.state, r.want.state) << r.type << " " << int(r.media_byte);
        EXPECT_EQ(g.sectors, r.want.sectors);
        EXPECT_EQ(g.cylinders, r.want.cylinders);
        EXPECT_EQ(g.gap, r.want.gap);
        EXPECT_EQ(g.message, r.want.message);
    }
}

// Codes 0xAA and 0x80 share text 25 and number 5 and differ only in the address flag. That flag
// fits the planted-fault records further down, where DRIVE NOT READY has no [C-H-S] part and the
// other failures have one. Codes 0x0C and 0x31 share text 42 and number 22.
TEST(FduTables, BiosStatusToTextAndNumber) {
    struct Row {
        uint8_t status;
        int16_t text;
        uint16_t number;
        bool address;
    } rows[] = {{0xFF, 21, 1, true},  {0xE0, 22, 2, true},  {0xCC, 23, 3, true},  {0xBB, 24, 4, true},
                {0xAA, 25, 5, true},  {0x80, 25, 5, false}, {0x40, 27, 7, true},  {0x20, 28, 8, true},
                {0x11, 29, 9, true},  {0x10, 30, 10, true}, {0x0B, 31, 11, true}, {0x0A, 32, 12, true},
                {0x09, 33, 13, true}, {0x08, 34, 14, true}, {0x07, 35, 15, true}, {0x06, 36, 16, true},
                {0x05, 37, 17, true}, {0x04, 38, 18, true}, {0x03, 39, 19, true}, {0x02, 40, 20, true},
                {0x01, 41, 21, true}, {0x0C, 42, 22, true}, {0x31, 42, 22, true}};
    for (const Row& r : rows) {
        FduFailure f = fdu_failure(r.status);
        EXPECT_EQ(f.text, r.text) << int(r.status);
        EXPECT_EQ(f.number, r.number) << int(r.status);
        EXPECT_EQ(f.address, r.address) << int(r.status);
    }
}

TEST(FduTables, AvailableSubtestsByModeAndDrive) {
    struct Row {
        int mode;
        bool program_drive;
        const char* available;  // subtests 1-10
    } rows[] = {
        {0, false, "YYYYYYNNNN"}, {0, true, "NNNYYNNNYY"}, {1, false, "YYYYYYYYNN"}, {1, true, "YYYYYYYYNN"}};
    for (const Row& r : rows) {
        tm_subtest t[10] = {};
        // All ten entries start at 1, so an N in the result can only come from fdu_availability
        // clearing the entry.
        for (tm_subtest& s : t) s.available = 1;
        fdu_availability(t, r.mode, r.program_drive);
        std::string got;
        for (const tm_subtest& s : t) got += s.available ? 'Y' : 'N';
        EXPECT_EQ(got, r.available) << r.mode << " " << r.program_drive;
    }
}

TEST(FduTables, CompareCyclesFromByte32) {
    uint8_t expected[32];
    // Each expected byte equals its own index, so a value read back tells which of the 32 bytes it
    // was taken from.
    for (int i = 0; i < 32; ++i) expected[i] = uint8_t(i);
    uint8_t sector[512];
    for (int j = 0; j < 512; ++j) sector[j] = fdu_expected_at(expected, j);
    // Offsets 0-31 map straight onto the 32 bytes; after that only bytes 8-31 repeat, a cycle of
    // 24. Offset 32 gives 8, offset 55 gives 31, and offset 56 starts again at 8.
    EXPECT_EQ(sector[32], 8);
    EXPECT_EQ(sector[55], 31);
    EXPECT_EQ(sector[56], 8);
    EXPECT_EQ(fdu_compare_sector(sector, expected), -1);
    // The offsets sit on the edges of the straight part, of the first 24-byte cycle and of the
    // sector, with 300 in the middle of a later cycle.
    for (int at : {0, 31, 32, 55, 56, 300, 511}) {
        uint8_t changed[512];
        std::copy(std::begin(sector), std::end(sector), changed);
        changed[at] ^= 1;
        // A second difference at 400 makes sure that the lowest offset is returned and not just
        // some differing one. It is left out for 511, where 400 would itself come first.
        if (at < 400) changed[400] ^= 1;
        EXPECT_EQ(fdu_compare_sector(changed, expected), at) << "the first difference";
    }
}

TEST(FduTables, FunnelOrder) {
    auto v80 = fdu_funnel_order(80);
    // Two heads on 80 cylinders make 160 steps. They come in groups of four: an outer pair of
    // cylinders on head 0, then the same pair on head 1, and then the next pair inward.
    ASSERT_EQ(v80.size(), 160u);
    EXPECT_EQ(v80[0], (std::pair{0, 0}));
    EXPECT_EQ(v80[1], (std::pair{79, 0}));
    EXPECT_EQ(v80[2], (std::pair{0, 1}));
    EXPECT_EQ(v80[3], (std::pair{79, 1}));
    EXPECT_EQ(v80.back(), (std::pair{40, 1}));
    auto v40 = fdu_funnel_order(40);
    // With 40 cylinders the pairs close in on 19 and 20, so the walk ends with (19,0), (20,0),
    // (19,1), (20,1).
    EXPECT_EQ(v40[v40.size() - 2], (std::pair{19, 1}));
    EXPECT_EQ(v40.back(), (std::pair{20, 1}));
}

TEST(FduTables, GeneratorFromAFixedSeed) {
    FduRandom r;
    r.seed = 7;
    uint32_t seed = 7;
    for (int i = 0; i < 5; ++i) {
        // The expected values are worked out here on their own, in 32-bit arithmetic that wraps,
        // and the result is bits 16-30 of the new seed. From seed 7 the new seed is 3429651764,
        // whose upper half is 52332, so the first number is 19564.
        seed = seed * 1103515245u + 12345u;
        EXPECT_EQ(r.next(), int((seed >> 16) & 0x7FFF));
    }
    r.seed = 0;
    for (int i = 0; i < 1000; ++i) {
        // range(80) has to stay within 1 to 79, which makes the zero-based cylinder run from 0 to
        // 78.
        int c = r.range(80) - 1;
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 78) << "never the last cylinder";
    }
}

// In the program-drive rows exactly one of scratch and system holds, so a diskette there is either
// free to be written or protected as the system diskette. Status 0x80 refuses scratch in both
// drives.
TEST(FduTables, ScratchAndSystemDiskette) {
    struct Row {
        FduBootRead read;
        bool program_drive;
        bool scratch;
        bool system;
    } rows[] = {
        {{0x02, false, false}, true, true, false},    // unformatted
        {{0x80, false, false}, false, false, false},  // no diskette
        {{0x80, false, true}, true, false, true},     // a host-directory program diskette
        {{0x00, false, true}, true, true, false},     // no boot signature
        {{0x00, true, false}, false, true, false},    // another drive
        {{0x00, true, false}, true, true, false},     // the program is not on it
        {{0x00, true, true}, true, false, true},      // the system diskette
        {{0x10, false, false}, true, true, false},    // unreadable boot sector
    };
    for (const Row& r : rows) {
        EXPECT_EQ(fdu_scratch_usable(r.read, r.program_drive), r.scratch) << int(r.read.status);
        // The system column is asserted for program-drive rows only; in the two rows for another
        // drive its value is a filler.
        if (r.program_drive) {
            EXPECT_EQ(fdu_is_system_disk(r.read), r.system) << int(r.read.status);
        }
    }
}

// The names must match the FDU_SUBTEST_ variables letter by letter. FduOnImage::only walks this
// list, so a misspelt name there would leave its subtest switched off without any message.
const std::vector<std::string> kSubtests = {
    "PREPARE_DISK", "SEQUENTIAL_WRITE", "SEQUENTIAL_READ", "FUNNEL_SEEK",     "VERIFY_DISK",
    "RANDOM_READ",  "WRITE_PROTECT",    "DISK_CHANGE",     "SYSTEM_DISK_W/R", "FORMAT_LAST"};

std::string profile(int type_a = 4, int type_b = 4) {
    std::string p = virtual_profile("diskette_a = 4", "diskette_a = " + std::to_string(type_a));
    // The count 14 is the length of "diskette_b = 4". If the profile text lacked that line, find
    // would give npos and replace would throw, so the base profile has to keep it.
    p.replace(p.find("diskette_b = 4"), 14, "diskette_b = " + std::to_string(type_b));
    return p;
}

class FduTst : public tfwtest::ModuleRun {
  public:
    explicit FduTst(const std::string& p = profile())
        : ModuleRun(FDU_TST_EXE, "FDU_TST.EXE", "FDU_SUBTEST_", kSubtests, p) {}
    // A formatted image in A:.
    std::string insert_a(pcsim::storage::DisketteSize size = pcsim::storage::DisketteSize::m1_44) {
        std::string path = dir() + "/scratch.img";
        pcsim::storage::create_diskette_image(path, size, "SCRATCH");
        std::string error;
        EXPECT_TRUE(pcsim::storage::insert_media(m(), 0, path, &error)) << error;
        return path;
    }
    // Reads the medium in A: directly and not through the module, so a test sees what really
    // reached the diskette. The drive must hold a medium, because the result of drive_media is
    // dereferenced.
    std::vector<uint8_t> sector(uint32_t lba) {
        pcsim::storage::BlockDevice dev(*pcsim::storage::drive_media(m(), 0), dir());
        std::vector<uint8_t> s(512);
        EXPECT_EQ(dev.read(lba, s), pcsim::storage::IoStatus::ok);
        return s;
    }
};

TEST(FduRun, ConfigurationLineAndDevices) {
    {
        FduTst t;
        tfwtest::ModuleOutcome r = t.run({"/c"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "FDU 1 Y 1.44MB\r\nFDU 2 Y 1.44MB\r\n");
    }
    {
        // Type 6 is still listed as present, with Y, but its size is printed as Unknown.
        FduTst t(profile(2, 6));
        EXPECT_EQ(t.run({"/c"}).out, "FDU 1 Y 1.2MB\r\nFDU 2 Y Unknown\r\n");
    }
    {
        // With no drives there is a single line without a number, and asking for drive 1 ends with
        // exit code 2 rather than the 1 of a failed test.
        FduTst t(profile(0, 0));
        EXPECT_EQ(t.run({"/c"}).out, "FDU N\r\n");
        tfwtest::ModuleOutcome r = t.run({"/n", "/1"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.log.find("Floppy Disk #1 not configured"), std::string::npos) << r.log;
    }
}

TEST(FduRun, NonInteractiveOnAnotherDriveStampsEverySector) {
    FduTst t;
    t.insert_a();
    t.only(
        {"PREPARE_DISK", "SEQUENTIAL_WRITE", "SEQUENTIAL_READ", "FUNNEL_SEEK", "VERIFY_DISK", "RANDOM_READ"});
    tfwtest::ModuleOutcome r = t.run({"/n", "/1"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // These are the first and last sectors of head 0, the first sector of head 1 and the last
    // sector of the diskette. Sector 0 is among them, so the boot sector is overwritten too.
    for (uint32_t lba : {0u, 17u, 18u, 2879u}) {
        std::vector<uint8_t> s = t.sector(lba);
        // A cylinder has 36 sectors and a track 18. For 2879 this gives cylinder 79, head 159 % 2
        // = 1 and sector 17 + 1 = 18.
        uint32_t c = lba / 36, h = lba / 18 % 2, sec = lba % 18 + 1;
        EXPECT_EQ(s[0], c) << lba;
        EXPECT_EQ(s[1], h) << lba;
        EXPECT_EQ(s[2], sec) << lba;
        EXPECT_EQ(s[3], 0xD9) << lba;
        EXPECT_EQ(s[511], 0x00) << lba;
    }
    EXPECT_EQ(t.vectors_left_changed(), "");
}

TEST(FduRun, InteractiveWithKeyScriptedMedia) {
    FduTst t;
    std::string image = t.insert_a();
    t.only({"SEQUENTIAL_WRITE", "SEQUENTIAL_READ", "VERIFY_DISK", "WRITE_PROTECT", "DISK_CHANGE"});
    std::string keys =
        "Down Enter Enter"       // begin; the scratch question
        " protect A: on Enter"   // a write-protected diskette
        " protect A: off Enter"  // a writable one
        " Enter"                 // the original back
        " eject A: insert A: " +
        image +
        " Enter"  // removed and reinserted
        " pause 1s Esc";
    tfwtest::ModuleOutcome r = t.run({"/i", "/1"}, keys.c_str());
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // Not only must the log be free of failures: a clean interactive run leaves no log file at
    // all.
    EXPECT_EQ(r.log, "<missing>");
}

TEST(FduRun, WriteProtectAndDiskChangeFailuresAreReported) {
    FduTst t;
    t.insert_a();
    t.only({"WRITE_PROTECT", "DISK_CHANGE"});
    // Without this setting the failure of WRITE_PROTECT could end the run before DISK_CHANGE gets
    // its turn, and the second record would be missing.
    tfwtest::set_env(t.m(), "OPT_ON_TEST_ERROR", "continue");
    // No tab set and no swap: both failures of subtest 7's first question and subtest 8's.
    tfwtest::ModuleOutcome r = t.run({"/i", "/1"}, "Down Enter Enter Enter Enter Enter pause 1s Esc");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("|26\r\nFailed to detect Wrt Prot."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("|29\r\nDisk Change Error"), std::string::npos) << r.log;
}

TEST(FduRun, SystemDiskTestRewritesOnlyItsFile) {
    FduTst t;
    std::string b = t.dir() + "/diskettes/test";
    // The file is 18 blocks of 512 bytes, filled with 0x20 so that the stamps checked below can't
    // be mistaken for the old contents.
    pcsim::storage::testing::write_file(b + "/FDU_TEST.FIL", std::vector<uint8_t>(9216, 0x20));
    // The program file shares the directory with the test file, so its bytes are kept here to show
    // later that the run left them alone.
    std::vector<uint8_t> exe = pcsim::storage::testing::read_file(b + "/FDU_TST.EXE");
    t.only({"SYSTEM_DISK_W/R"});
    tfwtest::ModuleOutcome r = t.run({"/n", "/2"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    std::vector<uint8_t> file = pcsim::storage::testing::read_file(b + "/FDU_TEST.FIL");
    ASSERT_EQ(file.size(), 9216u);
    // The last pass: block k stamped with cylinder 18 - k and head 15 - k.
    EXPECT_EQ(file[0], 18);
    EXPECT_EQ(file[1], 15);
    EXPECT_EQ(file[512], 17);
    EXPECT_EQ(file[3], 0xD9);
    EXPECT_EQ(pcsim::storage::testing::read_file(b + "/FDU_TST.EXE"), exe);
    // Without the file: message 7.
    std::filesystem::remove(b + "/FDU_TEST.FIL");
    // The same machine runs again with the file gone, so the missing file is the only change
    // between the passing run and the failing one.
    r = t.run({"/n", "/2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("FDU_TEST.FIL not found"), std::string::npos) << r.log;
}

// The program's own drive B: is a host directory: the BIOS answers 80h there, so it is the system
// diskette that is never scratch, and the sector subtests fail writing nothing.
TEST(FduRun, HostDirectoryProgramDiskette) {
    FduTst t;
    std::string b = t.dir() + "/diskettes/test";
    t.only({"SEQUENTIAL_WRITE"});
    tfwtest::ModuleOutcome r = t.run({"/i", "/2"}, "Down Enter Enter Enter Enter pause 1s Esc");
    EXPECT_EQ(r.exit_code, 1) << "three refusals end the program";
    EXPECT_TRUE(std::filesystem::exists(b + "/FDU_TST.EXE"));
    // Both are among the subtests that the availability table leaves on in mode 0 on the program
    // drive.
    t.only({"FORMAT_LAST", "FUNNEL_SEEK"});
    r = t.run({"/n", "/2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("|10\r\nREAD FAILURE"), std::string::npos) << r.log;
    // Status 80h maps to number 5 without an address, so the record ends right after its text.
    EXPECT_NE(r.log.find("|05\r\nDRIVE NOT READY"), std::string::npos) << r.log;
}

TEST(FduRun, PrepareDiskFormatsAnUnformattedScratch) {
    FduTst t;
    std::string image = t.dir() + "/blank.img";
    // 1474560 bytes are 2880 sectors of 512, the size of a 1.44 MB diskette. The image must exist
    // before make_unformatted marks its 80 cylinders.
    pcsim::storage::testing::write_file(image, std::vector<uint8_t>(1474560, 0));
    pcsim::storage::make_unformatted(image, 80);
    std::string error;
    ASSERT_TRUE(pcsim::storage::insert_media(t.m(), 0, image, &error)) << error;
    t.only({"PREPARE_DISK", "SEQUENTIAL_WRITE", "SEQUENTIAL_READ"});
    tfwtest::ModuleOutcome r = t.run({"/n", "/1"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // Once the tracks have been formatted, no `.side` file may remain next to the image.
    EXPECT_FALSE(std::filesystem::exists(image + ".side"));
}

// A planted fault gives its error-log record and exit 1.
TEST(FduRun, PlantedFaultsReachTheirRecords) {
    // A failed read is reported at sector 1 although the fault sits on sector 5, because the
    // address is that of the whole-track transfer. A compare failure names the sector itself. The
    // 40 in the corrupt fault is hexadecimal, hence offset 64 in the record. The fault "bios 3 any
    // cf 20" makes the BIOS write call return 20h, which the status table turns into number 8.
    struct Case {
        const char* fault;
        const char* subtest;
        const char* record;
    } cases[] = {
        {"chs 3 1 5 read unc", "SEQUENTIAL_READ", "|10\r\nREAD FAILURE: [C-H-S]    3- 1- 1"},
        {"chs 3 1 5 read corrupt 40 1", "SEQUENTIAL_READ",
         "|34\r\nCOMPARE: [C-H-S]    3- 1- 5, Ofs 64 s/b 0 is 1"},
        {"chs 0 0 1 read unc", "VERIFY_DISK", "|10\r\nREAD FAILURE: [C-H-S]    0- 0- 1"},
        {"track 5 0 any amnf", "FUNNEL_SEEK", "|20\r\nADDR MARK NOT FOUND: [C-H-S]    5- 0- 1"},
        {"drive any noindex", "VERIFY_DISK", "|05\r\nDRIVE NOT READY\r\n"},
        {"bios 3 any cf 20", "SEQUENTIAL_WRITE", "|08\r\nCONTROLLER FAILED: [C-H-S]    0- 0- 1"},
    };
    for (const Case& c : cases) {
        // The fault is part of the profile, so each case needs a machine of its own, built with
        // that fault in place.
        FduTst t(profile() + "\n[[faults.diskette]]\nunit = 0\nfault = \"" + c.fault + "\"\n");
        t.insert_a();
        // The write pass comes first because the reading subtests compare against the stamped
        // pattern, which a freshly made image doesn't hold.
        t.only({"SEQUENTIAL_WRITE", c.subtest});
        tfwtest::set_env(t.m(), "FDU_PARAM_RETRIES", "1");
        tfwtest::ModuleOutcome r = t.run({"/n", "/1"});
        EXPECT_EQ(r.exit_code, 1) << c.fault;
        EXPECT_NE(r.log.find(c.record), std::string::npos) << c.fault << "\n" << r.log;
        EXPECT_EQ(t.vectors_left_changed(), "") << c.fault;
    }
}

}  // namespace

namespace {

// The module run in this process from the system diskette in A:, a FAT image that holds
// FDU_TST.EXE and FDU_TEST.FIL: argv[0] is "A:\FDU_TST.EXE", so A: is the program drive.
class FduOnImage {
  public:
    // The last cylinder is filled through the image file before the diskette is inserted, while
    // the two program files are created through DOS afterwards, since that needs a medium in A:.
    explicit FduOnImage(const std::string& extra = "") : dm_(profile() + extra) {
        system_ = dir() + "/system.img";
        EXPECT_TRUE(
            pcsim::storage::create_diskette_image(system_, pcsim::storage::DisketteSize::m1_44, "SYSTEM").ok);
        // The last cylinder holds data of its own, which subtest 10 must leave as it found it.
        pcsim::storage::testing::write_file_range(system_, kLastCylinder, last_cylinder_bytes());
        insert(system_);
        put_file("A:\\FDU_TST.EXE", std::vector<uint8_t>(2048, 0x4D));
        put_file("A:\\FDU_TEST.FIL", std::vector<uint8_t>(9216, 0x20));
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        tfwtest::set_env(m(), "FDU_PARAM_RETRIES", "0");
    }
    pcsim::Machine& m() { return dm_.m(); }
    std::string dir() const { return dm_.tm().dir(); }
    const std::string& system_image() const { return system_; }
    void insert(const std::string& image) {
        std::string error;
        EXPECT_TRUE(pcsim::storage::insert_media(m(), 0, image, &error)) << error;
    }
    // Sets every subtest to Y or N, so a second call replaces the first choice instead of adding
    // to it.
    void only(std::initializer_list<const char*> names) {
        for (const std::string& n : kSubtests) {
            bool on = std::find_if(names.begin(), names.end(), [&](const char* w) { return n == w; }) !=
                      names.end();
            tfwtest::set_env(m(), "FDU_SUBTEST_" + n, on ? "Y" : "N");
        }
    }
    static std::vector<uint8_t> last_cylinder_bytes() {
        return pcsim::storage::testing::pattern_bytes(36 * 512, 5);
    }
    // Reads the image file itself, so a comparison with last_cylinder_bytes shows what is on the
    // diskette and not what the module believes it wrote.
    std::vector<uint8_t> last_cylinder() {
        return pcsim::storage::testing::read_file_range(system_, kLastCylinder, 36 * 512);
    }

    struct Outcome {
        // The -1 stays only if neither fdu_run nor the terminate handler delivers a code.
        int exit_code = -1;
        bool script_out = false;  // the script ran dry while the module waited
        std::string log;
    };
    // The default script is one long pause: a run that needs no keys must not meet an exhausted
    // script while it works.
    Outcome run(std::vector<std::string> args, const char* script = "pause 3600s") {
        struct Ended {
            pcsim::TermType term;
            uint8_t code;
        };
        tfwtest::keys(m(), script);
        // The module runs inside the test process, so the framework state left by an earlier run
        // has to be cleared before fdu_run starts.
        testfw_state_reset();
        // Ending the program must not end the test process. The handler throws instead, which
        // unwinds out of fdu_run and carries the reason and the exit code to the catch below.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t code) { throw Ended{t, code}; });
        args.insert(args.begin(), "A:\\FDU_TST.EXE");
        std::vector<char*> argv;
        // The pointers refer into the strings of args, so args must not change from here until
        // fdu_run is done. The closing null is not counted in argc.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        Outcome r;
#if defined(__SANITIZE_ADDRESS__)
        // The module ends as a program does, by its exit: what it leaves on the heap would go with
        // its process.
        __lsan::ScopedDisabler ends_by_exit;
#endif
        try {
            r.exit_code = fdu_run(int(args.size()), argv.data());
        } catch (const Ended& e) {
            r.script_out = e.term == pcsim::TermType::script_exhausted;
            r.exit_code = e.code;
        }
        m().set_terminate_handler(nullptr);
        // The log lies on B:, away from the diskette under test. It is deleted once read, so that
        // a second run on the same object starts without old records.
        r.log = tfwtest::read_file(m(), "B:\\error.log");
        (void)pcsim::doscall::delete_file("B:\\error.log");
        return r;
    }

  private:
    // The byte offset of cylinder 79: 79 * 36 * 512 = 1456128, which leaves 18432 bytes up to the
    // end of the image.
    static constexpr uint64_t kLastCylinder = uint64_t(79) * 36 * 512;
    void put_file(const std::string& path, const std::vector<uint8_t>& bytes) {
        auto h = pcsim::doscall::create(path);
        ASSERT_TRUE(h.ok()) << path;
        EXPECT_EQ(pcsim::doscall::write(h.value, bytes).value, bytes.size()) << path;
        (void)pcsim::doscall::close(h.value);
    }
    tfwtest::DosMachine dm_;
    std::string system_;
};

// Once subtest 10 has saved a track of the program's own diskette, every way out puts it back.
TEST(FduOnImage, TheLastTrackIsWrittenBackOnEveryWayOut) {
    // BIOS functions 5, 4 and 3 are format, verify and write, so each fault stops subtest 10 at a
    // different step. The write fault has "times 1": only the first write fails, and the later
    // write-back can still restore the track.
    struct Case {
        const char* fault;  // "" none
        int exit_code;
        const char* record;
    } cases[] = {
        {"", 0, ""},
        {"bios 5 any cf 40", 1, "|32\r\nFailed Track Format"},
        {"bios 4 any cf 10", 1, "|33\r\nFailed Track Format Verify"},
        {"bios 3 any cf 20 times 1", 1, "|31\r\nWrite fail"},
    };
    for (const Case& c : cases) {
        std::string fault =
            *c.fault ? std::string("\n[[faults.diskette]]\nunit = 0\nfault = \"") + c.fault + "\"\n" : "";
        FduOnImage t(fault);
        t.only({"FORMAT_LAST"});
        FduOnImage::Outcome r = t.run({"/n", "/1"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.fault << "\n" << r.log;
        // For the case without a fault the record is empty and this check always holds; the exit
        // code and the cylinder contents decide there.
        EXPECT_NE(r.log.find(c.record), std::string::npos) << c.fault << "\n" << r.log;
        EXPECT_EQ(t.last_cylinder(), FduOnImage::last_cylinder_bytes()) << c.fault;
    }
}

// Ctrl-Break seen at the format step, once the track is saved: the cleanup writes it back before
// the program ends as for a break (a failed write-back is reported).
TEST(FduOnImage, ABreakAtTheFormatStepWritesTheSavedTrackBack) {
    // The pause has to end after subtest 10 has saved the track and before the format step is
    // over. A change in the timing of the steps before it can move the break elsewhere.
    const char* kBreak = "pause 1300ms Break";
    {
        FduOnImage t;
        t.only({"FORMAT_LAST"});
        FduOnImage::Outcome r = t.run({"/n", "/1"}, kBreak);
        EXPECT_EQ(r.exit_code, 3) << r.log;
        EXPECT_EQ(t.last_cylinder(), FduOnImage::last_cylinder_bytes());
    }
    // Here the write fault has no "times" limit, so the write-back in the cleanup fails as well.
    FduOnImage t("\n[[faults.diskette]]\nunit = 0\nfault = \"bios 3 any cf 20\"\n");
    t.only({"FORMAT_LAST"});
    FduOnImage::Outcome r = t.run({"/n", "/1"}, kBreak);
    EXPECT_EQ(r.exit_code, 3) << r.log;
    size_t at = r.log.find("|31\r\nWrite fail");
    EXPECT_NE(at, std::string::npos) << r.log;
    // The search goes on just past the first record, so a second number 31 would show that the
    // write-back was tried and reported twice.
    EXPECT_EQ(r.log.find("|31", at + 1), std::string::npos) << "the cleanup's write-back alone\n" << r.log;
}

// The program's own diskette is refused as scratch three times, and is left as it was.
TEST(FduOnImage, TheSystemDisketteIsNeverScratch) {
    FduOnImage t;
    std::vector<uint8_t> before = pcsim::storage::testing::read_file(t.system_image());
    t.only({"SEQUENTIAL_WRITE"});
    // Down and Enter start the test, and each of the other three Enters answers one refused
    // scratch question.
    FduOnImage::Outcome r = t.run({"/i", "/1"}, "Down Enter Enter Enter Enter");
    // The keys were enough, so the program ended by itself and was not stopped while waiting for
    // input.
    EXPECT_FALSE(r.script_out);
    EXPECT_EQ(r.exit_code, 1) << "three refusals end the program";
    EXPECT_EQ(pcsim::storage::testing::read_file(t.system_image()), before);
}

// A scratch diskette tested in the program's drive: at the end the module asks for the system
// diskette until it is back.
TEST(FduOnImage, AtTheEndItAsksForTheSystemDisketteUntilItIsBack) {
    FduOnImage t;
    std::string scratch = t.dir() + "/scratch.img";
    pcsim::storage::create_diskette_image(scratch, pcsim::storage::DisketteSize::m1_44, "SCRATCH");
    t.only({"SEQUENTIAL_WRITE", "SEQUENTIAL_READ"});
    // The line break ends the image path, so that the Enter after it is read as a key and not as
    // part of the name.
    std::string run = "Down Enter insert A: " + scratch + "\nEnter Esc";
    FduOnImage::Outcome r = t.run({"/i", "/1"}, (run + " Enter").c_str());
    EXPECT_TRUE(r.script_out) << "a key without the system diskette: the prompt again";
    EXPECT_FALSE(tfwtest::rows_with(t.m(), "Insert System Diskette into Drive").empty());
    EXPECT_TRUE(tfwtest::rows_with(t.m(), "Disk error").empty())
        << "no file looked up on a diskette without FAT";

    // The keys are the same except that the system diskette goes in before the last Enter, which
    // lets the prompt finish and the module exit with 0.
    r = t.run({"/i", "/1"}, (run + " Enter insert A: " + t.system_image() + "\nEnter").c_str());
    EXPECT_FALSE(r.script_out);
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // Offset 512 is the second sector of the image, stamped with cylinder 0, head 0, sector 2.
    std::vector<uint8_t> s = pcsim::storage::testing::read_file_range(scratch, 512, 3);
    EXPECT_EQ(s, (std::vector<uint8_t>{0, 0, 2})) << "the scratch diskette was written";
}

}  // namespace
