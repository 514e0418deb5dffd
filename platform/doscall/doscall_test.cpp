/*
 * Runs the typed INT 21h calls on a simulated machine and checks them from outside too: against
 * files on the host, against the dos namespace's own functions, and through hooks on vector 21h
 * that show what reaches DOS. Each test gets a fresh DosCall fixture. Within a test the steps
 * build on each other, since files, handles, the current drive and the environment carry over from
 * line to line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_test_support.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/doscall/country.hpp"
#include "platform/doscall/directories.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/exec.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/find.hpp"
#include "platform/doscall/ioctl.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/process.hpp"
#include "platform/doscall/transfer.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/storage/fat_layout.hpp"

namespace pcsim::doscall {
namespace {

using dos::testing::DosMachine;
using dos::testing::read_host_file;
using dos::testing::write_host_file;

class DosCall : public ::testing::Test {
  protected:
    DosCall() : binding_(dm_.m()) {}
    Machine& m() { return dm_.m(); }
    std::string host(const std::string& rel) const { return dm_.host(rel); }

    // Built in this order and destroyed in reverse: binding_ takes dm_'s machine, so it must come
    // after it and go first.
    DosMachine dm_;
    MachineBinding binding_;
};

// Records the AH of every INT 21h call the program makes while it lives.
class Int21Log {
  public:
    explicit Int21Log(Machine& m) : m_(m) {
        // AH is kept before next(r), since DOS may change the registers. The handler holds this,
        // so the destructor has to unhook it before calls goes.
        hook_ = m.hook_vector(0x21, [this](Regs& r, const Chain& next) {
            calls.push_back(r.ah());
            next(r);
        });
    }
    ~Int21Log() { m_.unhook(hook_); }
    std::vector<uint8_t> calls;

  private:
    Machine& m_;
    Hook hook_;
};

TEST_F(DosCall, FileCallsRoundTrip) {
    Result<uint16_t> h = create("C:\\NOTE.TXT");
    ASSERT_TRUE(h.ok());
    Result<uint16_t> w = write(h.value, "hello, world");
    EXPECT_EQ(w.value, 12);
    EXPECT_EQ(seek(h.value, 7, SeekFrom::start).value, 7u);
    EXPECT_EQ(close(h.value), Error::none);
    EXPECT_EQ(read_host_file(host("c/NOTE.TXT")), "hello, world");

    h = open("c:\\note.txt", open_mode::read);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(seek(h.value, 0, SeekFrom::end).value, 12u);
    // 12 - 5 = 7, so the 16-byte read gets the 5 bytes left and stops at 12. file_length must
    // leave the position there.
    EXPECT_EQ(seek(h.value, -5, SeekFrom::end).value, 7u);
    std::vector<uint8_t> buf(16);
    Result<uint16_t> got = read(h.value, buf);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + got.value), "world");
    EXPECT_EQ(file_length(h.value).value, 12u);
    EXPECT_EQ(seek(h.value, 0, SeekFrom::current).value, 12u) << "the position stays";
    // DOS packs a date as years from 1980, month and day in 7, 4 and 5 bits: 5A3Ch is 45, 1, 28.
    // The time's low 5 bits count two-second steps, so only an even second can round-trip.
    const FileStamp stamp{0x5A3C, 0x6B21};  // 2025-01-28, 13:25:02
    EXPECT_EQ(set_file_stamp(h.value, stamp), Error::none);
    EXPECT_EQ(file_stamp(h.value).value.date, stamp.date);
    EXPECT_EQ(file_stamp(h.value).value.time, stamp.time);
    // Both handles refer to one open file: closing the copy leaves the original usable, and only
    // the original's own close makes a further close fail.
    Result<uint16_t> copy = duplicate(h.value);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(close(copy.value), Error::none);
    EXPECT_EQ(close(h.value), Error::none);
    EXPECT_EQ(close(h.value), Error::invalid_handle);

    uint16_t own = 0;
    {
        File f("C:\\NOTE.TXT", open_mode::read);
        ASSERT_TRUE(f.ok());
        own = f.handle();
        EXPECT_EQ(file_length(f.handle()).value, 12u);
        File none("C:\\NONE.TXT", open_mode::read);
        EXPECT_EQ(none.error(), Error::file_not_found);
        h = duplicate(f.handle());
    }
    EXPECT_EQ(close(own), Error::invalid_handle) << "the file was closed when it went";
    EXPECT_EQ(close(h.value), Error::none) << "its duplicate stays open";

    EXPECT_EQ(get_attributes("C:\\NOTE.TXT").value, storage::attr::archive);
    EXPECT_EQ(set_attributes("C:\\NOTE.TXT", storage::attr::read_only), Error::none);
    EXPECT_EQ(open("C:\\NOTE.TXT", open_mode::write).error, Error::access_denied);
    // Read-only has to go before the delete below, which DOS refuses for such a file.
    EXPECT_EQ(set_attributes("C:\\NOTE.TXT", 0), Error::none);
    EXPECT_EQ(create_new("C:\\NOTE.TXT").error, Error::file_exists);
    EXPECT_EQ(rename("C:\\NOTE.TXT", "C:\\MEMO.TXT"), Error::none);
    EXPECT_EQ(open("C:\\NOTE.TXT", open_mode::read).error, Error::file_not_found);
    EXPECT_EQ(delete_file("C:\\MEMO.TXT"), Error::none);
    EXPECT_EQ(delete_file("C:\\MEMO.TXT"), Error::file_not_found);
    EXPECT_EQ(open("C:\\NODIR\\X.TXT", open_mode::read).error, Error::path_not_found);
}

TEST_F(DosCall, TransfersLargerThanTheAreaGoInPieces) {
    // If one transfer could carry FFFFh bytes, nothing would be split and the test would prove
    // nothing.
    ASSERT_LT(transfer_capacity(), size_t(0xFFFF));
    std::vector<uint8_t> bytes(0xFFFF);
    // i * 7 alone repeats every 256 bytes; i / 256 shifts each page by one (byte 0 is 0, byte 256
    // is 1), so a piece put at the wrong offset shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 256);
    Result<uint16_t> h = create("C:\\BIG.BIN");
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(write(h.value, bytes).value, 0xFFFF);
    EXPECT_EQ(close(h.value), Error::none);
    EXPECT_EQ(read_host_file(host("c/BIG.BIN")), std::string(bytes.begin(), bytes.end()));

    h = open("C:\\BIG.BIN", open_mode::read);
    ASSERT_TRUE(h.ok());
    std::vector<uint8_t> back(0xFFFF);
    EXPECT_EQ(read(h.value, back).value, 0xFFFF);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(seek(h.value, -10, SeekFrom::end).value, 0xFFFFu - 10);
    EXPECT_EQ(read(h.value, back).value, 10) << "a short read ends the pieces";
    EXPECT_EQ(close(h.value), Error::none);
}

TEST_F(DosCall, WhatDoesNotFitIsRefusedBeforeTheCall) {
    const std::string longest(kMaxName, 'A');
    const std::string too_long(kMaxName + 1, 'A');
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "A".
    const std::string with_nul("A\0B", 3);
    std::vector<uint8_t> too_many(0x10000);
    FindData fd{};

    // Installed before the table, whose initializers make the calls; the loop below only compares
    // what they returned.
    Int21Log log(m());
    struct Case {
        const char* what;
        Error got;
        Error want;
    } cases[] = {
        {"open, too long", open(too_long, open_mode::read).error, Error::name_too_long},
        {"open, NUL", open(with_nul, open_mode::read).error, Error::bad_name},
        {"open, empty", open("", open_mode::read).error, Error::bad_name},
        {"create", create(too_long).error, Error::name_too_long},
        {"delete", delete_file(too_long), Error::name_too_long},
        {"rename from", rename(too_long, "B"), Error::name_too_long},
        {"rename to", rename("A", too_long), Error::name_too_long},
        {"attributes", get_attributes(with_nul).error, Error::bad_name},
        {"find", find_first(too_long, 0, fd), Error::name_too_long},
        {"cd", change_directory(too_long), Error::name_too_long},
        {"exec", exec_tail(too_long, "").error, Error::name_too_long},
        {"exec tail", exec_tail("C:\\X.EXE", std::string(kMaxTail + 1, 'x')).error, Error::tail_too_long},
        {"write", write(1, too_many).error, Error::count_too_large},
        {"read", read(0, too_many).error, Error::count_too_large},
        {"setenv", set_env("A=B", "1"), Error::bad_name},
        {"setenv, empty", set_env("", "1"), Error::bad_name},
        {"setenv, NUL", set_env("A", with_nul), Error::bad_name},
        {"putenv", put_env("NOEQUALS"), Error::bad_name},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_TRUE(log.calls.empty()) << "no call reached DOS";

    EXPECT_EQ(open(longest, open_mode::read).error, Error::file_not_found) << "the longest name is DOS's";
    EXPECT_FALSE(log.calls.empty());
}

// A program that shrinks its own block leaves less room for names and data: what does not fit
// is refused, and data goes in smaller pieces.
TEST_F(DosCall, AProgramsSmallerBlockHoldsSmallerTransfers) {
    const uint16_t self = psp();
    // 10h paragraphs are the PSP, so 4 remain for transfers: 4 * 16 = 64 bytes.
    ASSERT_TRUE(resize_block(self, 0x10 + 4).ok());
    EXPECT_EQ(transfer_capacity(), 64u);
    // The name and its NUL take 12 bytes and would fit in 64, so the refusal shows that open asks
    // for more room than this name needs.
    EXPECT_EQ(open("C:\\NOTE.TXT", open_mode::read).error, Error::no_transfer_room);
    // Created through the dos namespace, which does not depend on the transfer room; the 100 bytes
    // then go as 64 and 36.
    dos::Result<uint16_t> h = dos::create_file(m(), "C:\\NOTE.TXT");
    ASSERT_TRUE(h.ok());
    const std::string text(100, 'n');
    EXPECT_EQ(write(h.value, text).value, 100);
    EXPECT_EQ(close(h.value), Error::none);
    EXPECT_EQ(read_host_file(host("c/NOTE.TXT")), text);
    ASSERT_TRUE(resize_block(self, 0x1000).ok());
    EXPECT_TRUE(open("C:\\NOTE.TXT", open_mode::read).ok());
}

TEST_F(DosCall, FindWalksTheMatchesAndLeavesTheProgramsDta) {
    for (const char* name : {"c/ONE.EXE", "c/TWO.EXE", "c/NOTE.TXT"}) write_host_file(host(name), "x");
    const FarPtr dta = get_dta();

    std::vector<std::string> found;
    FindData fd{};
    // fd carries the search from one call to the next, so find_next needs the same fd that
    // find_first filled.
    for (Error e = find_first("C:\\*.EXE", 0, fd); e == Error::none; e = find_next(fd)) {
        found.emplace_back(fd.name);
        EXPECT_EQ(fd.size, 1u);
        // A second search in between leaves this one where it was.
        FindData other{};
        EXPECT_EQ(find_first("C:\\NOTE.TXT", 0, other), Error::none);
        EXPECT_STREQ(other.name, "NOTE.TXT");
        EXPECT_EQ(find_next(other), Error::no_more_files);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"ONE.EXE", "TWO.EXE"}));
    // Asking again after the end repeats the answer, and a pattern without a match gives the same
    // error, not file_not_found.
    EXPECT_EQ(find_next(fd), Error::no_more_files);
    EXPECT_EQ(find_first("C:\\*.COM", 0, fd), Error::no_more_files);
    EXPECT_EQ(get_dta(), dta);
}

TEST_F(DosCall, EnvironmentIsEditedInItsBlock) {
    EXPECT_EQ(set_env("FIRST", "1"), Error::none);
    EXPECT_EQ(put_env("SECOND=2"), Error::none);
    EXPECT_EQ(set_env("first", "one"), Error::none) << "names match without regard to case";
    EXPECT_EQ(get_env("First"), "one");
    EXPECT_EQ(dos::get_env(m(), "SECOND"), "2") << "DOS sees the same block";
    std::vector<std::string> vars = environment();
    // A string that is not there gives the length of the list, so a lost first=one fails the
    // comparison instead of passing.
    auto at = [&](const std::string& v) { return std::find(vars.begin(), vars.end(), v) - vars.begin(); };
    EXPECT_LT(at("first=one"), at("SECOND=2")) << "a changed variable keeps its place";
    // An empty value deletes the variable, and deleting one that is not there is no error.
    EXPECT_EQ(set_env("FIRST", ""), Error::none);
    EXPECT_EQ(get_env("FIRST"), std::nullopt);
    EXPECT_EQ(set_env("ABSENT", ""), Error::none);
    EXPECT_EQ(program_path(), dos::program_path(m()));

    // Fill the block: the change that does not fit is refused and nothing changes.
    const size_t size = environment_size();
    EXPECT_EQ(size, dos::environment_capacity(m()));
    Error e = Error::none;
    // FILL0 takes 5 + 1 + 16 + 1 = 23 bytes with its '=' and NUL. The bound of 1000 ends the loop
    // should the block never fill.
    for (int i = 0; e == Error::none && i < 1000; ++i)
        e = set_env("FILL" + std::to_string(i), "xxxxxxxxxxxxxxxx");
    EXPECT_EQ(e, Error::environment_full);
    std::vector<std::string> full = environment();
    // Less room is left than a FILL entry takes, at most 25 bytes, and this value needs 63 more
    // than "2". The refusal must leave the old entry as it was.
    EXPECT_EQ(set_env("SECOND", std::string(64, 'y')), Error::environment_full);
    EXPECT_EQ(environment(), full);
    EXPECT_EQ(get_env("SECOND"), "2");
    EXPECT_EQ(environment_size(), size);
}

TEST_F(DosCall, MemoryBlocks) {
    Allocation a = allocate(0x20);
    ASSERT_TRUE(a.ok());
    EXPECT_TRUE(resize_block(a.segment, 0x40).ok());
    Allocation huge = allocate(0xFFFF);
    EXPECT_EQ(huge.error, Error::no_memory);
    EXPECT_GT(huge.largest, 0);
    Allocation grown = resize_block(a.segment, 0xFFFF);
    EXPECT_EQ(grown.error, Error::no_memory);
    // The size reported counts the block's own 40h paragraphs, so free room behind it makes it
    // larger than 40h.
    EXPECT_GT(grown.largest, 0x40);
    EXPECT_EQ(free_block(a.segment), Error::none);
    // The paragraph in front of segment 1 belongs to the interrupt vector table and holds no
    // memory control block.
    EXPECT_NE(free_block(0x0001), Error::none);

    uint16_t segment = 0;
    {
        // 100 bytes round up to 7 paragraphs, and 7 * 16 = 112.
        MemoryBlock block(paragraphs_for(100));
        ASSERT_TRUE(block.ok());
        EXPECT_EQ(block.size(), 112u);
        segment = block.segment();
    }
    // The same size as before, so it lands on the same segment if the first block was freed.
    MemoryBlock again(7);
    EXPECT_EQ(again.segment(), segment) << "the block was freed when it went";
}

TEST_F(DosCall, ExecWaitsAndReturnsHowTheChildEnded) {
    dm_.install_child("c/CHILD.EXE");
    struct Case {
        std::vector<std::string> args;
        Error error;
        int spawn;
    } cases[] = {
        {{"exit", "7"}, Error::none, 0x0007},
        {{"break"}, Error::none, 0x0100},
        {{"crash"}, Error::none, 0x8000},
    };
    // The low byte of spawn_value is the exit code and the high byte how the child ended: exit 7
    // gives 0007h, Ctrl-Break 0100h, and abort(), which bypasses DOS's terminate path, 8000h.
    for (const Case& c : cases) {
        ExecResult r = exec("C:\\CHILD.EXE", c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.spawn_value(), c.spawn) << c.args[0];
    }
    ExecResult missing = exec("C:\\NONE.EXE", std::vector<std::string>{});
    EXPECT_EQ(missing.error, Error::file_not_found);
    EXPECT_EQ(missing.spawn_value(), -1);
    write_host_file(host("c/DATA.EXE"), "not a program");
    EXPECT_EQ(exec("C:\\DATA.EXE", std::vector<std::string>{}).error, Error::bad_format);
}

TEST_F(DosCall, DrivesDirectoriesVectorsClockAndIoctl) {
    EXPECT_EQ(current_drive(), 2);
    EXPECT_EQ(make_directory("C:\\SUB"), Error::none);
    EXPECT_EQ(make_directory("C:\\SUB"), Error::access_denied);
    EXPECT_EQ(change_directory("C:\\SUB"), Error::none);
    EXPECT_EQ(current_directory().value, "SUB");
    // Drives count from 1 here, with 0 for the current one: 3 is C:, 4 is D: and 26 is Z:.
    // current_drive counts from 0, so C: was 2 above.
    EXPECT_EQ(current_directory(3).value, "SUB");
    EXPECT_EQ(current_directory(4).value, "");
    EXPECT_EQ(current_directory(26).error, Error::invalid_drive);
    // DOS does not remove a current directory, so C: has to leave SUB first.
    EXPECT_EQ(change_directory("C:\\"), Error::none);
    EXPECT_EQ(remove_directory("C:\\SUB"), Error::none);
    EXPECT_GE(set_current_drive(3), 4);
    EXPECT_EQ(current_drive(), 3);

    const FarPtr kept = get_vector(0x60);
    set_vector(0x60, {0x1234, 0x5678});
    EXPECT_EQ(get_vector(0x60), (FarPtr{0x1234, 0x5678}));
    set_vector(0x60, kept);

    EXPECT_TRUE(set_date(2026, 2, 28));
    // 30 February is refused and must leave the 28th in place, as get_date then shows; that day is
    // a Saturday, 6 counted from Sunday as 0.
    EXPECT_FALSE(set_date(2026, 2, 30));
    Date d = get_date();
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 28);
    EXPECT_EQ(d.weekday, 6);
    EXPECT_TRUE(set_time({13, 45, 30, 0}));
    EXPECT_FALSE(set_time({24, 0, 0, 0}));
    Time t = get_time();
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);

    const Result<CountryInfo> country = country_info();
    ASSERT_TRUE(country.ok());
    EXPECT_EQ(country.value.date_format, 0);
    EXPECT_STREQ(country.value.date_separator, "-");
    EXPECT_STREQ(country.value.time_separator, ":");

    Result<uint16_t> out = handle_info(handle::standard_output);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.value & device_info::is_device);
    EXPECT_EQ(handle_info(77).error, Error::invalid_handle);
    EXPECT_TRUE(drive_is_fixed(3).ok());
    EXPECT_EQ(drive_is_fixed(26).error, Error::invalid_drive);
    EXPECT_EQ(drive_is_remote(26).error, Error::invalid_drive);
    EXPECT_EQ(logical_drive_map(3).value, 0);
}

// A hook on INT 21h sees the calls, the trace records them, and a call the hook makes itself
// leaves the outer call's name in place.
TEST_F(DosCall, HooksSeeTheCallsAndMayCallThemselves) {
    write_host_file(host("c/OUTER.TXT"), "outer");
    write_host_file(host("c/INNER.TXT"), "inner, longer");
    std::vector<uint8_t> seen;
    // Empty until the first inner call returns, so the hook makes that call once.
    std::optional<Result<uint8_t>> inner;
    Hook hook = m().hook_vector(0x21, [&](Regs& r, const Chain& next) {
        seen.push_back(r.ah());
        // get_attributes comes back into this hook with AH=43h, which fails the test for 3Dh, so
        // it does not recurse. It runs before next(r), so DOS has not yet read the outer name.
        if (r.ah() == 0x3D && !inner) inner = get_attributes("C:\\INNER.TXT");
        next(r);
    });
    const uint64_t since = m().trace().total();
    Result<uint16_t> h = open("C:\\OUTER.TXT", open_mode::read);
    // Removed before the assertions, which may return early while the handler still refers to
    // locals.
    m().unhook(hook);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->ok());
    std::vector<uint8_t> buf(32);
    // OUTER.TXT has 5 bytes and INNER.TXT 13, so the count tells which file was opened.
    EXPECT_EQ(read(h.value, buf).value, 5) << "the outer call opened its own file";
    EXPECT_EQ(close(h.value), Error::none);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0x3D), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0x43), seen.end());

    bool traced = false;
    for (const TraceEntry& e : m().trace().since(since))
        traced |= e.kind == uint8_t(TraceKind::interrupt) && e.port == 0x21 && (e.value >> 8) == 0x3D;
    EXPECT_TRUE(traced);
}

}  // namespace
}  // namespace pcsim::doscall
