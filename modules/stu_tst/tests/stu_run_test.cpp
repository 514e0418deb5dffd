// Whole runs of STU_TST.EXE on test machines in virtual time: the configuration line and devices,
// the default run, planted faults of the tape and of the adapter giving their errors, the space
// subtest's commands as the tape's trace records them, and every way out leaving the vector, the
// edge/level bytes, the interrupt masks and the adapter's registers as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/device_states.hpp"
#include "platform/devices/scsi_tape.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/tape_media.hpp"
#include "platform/storage/tape_image.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tminfo.hpp"

namespace {

using pcsim::testing::edited;
using pcsim::testing::virtual_profile;

// Runs the real STU_TST.EXE on simulated machines in virtual time and judges it from outside, by
// exit code, redirected output, error log, screen, tape trace and hardware state. A test builds a
// StuRun from a profile, often with a planted fault added, takes a Hardware snapshot, calls run
// with arguments, the subtests to enable and a key script, and compares what comes back. Runs on
// the same StuRun share its machine and cartridge, so a later run sees what an earlier one left.
const char* const kSubtests[] = {"INQUIRY", "TEST_DRIVE_READY", "RETENSION", "ERASE", "WRITE_READ", "SPACE"};

struct StuResult {
    pcsim::dos::ExecResult result;
    std::string out, log, screen;
    // Set when the key script ended before the program did; `result` and `out` then keep their
    // default values.
    bool dry = false;
};

[[maybe_unused]] std::string tape_fault(const std::string& fault) {
    return "\n[[faults.tape]]\ntape = \"st0\"\nfault = \"" + fault + "\"\n";
}

// The host adapter's faults are planted under faults.disk and found by its slot, 1 on these
// machines.
[[maybe_unused]] std::string adapter_fault(const std::string& fault) {
    return "\n[[faults.disk]]\nslot = 1\nfault = \"" + fault + "\"\n";
}

// What the adapter's driver leaves behind: the vector of IRQ 11, ELCR, PIC masks, C89h and C8Eh. IRQ 8
// is left out: the BIOS's timed wait unmasks it for good, as a BIOS does.
struct Hardware {
    pcsim::FarPtr vector;
    uint8_t elcr0, elcr1, mask0, mask1, c89, c8e;
    uint8_t dma0, dma1;  // the 8237s' masks
    bool operator==(const Hardware&) const = default;
};

// Lets a failed EXPECT_EQ print both snapshots. The two DMA masks take part in the comparison but
// not in this text.
std::ostream& operator<<(std::ostream& o, const Hardware& h) {
    char text[112];
    std::snprintf(text, sizeof text, "vector %04X:%04X ELCR %02X %02X masks %02X %02X C89h %02X C8Eh %02X",
                  h.vector.seg, h.vector.off, h.elcr0, h.elcr1, h.mask0, h.mask1, h.c89, h.c8e);
    return o << text;
}

// Owns one simulated machine. The program file and the cartridge image are put in place once,
// before any run, so a test can start the program several times on the same machine.
class StuRun {
  public:
    // The machine with its tape's cartridge of `medium_type` (none for 0).
    explicit StuRun(const std::string& profile = virtual_profile(), uint8_t medium_type = 0x06,
                    bool protect = false)
        : dm_(profile) {
        std::filesystem::copy_file(STU_TST_EXE, dm_.drive_b() + "/STU_TST.EXE");
        if (medium_type) pcsim::storage::TapeImage::create(image(), medium_type, protect);
    }
    std::string image() { return dm_.tm().dir() + "/st0.tap"; }
    pcsim::Machine& m() { return dm_.m(); }

    // `dry`: the run may end with the script dry, its screen left as it is.
    StuResult run(const std::vector<std::string>& args, const std::vector<std::string>& only = {},
                  const char* keys = "pause 3600s", bool dry = false) {
        // Each subtest gets an explicit Y or N, so a choice made for an earlier run on this
        // machine does not linger. An empty `only` turns them all on.
        for (const char* s : kSubtests) {
            bool on = only.empty() || std::find(only.begin(), only.end(), s) != only.end();
            tfwtest::set_env(m(), std::string("STU_SUBTEST_") + s, on ? "Y" : "N");
        }
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "continue");
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        // The default script is one pause of 3600 s in virtual time: it presses nothing, yet keeps
        // the script from running dry during a batch run.
        tfwtest::keys(m(), keys);
        StuResult r;
        // A script that runs dry ends the whole run: here, the test's part of it.
        struct ScriptOut {};
        // Throwing from the handler unwinds out of dos::exec to the catch below, so the test can
        // go on and look at the machine. Other kinds of termination pass through untouched.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        try {
            // Handle 1 is standard output; its text is read while the redirection object still
            // exists.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\STU_TST.EXE", args);
            r.out = out.text();
        } catch (const ScriptOut&) {
            r.dry = true;
            // An unexpected dry script fails the test, but the log and screen are still collected
            // below for its messages.
            if (!dry) ADD_FAILURE() << "the key script ran dry: " << keys;
        }
        // Removed at once, since the handler is meant for this one run only.
        m().set_terminate_handler(nullptr);
        r.log = tfwtest::read_file(m(), "B:\\ERROR.LOG");
        for (int row = 0; row < 25; ++row) r.screen += tfwtest::row(m(), row) + "\n";
        return r;
    }
    Hardware hardware() {
        const pcsim::DmaState& dma = m().state().area<pcsim::DeviceStates>(pcsim::Area::devices).dma;
        // IRQs 8 to 15 use vectors 70h to 77h, so IRQ 11 is 73h. Bit 0 of port A1h masks IRQ 8;
        // setting it in every snapshot hides the change made by the BIOS's timed wait. The leading
        // 1 of 1C89h and 1C8Eh is the adapter's slot.
        return {m().vector(0x73),
                pcsim::inb(0x4D0),
                pcsim::inb(0x4D1),
                pcsim::inb(0x21),
                uint8_t(pcsim::inb(0xA1) | 0x01),
                pcsim::inb(0x1C89),
                pcsim::inb(0x1C8E),
                dma.ctl[0].mask,
                dma.ctl[1].mask};
    }
    // No vector left changed by the last program.
    bool vectors_clean() {
        const pcsim::EndRecord* rec = m().last_end_record();
        // Without an end record nothing is known about the vectors, so the answer is false.
        if (!rec) return false;
        for (uint8_t b : rec->vectors_changed) {
            if (b) return false;
        }
        return true;
    }
    // The tape's command records since `from`: opcode << 24 | CDB bytes 2-4.
    std::vector<uint32_t> cdbs(uint64_t from) {
        std::vector<uint32_t> out;
        for (const pcsim::TraceEntry& e : m().trace().since(from)) {
            // The top four bits of the port mark a note as the tape's; the low twelve are ignored.
            // A recorded value of 1000007Fh is a WRITE FILEMARKS command (10h) with a count of
            // 127.
            if (e.kind == uint8_t(pcsim::TraceKind::note) && (e.port & 0xF000) == pcsim::kTapeTracePort)
                out.push_back(e.value);
        }
        return out;
    }

  private:
    tfwtest::DosMachine dm_;
};

[[maybe_unused]] bool logged(const StuResult& r, int number, const char* text) {
    char tail[8];
    // The number closes a log line in two digits, so error 4 is sought as "|04" and a line end.
    // Number and text are sought separately and need not stand on the same line.
    std::snprintf(tail, sizeof tail, "|%02d\r\n", number);
    return r.log.find(tail) != std::string::npos && r.log.find(text) != std::string::npos;
}

std::string with_tape(const std::string& from, const std::string& to) {
    return edited(virtual_profile(), from, to);
}

std::string without_tape() {
    std::string p = virtual_profile();
    // Cuts from the tape's heading up to the "# Drives:" comment, so the profile must keep both
    // markers in this order.
    size_t at = p.find("[[scsi_tape]]");
    p.erase(at, p.find("# Drives:") - at);
    return p;
}

// The table behind vector 61h after a /m run.
std::vector<info_entry> registered(StuRun& sr, StuResult* r) {
    // DOS allocates in paragraphs of 16 bytes, so the size is rounded up: 100 bytes would take
    // (100 + 15) / 16 = 7 paragraphs.
    auto block = pcsim::dos::allocate_memory(sr.m(), (sizeof(info_block) + 15) / 16);
    EXPECT_EQ(block.error, pcsim::dos::MemError::none);
    pcsim::FarPtr table{block.segment, 0};
    // The test plays the owner of the device table: a block with both signatures and a count of
    // zero, to be filled by the program.
    info_block b{};
    b.signature1 = kInfoSignature1;
    b.signature2 = kInfoSignature2;
    pcsim::dos::store(sr.m(), table, b);
    // Kept and put back after the run, so that the machine does not go on pointing at this test's
    // table.
    pcsim::FarPtr kept = sr.m().vector(kInfoVector);
    sr.m().set_vector(kInfoVector, table);
    *r = sr.run({"/m"});
    sr.m().set_vector(kInfoVector, kept);
    // Read back only now, because the program adds its entries to the copy in simulated memory and
    // not to `b`.
    b = pcsim::dos::load<info_block>(sr.m(), table);
    return std::vector<info_entry>(b.entry, b.entry + b.count);
}

TEST(StuTst, ConfigurationLineAndDevices) {
    StuRun sr;
    // Listing the tapes already makes the driver scan the adapters, so both listing modes have to
    // leave the hardware as it was.
    Hardware before = sr.hardware();
    StuResult r = sr.run({"/c"});
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(r.out, "STU 1 Y 5525ES\r\n") << "no line end but DOS's";
    std::vector<info_entry> devices = registered(sr, &r);
    EXPECT_EQ(r.result.exit_code, 0);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].unit, 1);
    EXPECT_EQ(devices[0].present, 1);
    EXPECT_STREQ(devices[0].text, "Streaming Tape Unit 1 5525ES");
    EXPECT_EQ(sr.hardware(), before);

    // Medium type 0, since there is no tape to put a cartridge in.
    StuRun none(without_tape(), 0);
    EXPECT_EQ(none.run({"/c"}).out, "STU N\r\n");
    devices = registered(none, &r);
    // One entry is expected even without a tape: unit 1, marked as not present.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].present, 0);
    EXPECT_STREQ(devices[0].text, "Streaming Tape Unit");
}

TEST(StuTst, AnotherVendorOrAFailingConfigurationCommandListsNoTape) {
    // Each row breaks a different exchange. The first two spoil the tape's INQUIRY (12h), by a
    // foreign vendor or by a CHECK CONDITION; the others spoil mailbox commands of the adapter.
    // All must end in a list without tapes, so that /c prints "STU N" and a batch run stops with
    // error 4.
    const std::string rows[] = {
        tape_fault("cdb 12 any vendor OTHERCO"),     tape_fault("cdb 12 any scsi 0002"),
        adapter_fault("mbox 41 any mbox_status 01"), adapter_fault("mbox 02 any mbox_status 01"),
        adapter_fault("mbox 02 any tag_wrong"),
    };
    for (const std::string& fault : rows) {
        StuRun sr(virtual_profile() + fault);
        Hardware before = sr.hardware();
        EXPECT_EQ(sr.run({"/c"}).out, "STU N\r\n") << fault;
        StuResult r = sr.run({"/n"});
        EXPECT_EQ(r.result.exit_code, 2) << fault;
        EXPECT_TRUE(logged(r, 4, "Tape drive not present.")) << fault << r.log;
        // Only the vector and C89h are compared here, not the whole snapshot.
        EXPECT_EQ(sr.hardware().vector, before.vector) << fault;
        EXPECT_EQ(sr.hardware().c89, before.c89) << fault;
    }
}

TEST(StuTst, TheDefaultRunPassesAndASecondUnitIsNotPresent) {
    StuRun sr;
    Hardware before = sr.hardware();
    StuResult r = sr.run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.out;
    EXPECT_EQ(sr.hardware(), before);
    EXPECT_TRUE(sr.vectors_clean());
    // The machine has one tape, so unit 2 lies above the scan's count, and stu_run leaves with
    // code 2 before selecting anything.
    r = sr.run({"/2"}, {}, "Down Enter pause 3600s");
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_EQ(sr.hardware(), before);
    r = sr.run({"/n", "/2"});
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_TRUE(logged(r, 4, "Tape drive not present.")) << r.log;
    EXPECT_EQ(sr.hardware(), before);
    // The texts are in the DOS code page, where 82h is e with an acute accent and 85h is a with a
    // grave accent.
    const char* texts[][2] = {{"DEU", "Bandlaufwerk nicht vorhanden."},
                              {"ESP", "Unidad de cinta no presente."},
                              {"FRA", "Unit\x82 de bande absente."},
                              {"ITA", "Unit\x85 a nastro non presente."}};
    for (const auto& t : texts) {
        tfwtest::set_env(sr.m(), "OPT_LANG", t[0]);
        r = sr.run({"/n", "/2"});
        EXPECT_TRUE(logged(r, 4, t[1])) << t[0] << r.log;
    }
}

// Each planted fault of the tape or its adapter reaches its numbered error.
TEST(StuTst, PlantedFaultsReachTheirErrors) {
    // A row plants one fault, enables one subtest and names the error expected in the log. "cdb 00
    // any scsi 0008" makes TEST UNIT READY (00h) return the status word 0008h, target busy, which
    // is reported as error 30. In a "sense" row the digit is the sense key: key 3 on ERASE (19h)
    // gives error 35, after the program has fetched the sense data.
    struct Row {
        std::string fault;
        const char* subtest;
        int error;
        const char* text;
    } rows[] = {
        {tape_fault("cdb 00 any scsi 0008"), "TEST_DRIVE_READY", 30, "The tape drive is busy."},
        {tape_fault("cdb 00 any scsi 0018"), "TEST_DRIVE_READY", 31, "Reservation conflict."},
        {tape_fault("cdb 00 any scsi 0004"), "TEST_DRIVE_READY", 32, "Unknown target status value."},
        {tape_fault("cdb 00 any scsi 1300"), "TEST_DRIVE_READY", 14, "Unexpected BUS FREE phase detected."},
        {tape_fault("cdb 00 any scsi 0102"), "TEST_DRIVE_READY", 10, "Invalid command ID."},
        {tape_fault("cdb 00 any scsi 2000"), "TEST_DRIVE_READY", 19, "Compatible command outstanding."},
        {tape_fault("cdb 00 any scsi 4400"), "TEST_DRIVE_READY", 20, "Unknown host adapter status value."},
        {tape_fault("cdb 00 any sense 2"), "TEST_DRIVE_READY", 34, "Tape drive cannot be accessed."},
        {tape_fault("cdb 19 write sense 3"), "ERASE", 35, "Error in tape medium."},
        {tape_fault("cdb 1B seek sense 4 times 2"), "RETENSION", 36, "Hardware error."},
        {tape_fault("cdb 0A write sense 7"), "WRITE_READ", 39, "Cartridge is write protected."},
        {tape_fault("cdb 08 read sense 9"), "WRITE_READ", 44, "Unknown sense key."},
        {tape_fault("cdb 00 any bits 80 0 0"), "TEST_DRIVE_READY", 45, "File mark detected."},
        {tape_fault("cdb 00 any bits 40 0 0"), "TEST_DRIVE_READY", 46, "Logical end of medium."},
        {tape_fault("cdb 08 read bits 20 0 0"), "WRITE_READ", 47, "Block length other than 512 bytes."},
        {tape_fault("cdb 10 write bits 0 8 0"), "SPACE", 49, "Physical end of medium."},
        {tape_fault("cdb 10 write bits 0 4 0"), "SPACE", 50, "Unrecoverable data error."},
        {tape_fault("cdb 10 write bits 0 2 0"), "SPACE", 51, "Block not located."},
        {tape_fault("cdb 10 write bits 0 0 20"), "SPACE", 52, "No data detected."},
        {tape_fault("cdb 00 any bits 0 0 0"), "TEST_DRIVE_READY", 53, "Physical beginning of medium."},
        {tape_fault("cdb 10 write bits 0 0 4"), "SPACE", 54, "SCSI bus parity error."},
        {tape_fault("cdb 10 write bits 0 0 0 counts 1 0"), "SPACE", 55, "Data error."},
        {tape_fault("cdb 10 write bits 0 0 0 counts 0 2"), "SPACE", 56, "Data underrun."},
        {tape_fault("cdb 10 write bits 0 0 0"), "SPACE", 57, "Unknown error."},
        {tape_fault("cdb 03 any scsi 0008"), "SPACE", 33, "Request Sense command failed."},
        {tape_fault("cdb 1B seek scsi 0008"), "ERASE", 30, "The tape drive is busy."},
        {adapter_fault("mbox 01 any sem_busy"), "INQUIRY", 1, "Semaphore timeout."},
        {adapter_fault("cdb 00 any scsi 1100"), "TEST_DRIVE_READY", 12, "Selection timeout."},
        {adapter_fault("cdb 00 any no_complete"), "TEST_DRIVE_READY", 2, "Interrupt timeout."},
        {adapter_fault("cdb 00 any tag_wrong"), "TEST_DRIVE_READY", 2, "Interrupt timeout."},
        {adapter_fault("cdb 1A any scsi 1F00"), "WRITE_READ", 18, "Internal queue is full."},
    };
    // A new machine for each row, so that no fault or tape state carries over to the next.
    for (const Row& row : rows) {
        StuRun sr(virtual_profile() + row.fault);
        Hardware before = sr.hardware();
        StuResult r = sr.run({"/n"}, {row.subtest});
        // Any failing code will do, because some faults only fail the subtest while others end the
        // program early.
        EXPECT_NE(r.result.exit_code, 0) << row.fault;
        EXPECT_TRUE(logged(r, row.error, row.text)) << row.fault << r.log << r.out;
        // Checked after every fault, including those where the adapter never completes and the
        // exchange ends by its time limit.
        EXPECT_EQ(sr.hardware(), before) << row.fault;
    }
}

TEST(StuTst, ThreeSecondsOfBusyLoadingPassWhileMoreThan180SecondsFail) {
    // Down and Enter start the tests, the second Enter confirms the scratch-cartridge warning, and
    // Esc leaves at the end.
    const char* keys = "Down Enter Enter Esc";
    // Three busy answers to LOAD (1Bh) are simply tried again, so the subtest still passes.
    StuRun brief(virtual_profile() + tape_fault("cdb 1B any scsi 0008 times 3"));
    StuResult r = brief.run({"/i"}, {"TEST_DRIVE_READY"}, keys);
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.screen;
    StuRun stuck(virtual_profile() + tape_fault("drive any busy 400"));
    // 46Ch holds the BIOS tick count, which runs at about 18.2 ticks a second. The 180-second
    // limit is therefore about 3277 ticks, and the bound below, 180 x 18 = 3240, stays just under
    // it.
    uint32_t ticks = stuck.m().mem().read32(0x46C);
    r = stuck.run({"/i"}, {"TEST_DRIVE_READY"}, keys);
    // 1 comes from tm_run after a failed subtest, while the module's own early exits use 2.
    EXPECT_EQ(r.result.exit_code, 1) << r.log << r.screen;
    EXPECT_TRUE(logged(r, 30, "The tape drive is busy.")) << r.log;
    EXPECT_GE(stuck.m().mem().read32(0x46C) - ticks, 180u * 18) << "three minutes of loading tried";
}

TEST(StuTst, A5150TriesBothDensitiesAndRefusesACartridgeThatTakesNeither) {
    StuRun sr(with_tape("model = \"5525ES\"", "model = \"5150ES\""), 0x04);
    sr.m().trace().set_enabled(true);
    uint64_t from = sr.m().trace().total();
    StuResult r = sr.run({"/n"}, {"TEST_DRIVE_READY"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log;
    // Collects the WRITE commands (0Ah). This subtest writes no data, so what appears are the
    // probes with a count of zero, one for each density tried.
    std::vector<uint32_t> writes;
    for (uint32_t v : sr.cdbs(from)) {
        if (v >> 24 == 0x0A) writes.push_back(v);
    }
    EXPECT_EQ(writes, (std::vector<uint32_t>{0x0A000000, 0x0A000000})) << "QIC-150 refused, QIC-120 taken";

    // Sense key 3 on every write gives a CHECK CONDITION for both densities, so
    // stu_cartridge_check returns 2. A batch run reports that as error 5; an interactive one asks
    // for another cartridge.
    StuRun neither(with_tape("model = \"5525ES\"", "model = \"5150ES\"") + tape_fault("cdb 0A write sense 3"),
                   0x04);
    r = neither.run({"/n"}, {"TEST_DRIVE_READY"});
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_TRUE(logged(r, 5, "Invalid Cartridge Type.")) << r.log;
    StuRun asked(with_tape("model = \"5525ES\"", "model = \"5150ES\"") + tape_fault("cdb 0A write sense 3"),
                 0x04);
    r = asked.run({"/i"}, {"TEST_DRIVE_READY"}, "Down Enter Enter Esc");
    EXPECT_EQ(r.result.exit_code, 2) << "Esc in the ask box after the scratch-cartridge warning";
    EXPECT_EQ(r.log.find("Invalid Cartridge Type."), std::string::npos) << "asked, not reported: " << r.log;
}

// The space subtest's commands: the blocks and filemarks written, spaced over twice, the filemarks in
// one SPACE on a 5525 and in pieces of at most 127 on a 5150, then the end of data.
TEST(StuTst, TheSpaceSubtestsCommandsOnBothProfiles) {
    // The top byte is the opcode, 0Ah for WRITE and 10h for WRITE FILEMARKS, and the rest is the
    // count, with 7Fh for 127. One WRITE for each group assumes a test buffer of at least 127
    // blocks.
    const std::vector<uint32_t> written = {0x0A000001, 0x10000001, 0x0A00007F,
                                           0x1000007F, 0x0A000002, 0x10000002};
    // The records leave out CDB byte 1, which holds the code of a SPACE command (11h). Moving over
    // 127 blocks and over 127 filemarks therefore look the same, and each value stands here twice.
    const std::vector<uint32_t> spaced = {0x11000001, 0x11000001, 0x1100007F,
                                          0x1100007F, 0x11000002, 0x11000002};
    struct {
        std::string profile;
        uint8_t medium;
        // How the 130 filemarks are crossed in the last pass: 82h in one command on a 5525, 7Fh
        // and then 3 on a 5150.
        std::vector<uint32_t> last;
    } cases[] = {
        {virtual_profile(), 0x06, {0x11000082}},
        {with_tape("model = \"5525ES\"", "model = \"5150ES\""), 0x04, {0x1100007F, 0x11000003}},
    };
    for (const auto& c : cases) {
        StuRun sr(c.profile, c.medium);
        sr.m().trace().set_enabled(true);
        uint64_t from = sr.m().trace().total();
        StuResult r = sr.run({"/n"}, {"SPACE"});
        EXPECT_EQ(r.result.exit_code, 0) << r.log;
        std::vector<uint32_t> moves;
        for (uint32_t v : sr.cdbs(from)) {
            uint8_t op = uint8_t(v >> 24);
            // Writes with a count of zero are the 5150's density probes and not part of the
            // layout, so they are dropped. SPACE is kept even with a zero count, because the move
            // to the end of data has one.
            if ((op == 0x0A && v != 0x0A000000) || op == 0x10 || op == 0x11) moves.push_back(v);
        }
        std::vector<uint32_t> want = written;
        // Added twice, once for the filemark pass and once for the sequential one, which leave
        // equal records.
        want.insert(want.end(), spaced.begin(), spaced.end());
        want.insert(want.end(), spaced.begin(), spaced.end());
        want.insert(want.end(), c.last.begin(), c.last.end());
        want.push_back(0x11000000);
        EXPECT_EQ(moves, want);
    }
}

// Esc in the configuration window and at the scratch-cartridge warning, Ctrl-Break during a
// subtest, and the fatal end of a machine without the memory for the test buffer.
TEST(StuTst, EveryWayOutLeavesTheHardwareAsItWas) {
    struct {
        const char* args;
        const char* keys;
        // -1 stands for any code other than 0.
        int code;
    } cases[] = {
        {"/i", "Down Enter Esc", 2},
        {"/i", "Down Enter Enter Esc", 2},
        {"/n", "pause 2s Break pause 3600s", -1},
    };
    for (const auto& c : cases) {
        StuRun sr;
        Hardware before = sr.hardware();
        StuResult r = sr.run({c.args}, {}, c.keys);
        if (c.code >= 0) {
            EXPECT_EQ(r.result.exit_code, c.code) << c.keys << r.screen;
        }
        EXPECT_NE(r.result.exit_code, 0) << c.keys;
        EXPECT_EQ(sr.hardware(), before) << c.keys;
        EXPECT_TRUE(sr.vectors_clean()) << c.keys;
    }
    StuRun sr;
    Hardware before = sr.hardware();
    // No block of FFFFh paragraphs can be had, so the call must fail, and its failure tells the
    // size of the largest free block.
    pcsim::dos::MemResult probe = pcsim::dos::allocate_memory(sr.m(), 0xFFFF);
    ASSERT_NE(probe.error, pcsim::dos::MemError::none);
    ASSERT_GT(probe.largest, 0x1400);
    // Leaves 1400h paragraphs, or 80 KB, free. The program still loads, but the rest is too small
    // for its test buffer, so it must take its fatal exit and still put the hardware back.
    pcsim::dos::MemResult hog = pcsim::dos::allocate_memory(sr.m(), uint16_t(probe.largest - 0x1400));
    ASSERT_EQ(hog.error, pcsim::dos::MemError::none);
    StuResult r = sr.run({"/n"});
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_EQ(r.out, "not enough memory\r\n");
    EXPECT_EQ(sr.hardware(), before);
    EXPECT_TRUE(sr.vectors_clean());
}

// The configuration window as it waits for Enter: each line's colon on one column, the adapter's
// firmware line only when the adapter answers 42h, the drive's texts within their fields.
TEST(StuTst, TheConfigurationWindowLinesUpOnItsColons) {
    // The first case gives the drive ten characters of firmware text, of which a 5525's window
    // takes eight, so Y and Z are cut. The second makes mailbox command 42h fail, so the adapter
    // has no firmware line and the drive's part moves up a row.
    struct {
        std::string profile;
        // The beginnings of the expected lines in order, blank rows left out. "Firmware:  1."
        // leaves the minor version open.
        std::vector<std::string> lines;
    } cases[] = {
        {with_tape("firmware = \"A1.03\"", "firmware = \"A1.03\\u0001\\u0002XYZ\""),
         {"Configuration", "Adapter", "Slot:  1", "IRQ:  11", "Firmware:  1.", "Drive", "SCSI ID:  2",
          "Manufacturer:  WANGTEK", "Model:  5525ES", "Revision:  1", "Firmware:  A1.03\x01\x02X"}},
        {virtual_profile() + adapter_fault("mbox 42 any mbox_status 01"),
         {"Configuration", "Adapter", "Slot:  1", "IRQ:  11", "Drive", "SCSI ID:  2",
          "Manufacturer:  WANGTEK", "Model:  5525ES", "Revision:  1", "Firmware:  A1.03"}},
    };
    for (const auto& c : cases) {
        StuRun sr(c.profile);
        // The script ends while the window waits for a key, and `dry` accepts that, so the window
        // is still on the screen to be read.
        StuResult r = sr.run({"/i"}, {"INQUIRY"}, "Down Enter", true);
        ASSERT_TRUE(r.dry) << "waits in its window";
        std::vector<std::string> rows;
        for (int row = 4; row < 21; ++row) {
            // The window covers screen columns 10 to 69 and the text is taken from column 11 on,
            // inside the border. Window column 30 is therefore index 29 of this string.
            std::string text = tfwtest::row(sr.m(), row, 11, 69);
            size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
            // Blank rows are skipped, so the index into `rows` matches the list of expected lines.
            if (first == std::string::npos) continue;
            if (text.find(':') != std::string::npos) {
                EXPECT_EQ(text.find(':'), 29u) << "window column 30: " << text;
            }
            rows.push_back(text.substr(first, last - first + 1));
        }
        ASSERT_GE(rows.size(), c.lines.size()) << r.screen;
        // rfind with position 0 can only match at the start, so this asks whether the row begins
        // with the expected text.
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(rows[i].rfind(c.lines[i], 0), 0u) << rows[i];
        EXPECT_NE(rows.back().find("Continue, ESC = Quit"), std::string::npos) << rows.back();
    }
}

TEST(StuTst, AWholeInteractivePassAndTheCartridgesABatchRunRefuses) {
    StuRun sr;
    // After the start, one Enter closes the configuration window, one confirms the
    // scratch-cartridge warning, and Esc leaves. The later subtests need no key because the
    // confirmation is remembered.
    StuResult r = sr.run({"/i"}, {}, "Down Enter  Enter  Enter  Esc");
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.screen;

    // The third argument creates the cartridge write-protected. A batch run ends with error 39
    // before anything is erased, and an interactive one asks the operator.
    StuRun guarded(virtual_profile(), 0x06, true);
    r = guarded.run({"/n"}, {"ERASE"});
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_TRUE(logged(r, 39, "Cartridge is write protected.")) << r.log;
    r = guarded.run({"/i"}, {"ERASE"}, "Down Enter  Enter  Esc");
    EXPECT_EQ(r.result.exit_code, 2) << "Esc in the box that asks to unprotect it";

    StuRun empty(virtual_profile(), 0x06);
    // Ejected once the machine is built, so the tape drive is there but empty. The batch run then
    // sees the no-cartridge bit in its first sense data and ends with error 48.
    ASSERT_TRUE(
        pcsim::change_tape(empty.m(), pcsim::input::kScsiTapeDevice, pcsim::input::KeyEventKind::EjectMedia));
    r = empty.run({"/n"}, {"RETENSION"});
    EXPECT_EQ(r.result.exit_code, 2);
    EXPECT_TRUE(logged(r, 48, "Cartridge is not present.")) << r.log;
}

// A test buffer smaller than 127 blocks: the space subtest writes them in commands that stay inside it,
// the tape's layout unchanged.
TEST(StuTst, ASmallTestBufferSplitsTheSpaceSubtestsWrites) {
    StuRun sr;
    pcsim::dos::MemResult probe = pcsim::dos::allocate_memory(sr.m(), 0xFFFF);
    ASSERT_GT(probe.largest, 0x2400);
    // Leaves 2400h paragraphs, or 144 KB, for the program and its buffer together. That is enough
    // to run, but the buffer then holds fewer than 127 blocks.
    pcsim::dos::MemResult hog = pcsim::dos::allocate_memory(sr.m(), uint16_t(probe.largest - 0x2400));
    ASSERT_EQ(hog.error, pcsim::dos::MemError::none);
    sr.m().trace().set_enabled(true);
    uint64_t from = sr.m().trace().total();
    StuResult r = sr.run({"/n"}, {"SPACE"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.out;
    std::vector<uint32_t> writes;
    for (uint32_t v : sr.cdbs(from)) {
        // Only WRITE and WRITE FILEMARKS are kept, since the spacing does not depend on the size
        // of the buffer.
        if (v >> 24 == 0x0A || v >> 24 == 0x10) writes.push_back(v);
    }
    // Unsplit, the three groups would take six commands. One split makes at least seven, and the
    // indexing below relies on that many.
    ASSERT_GE(writes.size(), 7u);
    EXPECT_EQ(writes[0], 0x0A000001u);
    EXPECT_EQ(writes[1], 0x10000001u);
    uint32_t blocks = 0;
    size_t at = 2;
    // Adds up the counts of the WRITE commands in a row from index 2, where the second group
    // starts. `at` ends on the filemark command that closes the group, so at least 4 means two or
    // more writes.
    for (; at < writes.size() && writes[at] >> 24 == 0x0A; ++at) blocks += writes[at] & 0xFFFFFF;
    EXPECT_GE(at, 4u) << "127 blocks in two commands at least";
    EXPECT_EQ(blocks, 127u);
    // From there on the commands are those of a large buffer: 127 filemarks, then two blocks and
    // two filemarks.
    EXPECT_EQ(std::vector<uint32_t>(writes.begin() + long(at), writes.end()),
              (std::vector<uint32_t>{0x1000007F, 0x0A000002, 0x10000002}));
}

}  // namespace
