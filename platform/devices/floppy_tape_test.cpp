// The floppy-tape drive through the 765's ports as its driver speaks to it: step-pulse commands and
// their answers on TRACK 0, queries and reports, motion and winding, IDs while streaming, formats in
// stride, data through DMA, cartridge changes.
#include "platform/devices/floppy_tape.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/devices/diskette_test_support.hpp"
#include "platform/devices/fdc765.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/machine/cpu_time.hpp"
#include "platform/runtime/tape_media.hpp"
#include "platform/storage/cartridge_image.hpp"

namespace pcsim {
namespace {

using testing::fdc_results;
using testing::fdc_send;
using testing::fdc_wait_irq;

// The keys the tests give never name a unit, so this has to equal the default in FloppyTapeSpec.
constexpr uint8_t kUnit = 3;

// Runs a whole machine with one cartridge image in a scratch directory and speaks to the drive
// through port I/O alone. It keeps the controller's cylinder between commands, since a command of
// n pulses is a seek relative to it.
class TapeDrive {
  public:
    explicit TapeDrive(const std::string& drive_keys = "",
                       storage::CartridgeMake make = storage::CartridgeMake::formatted,
                       uint8_t profile_code = 2, const std::string& bad_sector = "") {
        cartridge_ = dir_.path() + "/ft0.tap";
        storage::CartridgeImage::create(cartridge_, storage::CartridgeKind::dc2000, profile_code, make, 0,
                                        false, false);
        if (!bad_sector.empty()) storage::CartridgeImage(cartridge_).add_fault(bad_sector);
        // The default profile's [floppy_tape] gives way to the test's.
        std::string p = testing::virtual_profile();
        // Cuts from the section's header to the next blank line. A default profile without the
        // section makes erase throw, because the position is npos.
        size_t at = p.find("[floppy_tape]");
        p.erase(at, p.find("\n\n", at) - at);
        // The section goes last and drive_keys ends it, so a test can append further tables such
        // as [[faults.tape]] after its keys.
        tm_.emplace(p + "\n[floppy_tape]\ncartridge = \"" + cartridge_ + "\"\n" + drive_keys);
        Machine& mm = m();
        // Clearing the digital output register holds the controller in reset; 0x0C releases it
        // with DMA and interrupts on, and the end of the reset raises the interrupt awaited here.
        mm.out8(0x3F2, 0x00);
        mm.out8(0x3F2, 0x0C);
        fdc_wait_irq(mm);
        // After a reset the controller holds one interrupt status for each of its four drives, and
        // all four are fetched before other commands.
        for (int u = 0; u < 4; ++u) {
            fdc_send(mm, {0x08});
            fdc_results(mm);
        }
        mm.out8(0x3F7, 2);
        // The step rate nibble 0xD means 16 - 13 = 3 ms at 500 kbps, doubled at 250 kbps. At 6 ms
        // the pulses stay closer than the 10 ms gap that ends a command. The clear low bit of 0x02
        // selects DMA.
        fdc_send(mm, {0x03, 0xDF, 0x02});  // 6 ms steps at 250 kbps
        // For unit 3 this is 0x80 | 0x0C | 3 = 0x8F: motor 3 on, reset released, drive 3 selected.
        mm.out8(0x3F2, uint8_t(0x10 << kUnit | 0x0C | kUnit));
    }
    Machine& m() { return tm_->m(); }
    const std::string& cartridge() const { return cartridge_; }

    bool track0() {
        // SENSE DRIVE STATUS returns ST3, whose bit 4 is TRACK 0. An empty result reads as clear.
        fdc_send(m(), {0x04, kUnit});
        std::vector<uint8_t> r = fdc_results(m());
        return !r.empty() && (r[0] & 0x10);
    }
    void wait_ms(uint64_t ms) { spend_time(m(), ms * kNsPerMs); }
    // Command n as the driver gives it: a seek of n steps, 6 ms, then TRACK 0 polled every ms.
    bool command(int n) {
        // Only the number of pulses counts, not their direction. Turning round at cylinder 38
        // keeps the target in range for commands up to 31: at most 37 + 31 = 68 going up, at least
        // 38 - 31 = 7 going down.
        int target = pcn_ < 38 ? pcn_ + n : pcn_ - n;
        fdc_send(m(), {0x0F, kUnit, uint8_t(target)});
        fdc_wait_irq(m());
        fdc_send(m(), {0x08});
        std::vector<uint8_t> r = fdc_results(m());
        // The second byte of SENSE INTERRUPT STATUS is the cylinder reached, from which the next
        // command's target is worked out.
        pcn_ = r.size() == 2 ? r[1] : 0;
        wait_ms(6);
        bool ack = false;
        for (int i = 0; i < 9 && !ack; ++i) {
            ack = track0();
            if (!ack) wait_ms(1);
        }
        // Passes the end of the acknowledgement window at 14 ms, so that a track0() after this
        // call reads the drive's level and not the acknowledgement.
        wait_ms(3);
        return ack;
    }
    // Ready is TRACK 0 clear. The default limit leaves ample room for a full wind: 86 segments of
    // 649 ms at four times the speed take about 14 s.
    bool wait_ready(uint64_t s = 75) {
        for (uint64_t ms = 0; ms < s * 1000; ms += 10) {
            if (!track0()) return true;
            wait_ms(10);
        }
        return false;
    }
    bool query(int q) {
        command(19);
        // The answer is the acknowledgement of q itself; command 2 then ends the query, so that
        // the next command isn't taken as part of it.
        bool yes = command(q);
        command(2);
        return yes;
    }
    int report(int r, int bits) {
        command(19);
        command(r);
        // A set level here is the start marker. Without it there is no report to read, and -1
        // can't be mistaken for a value, which is never negative.
        if (!track0()) return -1;
        int v = 0;
        for (int i = 0; i < bits; ++i) {
            // The acknowledgement is ignored: the bit is the level that holds afterwards. For
            // model 6 and profile 2 the value is 6 + 64 = 70, so bits 1, 2 and 6 read as set.
            command(3);
            if (track0()) v |= 1 << i;
        }
        command(2);
        return v;
    }
    // READ ID: ST0, ST1 and C; nullopt when it never ended.
    std::optional<std::vector<uint8_t>> read_id(uint64_t ms = 3000) {
        fdc_send(m(), {0x4A, kUnit});
        // On a timeout the READ ID is still pending in the controller, so a test makes this its
        // last step.
        if (!fdc_wait_irq(m(), ms)) return std::nullopt;
        return fdc_results(m());
    }
    FloppyTape& drive() { return *dynamic_cast<FloppyTape*>(m().find_device<Fdc765>()->unit(kUnit)); }

  private:
    // Declared before the machine and so destroyed after it: the image's directory outlives the
    // drive that uses it.
    drives::ScratchDir dir_{"pcsim-ftape"};
    std::string cartridge_;
    std::optional<testing::TestMachine> tm_;
    int pcn_ = 0;
};

TEST(FloppyTape, AnswersCommandsByTheirState) {
    TapeDrive t;
    EXPECT_FALSE(t.track0()) << "ready at BOT";
    struct Case {
        int n;
        bool ack;
        const char* what;
    } cases[] = {
        {8, true, "presence"},    {11, true, "cartridge in"},   {10, true, "at BOT"},
        {9, false, "not at EOT"}, {18, true, "extended"},       {13, true, "first look after power-on"},
        {13, false, "only once"}, {12, false, "not following"}, {14, false, "no such command"}};
    // One drive takes the cases in order, which matters for 13: its first acknowledgement uses up
    // the change.
    for (const Case& c : cases) EXPECT_EQ(t.command(c.n), c.ack) << c.n << ": " << c.what;
}

TEST(FloppyTape, ReportsModelAndProfileExactly) {
    for (int model : {0, 2, 4, 6}) {
        for (int code : {0, 2, 10}) {
            TapeDrive t("model_code = " + std::to_string(model) + "\n", storage::CartridgeMake::formatted,
                        uint8_t(code));
            // The profile code sits above the five model bits: model 4 with code 10 gives 4 | 320
            // = 324.
            EXPECT_EQ(t.report(12, 10), model | code << 5) << model << " " << code;
            EXPECT_EQ(t.report(13, 8), 0x00);
            EXPECT_EQ(t.report(15, 8) & 7, 2);
        }
    }
}

TEST(FloppyTape, QueriesAndTheDriveWithoutReports) {
    TapeDrive with;
    EXPECT_TRUE(with.query(4)) << "writable";
    EXPECT_TRUE(with.query(12)) << "has reports";
    EXPECT_FALSE(with.query(10)) << "no high rate";
    TapeDrive without("reports = false\nqueries = [6]\nextended = false\n");
    EXPECT_FALSE(without.query(12));
    EXPECT_TRUE(without.query(6));
    EXPECT_FALSE(without.query(5));
    EXPECT_FALSE(without.command(18));
    // The refused report shows no start marker, hence -1.
    EXPECT_EQ(without.report(12, 10), -1);
}

TEST(FloppyTape, WindsToTheEndsAndStreamsAlongTracks) {
    TapeDrive t;
    ASSERT_TRUE(t.command(5));
    EXPECT_TRUE(t.track0()) << "busy winding";
    ASSERT_TRUE(t.wait_ready());
    EXPECT_TRUE(t.command(9)) << "at EOT";
    EXPECT_TRUE(t.command(7)) << "the wind ended well";
    EXPECT_NEAR(t.drive().position(), 86, 0.01) << "85 segments and the lead at both ends";
    // Track 1 runs back towards BOT: IDs pass from segment 0 on that end.
    ASSERT_TRUE(t.command(21));
    t.wait_ms(100);
    std::optional<std::vector<uint8_t>> id = t.read_id();
    ASSERT_TRUE(id);
    EXPECT_EQ((*id)[0] & 0xC0, 0) << "read";
    EXPECT_EQ((*id)[3], 0) << "segment 0 of track 1";
    // Segment 3 passes from 1946 to 2595 ms after segment 0's index, so 2000 ms after an early ID
    // of segment 0 the head is inside it.
    t.wait_ms(2000);
    id = t.read_id();
    ASSERT_TRUE(id);
    EXPECT_EQ((*id)[3], 3) << "about 2.1 s at 649 ms a segment";
    // Sector by sector within it.
    std::optional<std::vector<uint8_t>> next = t.read_id();
    ASSERT_TRUE(next);
    // The modulo covers the step into the next segment: sector 5 is followed by 6, and 18 by 1.
    EXPECT_EQ((*next)[5], (*id)[5] % 18 + 1) << "the next sector's ID";
    EXPECT_TRUE(t.command(2));
    EXPECT_FALSE(t.track0()) << "stopped";
    EXPECT_TRUE(t.command(12)) << "following the servo track";
}

TEST(FloppyTape, NoIdsWhileWindingOrAtTheWrongRate) {
    TapeDrive t;
    ASSERT_TRUE(t.command(5));
    std::optional<std::vector<uint8_t>> id = t.read_id();
    ASSERT_TRUE(id);
    EXPECT_EQ((*id)[1], 0x01) << "MA while winding";
    t.wait_ready();
    // Winds back to BOT, where track 0 starts.
    ASSERT_TRUE(t.command(6));
    t.wait_ready();
    ASSERT_TRUE(t.command(20));
    t.m().out8(0x3F7, 0);  // 500 kbps: not the cartridge's
    id = t.read_id();
    ASSERT_TRUE(id);
    EXPECT_EQ((*id)[1], 0x01);
    EXPECT_TRUE(t.command(2));
    // With the tape at rest the two index pulses that would end READ ID don't come, unlike in the
    // two cases above.
    EXPECT_FALSE(t.read_id(2000)) << "stopped: no index comes";
}

TEST(FloppyTape, WithoutServoReadIdNeverEnds) {
    TapeDrive t("", storage::CartridgeMake::blank);
    EXPECT_TRUE(t.query(4)) << "writable: not a read-only cartridge";
    ASSERT_TRUE(t.command(20));
    EXPECT_FALSE(t.read_id(3000));
}

TEST(FloppyTape, ServoOnlyGivesMissingAddressMarks) {
    TapeDrive t("", storage::CartridgeMake::servo);
    ASSERT_TRUE(t.command(20));
    std::optional<std::vector<uint8_t>> id = t.read_id();
    ASSERT_TRUE(id);
    EXPECT_EQ((*id)[1], 0x01);
}

TEST(FloppyTape, FormatsInStrideFillConsecutiveSegments) {
    TapeDrive t("", storage::CartridgeMake::servo);
    // Format mode has to be on before the tape streams, as the first FORMAT below writes segment
    // 0.
    ASSERT_TRUE(t.command(16));
    ASSERT_TRUE(t.command(22));  // track 2 from BOT
    Machine& m = t.m();
    for (int s = 0; s < 3; ++s) {
        std::vector<uint8_t> table;
        // FORMAT fetches C, H, R and N for each sector by DMA, so a segment's table is 18 × 4 = 72
        // bytes.
        for (int r = 1; r <= 18; ++r) table.insert(table.end(), {uint8_t(s), 0, uint8_t(r), 3});
        for (size_t i = 0; i < table.size(); ++i) m.poke8(FarPtr{0x3000, uint16_t(i)}, table[i]);
        testing::dma_channel2(m, 0x48, 0x30000, uint32_t(table.size()));
        // Each FORMAT ends one slot before the next segment, which leaves about 36 ms to issue the
        // following one; a later start would miss that segment.
        ASSERT_TRUE(fdc_send(m, {0x4D, kUnit, 0x03, 18, 0x36, 0x6D}));
        ASSERT_TRUE(fdc_wait_irq(m));
        std::vector<uint8_t> r = fdc_results(m);
        ASSERT_EQ(r.size(), 7u);
        EXPECT_EQ(r[0] & 0xC0, 0) << "segment " << s;
    }
    t.command(2);
    t.command(17);
    storage::CartridgeImage img(t.cartridge());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(img.formatted(2, s), s < 3) << s;
    EXPECT_FALSE(img.formatted(0, 0));
}

// Reads segment `segment` of the track the drive streams.
std::vector<uint8_t> read_segment(TapeDrive& t, int segment) {
    Machine& m = t.m();
    // The count is exactly the 18 sectors, so terminal count arrives with the last one and the
    // read ends normally instead of running past the final sector.
    testing::dma_channel2(m, 0x44, 0x30000, 18 * 1024);
    fdc_send(m, {0x46, kUnit, uint8_t(segment), 0, 1, 3, 18, 23, 0xFF});
    fdc_wait_irq(m, 5000);
    return fdc_results(m);
}

TEST(FloppyTape, ReadsSegmentsInStride) {
    TapeDrive t;
    {
        storage::CartridgeImage img(t.cartridge());
        std::vector<uint8_t> sector(1024, 0x5A);
        img.write_sector(0, 1, 1, sector);
    }
    ASSERT_TRUE(t.command(20));
    std::vector<uint8_t> r = read_segment(t, 1);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0] & 0xC0, 0);
    EXPECT_EQ(t.m().peek8(FarPtr{0x3000, 0}), 0x5A);
    r = read_segment(t, 2);
    EXPECT_EQ(r[0] & 0xC0, 0) << "the next segment in stride";
    r = read_segment(t, 2);
    // The tape doesn't turn back for a missed segment: IDs still pass, but none carries C = 2,
    // which sets ST1 bit 2.
    EXPECT_EQ(r[1], 0x04) << "gone by: no data";
}

TEST(FloppyTape, BadSectorsGiveTheirResults) {
    struct Case {
        const char* fault;
        // Both CRC faults set ST1 bit 5; ST2 bit 5 is what marks the error as in the data field
        // and not in the ID.
        uint8_t st1, st2;
    } cases[] = {{"crc", 0x20, 0x20},
                 {"idcrc", 0x20, 0x00},
                 {"nodata", 0x04, 0x00},
                 {"nodam", 0x01, 0x01},
                 {"noid", 0x01, 0x00}};
    for (const Case& c : cases) {
        TapeDrive t("", storage::CartridgeMake::formatted, 2, std::string("segment 1 sector 2 ") + c.fault);
        ASSERT_TRUE(t.command(20));
        read_segment(t, 0);
        std::vector<uint8_t> r = read_segment(t, 1);
        ASSERT_EQ(r.size(), 7u);
        EXPECT_EQ(r[0] & 0xC0, 0x40) << c.fault;
        EXPECT_EQ(r[1], c.st1) << c.fault;
        EXPECT_EQ(r[2], c.st2) << c.fault;
        // R names the sector where the transfer stopped, so sector 1 had been read before the
        // fault.
        EXPECT_EQ(r[5], 2) << c.fault;
    }
}

TEST(FloppyTape, ServoWriteAndBulkErase) {
    TapeDrive t("servo_write_s = 30\n", storage::CartridgeMake::blank);
    EXPECT_FALSE(t.command(31)) << "only in format mode";
    ASSERT_TRUE(t.command(16));
    ASSERT_TRUE(t.command(31));
    EXPECT_TRUE(t.track0()) << "busy writing";
    ASSERT_TRUE(t.wait_ready(40));
    EXPECT_TRUE(t.command(7));
    t.command(17);
    ASSERT_TRUE(change_tape(t.m(), input::kFloppyTapeDevice, input::KeyEventKind::EraseMedia));
    EXPECT_TRUE(t.command(13)) << "a change";
    ASSERT_TRUE(change_tape(t.m(), input::kFloppyTapeDevice, input::KeyEventKind::EjectMedia));
    EXPECT_FALSE(t.command(11));
    // The change is reported even with the drive empty, since a removal counts as one.
    EXPECT_TRUE(t.command(13));
}

// `times N` on the drive's faults: the first N operations each fault acts on fail, then it heals.
std::string floppy_fault(const std::string& fault) {
    // The leading newline ends the drive's own keys, so these must come before the fault in
    // drive_keys.
    return "\n[[faults.tape]]\ntape = \"floppy\"\nfault = \"drive any " + fault + "\"\n";
}

TEST(FloppyTape, CountedFaultsHeal) {
    struct Case {
        const char* fault;
        int command;
        int failing;  // the first answers that differ from a sound drive's
    } cases[] = {
        {"refuse 7 times 2", 7, 2},
        {"bot_dead times 1", 10, 1},
        {"mute times 1", 8, 1},
        {"mute", 8, 4},
    };
    for (const Case& c : cases) {
        TapeDrive t(floppy_fault(c.fault));
        // With "times 2" the four answers are no, no, yes, yes; a fault without a count never
        // heals and fails all four.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t.command(c.command), i >= c.failing) << c.fault << " #" << i;
    }

    TapeDrive first(floppy_fault("profile31 times 1"));
    EXPECT_EQ(first.report(12, 10), 6 | 31 << 5);
    EXPECT_EQ(first.report(12, 10), 6 | 2 << 5) << "healed before command 4";

    TapeDrive busy(floppy_fault("busy 3 times 1"));
    EXPECT_TRUE(busy.track0()) << "busy after power-on";
    ASSERT_TRUE(busy.wait_ready(5));
    // Bulk erasing counts as an insertion, which would make the drive busy again had the power-on
    // not used up the fault's one time.
    ASSERT_TRUE(change_tape(busy.m(), input::kFloppyTapeDevice, input::KeyEventKind::EraseMedia));
    EXPECT_FALSE(busy.track0()) << "ready at once after the insertion";

    TapeDrive servo("servo_write_s = 400\n" + floppy_fault("servo 20 times 1"),
                    storage::CartridgeMake::blank);
    ASSERT_TRUE(servo.command(16));
    ASSERT_TRUE(servo.command(31));
    EXPECT_TRUE(servo.wait_ready(25)) << "the faulty servo write";
    ASSERT_TRUE(servo.command(31));
    // The same 25 s limit tells the two writes apart: the faulty one ends after 20 s, the sound
    // one needs 400 s.
    EXPECT_FALSE(servo.wait_ready(25)) << "the next one takes the profile's time";
}

}  // namespace
}  // namespace pcsim
