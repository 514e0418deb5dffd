/*
 * Provokes disk, printer and serial faults on simulated machines and checks both what the INT 24h
 * handler is told and what the failed call returns. The Critical helper hooks the vector, logs the
 * registers of each call and plays back scripted answers, optionally changing the machine just
 * before it answers. Most tests put it in place ahead of the faulty operation and then compare its
 * log with the result. The last test leaves the vector alone and reads DOS's own prompt off the
 * screen.
 */
#include <gtest/gtest.h>

#include "platform/dos/char_devices.hpp"
#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/records.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim::dos {
namespace {

using testing::DosMachine;

// A copy of what the handler was given, taken at the call, so that it can be checked after the
// operation has returned.
struct Seen {
    uint8_t ah, al;
    uint16_t di;
    std::string device;  // the 8 bytes at offset 0Ah of BP:SI
};

// The span only points into the text, so the text must outlive the call that uses it. A temporary
// string passed directly in the argument list does, since it lives to the end of the full
// expression.
std::span<const uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// An INT 24h handler that records each call and answers from a list (then the last answer again);
// `between` runs before each answer, as a user who fixes the fault.
class Critical {
  public:
    // The list needs at least one answer, because the last entry is looked up by size minus one.
    // The hook keeps a pointer to this object, which therefore has to stay where it was built
    // until the destructor unhooks it.
    Critical(Machine& m, std::vector<uint8_t> answers, std::function<void(int)> between = {})
        : answers_(std::move(answers)) {
        hook_ = m.hook_vector(0x24, [this, &m, between](Regs& r, const Chain&) {
            DeviceHeader h = load<DeviceHeader>(m, {r.bp(), r.si()});
            seen.push_back({r.ah(), r.al(), r.di(), std::string(h.name, 8)});
            // The call is logged before it is counted, so the first call is number 0.
            int n = int(seen.size()) - 1;
            if (between) between(n);
            r.set_al(answers_[std::min<size_t>(size_t(n), answers_.size() - 1)]);
        });
        machine_ = &m;
    }
    // Unhooking at the end of the scope lets a test install a second Critical later with a fresh
    // log.
    ~Critical() { machine_->unhook(hook_); }
    std::vector<Seen> seen;

  private:
    std::vector<uint8_t> answers_;
    Hook hook_;
    Machine* machine_;
};

constexpr uint8_t kIgnore = 0, kRetry = 1, kFail = 3;

TEST(CriticalError, RetryRunsTheCallAgainAndSucceedsOnceTheFaultIsCleared) {
    DosMachine dm;  // D: is write-protected
    Machine& m = dm.m();
    // The first answer leaves the protection on, so the retry fails once more. The second call (n
    // is 1) lifts it before answering, and the third run of the operation succeeds.
    Critical c(m, {kRetry}, [&m](int n) {
        if (n == 1) storage::set_write_protect(m, 3, false);
    });
    Result<uint16_t> h = create_file(m, "D:\\NEW.TXT");
    ASSERT_TRUE(h.ok());
    close_handle(m, h.value);
    ASSERT_EQ(c.seen.size(), 2u) << "asked twice; the second answer came after the tab was moved";
    EXPECT_EQ(c.seen[0].ah & 0x80, 0) << "a disk";
    EXPECT_EQ(c.seen[0].ah & 0x01, 1) << "writing";
    EXPECT_EQ((c.seen[0].ah >> 1) & 3, 2) << "the directory";
    // 38h masks the three answer bits; 18h is fail (08h) plus retry (10h), with ignore (20h)
    // clear.
    EXPECT_EQ(c.seen[0].ah & 0x38, 0x18) << "retry and fail, no ignore";
    EXPECT_EQ(c.seen[0].al, 3) << "drive D:";
    EXPECT_EQ(c.seen[0].di, 0x00) << "write-protect";
    // In a block device header the byte at offset 0Ah is a unit count where a character device has
    // its name.
    EXPECT_EQ(uint8_t(c.seen[0].device[0]), 26) << "the block device header: its unit count";
}

TEST(CriticalError, AnswersAsDosTakesThem) {
    struct Case {
        const char* what;
        uint8_t answer;
        DosError create_error;
    } cases[] = {
        {"fail", kFail, err::fail_on_int24},
        {"ignore where it is not allowed becomes fail", kIgnore, err::fail_on_int24},
        {"an answer out of range is fail", 7, err::fail_on_int24},
    };
    // Each case gets its own machine, and the single logged call shows that none of these answers
    // led to another try.
    for (const Case& k : cases) {
        DosMachine dm;
        Critical c(dm.m(), {k.answer});
        EXPECT_EQ(create_file(dm.m(), "D:\\X.TXT").error, k.create_error) << k.what;
        EXPECT_EQ(c.seen.size(), 1u) << k.what;
    }
    DosMachine dm;
    Critical c(dm.m(), {kFail});
    Regs r;
    // Function 39h makes a directory, so the same fault is met here through the interrupt, where
    // the error shows as carry and a code in AX.
    r.set_ah(0x39);
    FarPtr at{0x0060, 0};
    write_asciz(dm.m(), at, "D:\\DIR");
    r.ds = at.seg;
    r.set_dx(at.off);
    dm.m().intr(0x21, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 0x53) << "INT 21h hands the fail on";
}

TEST(CriticalError, DataWritesMayBeIgnoredAndAnEmptyDriveIsNotReady) {
    DosMachine dm({{'A', "image", "a.img", 1440, false, ""}, {'C', "dir", "c", 0, false, "boot = true\n"}});
    Machine& m = dm.m();
    Result<uint16_t> h = create_file(m, "A:\\F.TXT");
    ASSERT_TRUE(h.ok());
    // The protection goes on after the file exists, so that the first fault comes from the data
    // write and not from the directory.
    storage::set_write_protect(m, 0, true);
    {
        Critical c(m, {kIgnore});
        Result<uint32_t> n = write_handle(m, h.value, bytes("data"));
        EXPECT_TRUE(n.ok()) << "ignore: DOS goes on as if it worked";
        ASSERT_EQ(c.seen.size(), 1u);
        EXPECT_EQ((c.seen[0].ah >> 1) & 3, 3) << "the data area";
        EXPECT_EQ(c.seen[0].ah & 0x38, 0x38) << "ignore allowed too";
    }
    // The first handler was unhooked at the end of the block above, so the fault is removed before
    // the close, which may write as well.
    storage::set_write_protect(m, 0, false);
    close_handle(m, h.value);
    storage::eject_media(m, 0);
    Critical c(m, {kFail});
    EXPECT_EQ(open_file(m, "A:\\F.TXT", 0).error, err::fail_on_int24);
    ASSERT_EQ(c.seen.size(), 1u);
    EXPECT_EQ(c.seen[0].di, 0x02) << "not ready";
    EXPECT_EQ(c.seen[0].ah & 0x01, 0) << "reading";
    EXPECT_EQ(c.seen[0].al, 0);
}

TEST(CriticalError, ClosingAFileFlushesItAndMayMeetTheFault) {
    DosMachine dm;
    Machine& m = dm.m();
    Result<uint16_t> h = create_file(m, "C:\\F.TXT");
    ASSERT_TRUE(h.ok());
    write_handle(m, h.value, bytes("data"));
    // The write has already returned by now, so the fault can only be met when the close brings
    // the disk up to date.
    storage::set_write_protect(m, 2, true);
    // The protection is lifted during the first call, before the retry is answered, so one
    // question is enough.
    Critical c(m, {kRetry}, [&m](int) { storage::set_write_protect(m, 2, false); });
    EXPECT_EQ(close_handle(m, h.value), DosError::none);
    ASSERT_EQ(c.seen.size(), 1u);
    EXPECT_EQ(c.seen[0].ah & 0x01, 1);
    EXPECT_EQ(c.seen[0].al, 2);
}

TEST(CriticalError, ADamagedVolumeIsAGeneralFailureNotACrash) {
    DosMachine dm({{'A', "image", "a.img", 1440}, {'C', "dir", "c", 0, false, "boot = true\n"}});
    Machine& m = dm.m();
    Result<uint16_t> h = create_file(m, "A:\\F.TXT");
    ASSERT_TRUE(h.ok());
    write_handle(m, h.value, bytes(std::string(3000, 'x')));
    close_handle(m, h.value);
    // The file's directory entry (the first of the root, sector 19) names cluster 1.
    std::string img = testing::read_host_file(dm.host("a.img"));
    // Bytes 26 and 27 of a directory entry hold the first cluster, low byte first. Sector 19
    // starts at byte 9728, so these are bytes 9754 and 9755. Data clusters are numbered from 2,
    // which makes 1 impossible for a file.
    img[19 * 512 + 26] = 1;
    img[19 * 512 + 27] = 0;
    testing::write_host_file(dm.host("a.img"), img);
    Critical c(m, {kFail});
    EXPECT_EQ(open_file(m, "A:\\F.TXT", 0).error, err::fail_on_int24);
    ASSERT_EQ(c.seen.size(), 1u);
    EXPECT_EQ(c.seen[0].di, 0x0C) << "general failure";
    EXPECT_EQ(create_file(m, "A:\\NEW.TXT").error, err::fail_on_int24) << "a damaged volume takes no writes";
}

TEST(CriticalError, PrinterFaultsFromTheProfileReachTheHandlerWithThePrinter) {
    const std::string printers =
        "[[parallel]]\nbase = 0x3BC\nattached = \"printer\"\n"
        "[[parallel]]\nbase = 0x278\nattached = \"printer\"\n";
    struct Case {
        const char* fault;
        uint16_t code;
    } cases[] = {{"off_line", 0x0A}, {"out_of_paper", 0x09}, {"busy", 0x02}};
    for (const Case& k : cases) {
        DosMachine dm({}, printers + "[faults]\nlpt1 = \"" + k.fault + "\"\n");
        Machine& m = dm.m();
        // There is one question for each byte of "ab", and an ignored byte still counts as
        // written, hence two calls and a result of 2.
        Critical c(m, {kIgnore, kIgnore});
        Result<uint32_t> n = write_handle(m, 4, bytes("ab"));  // PRN
        EXPECT_TRUE(n.ok()) << k.fault;
        EXPECT_EQ(n.value, 2u) << k.fault;
        ASSERT_EQ(c.seen.size(), 2u) << k.fault;
        EXPECT_EQ(c.seen[0].ah & 0x80, 0x80) << "a character device";
        EXPECT_EQ(c.seen[0].di, k.code) << k.fault;
        EXPECT_EQ(c.seen[0].device, "PRN     ");
    }
    // Here the fault is on the third port alone, so writing through PRN must pass without a
    // question while LPT3 fails.
    DosMachine dm({}, printers + "[faults]\nlpt3 = \"off_line\"\n");
    Critical c(dm.m(), {kFail});
    EXPECT_TRUE(write_handle(dm.m(), 4, bytes("ok")).ok()) << "LPT1 is ready";
    Result<uint16_t> lpt3 = open_file(dm.m(), "LPT3", open_mode::write);
    ASSERT_TRUE(lpt3.ok());
    EXPECT_EQ(write_handle(dm.m(), lpt3.value, bytes("x")).error, err::fail_on_int24);
    EXPECT_EQ(c.seen.at(0).device, "LPT3    ");
}

TEST(CriticalError, SerialTimeOutsReachTheHandlerWithThePort) {
    DosMachine dm({}, "[faults]\ncom2 = \"timeout\"\n");
    Machine& m = dm.m();
    Critical c(m, {kFail, kFail});
    Result<uint16_t> com2 = open_file(m, "COM2", open_mode::read_write);
    ASSERT_TRUE(com2.ok());
    // A fail ends the write at the first byte: two bytes are offered but the handler is called
    // once.
    EXPECT_EQ(write_handle(m, com2.value, bytes("ab")).error, err::fail_on_int24) << "DSR and CTS never come";
    ASSERT_EQ(c.seen.size(), 1u);
    EXPECT_EQ(c.seen[0].ah & 0x81, 0x81) << "a character device, writing";
    EXPECT_EQ(c.seen[0].di, 0x0A) << "write fault";
    EXPECT_EQ(c.seen[0].device, "COM2    ");

    uint8_t in[1];
    // AUX has no fault set in the profile; the read fails just because no byte arrives.
    EXPECT_EQ(read_handle(m, 3, in).error, err::fail_on_int24) << "AUX: the plug sends nothing unasked";
    ASSERT_EQ(c.seen.size(), 2u);
    EXPECT_EQ(c.seen[1].ah & 0x81, 0x80) << "reading";
    EXPECT_EQ(c.seen[1].di, 0x0B) << "read fault";
    EXPECT_EQ(c.seen[1].device, "AUX     ");
    Result<uint16_t> com1 = open_file(m, "COM1", open_mode::write);
    ASSERT_TRUE(com1.ok());
    EXPECT_EQ(write_handle(m, com1.value, bytes("x")).value, 1u) << "a port without a fault takes bytes";
    EXPECT_EQ(c.seen.size(), 2u);
}

TEST(CriticalError, DosOwnHandlerAsksOnTheConsole) {
    DosMachine dm;
    Machine& m = dm.m();
    // X is not among the offered answers, so the prompt reads on until F, and only that F is
    // echoed, as a capital.
    dm.keys("x f");
    EXPECT_EQ(create_file(m, "D:\\X.TXT").error, err::fail_on_int24);
    std::string screen;
    // The message spans two rows, so the rows are joined with line feeds before the search.
    for (int row = 0; row < 25; ++row) screen += testing::screen_row(m, row) + "\n";
    EXPECT_NE(screen.find("Write protect writing drive D\nAbort, Retry, Fail?F"), std::string::npos)
        << screen;
}

}  // namespace
}  // namespace pcsim::dos
