// Status reports (error stream, the maker's BIOS service, the black-box byte), the printer-port
// latches they reach, the options and the error log.
#include <gtest/gtest.h>

#include "console/clmsg.hpp"
#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/status_display.hpp"
#include "platform/devices/lpt_port.hpp"
#include "platform/dos/datetime.hpp"
#include "platform/storage/drive_media.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmlog.hpp"
#include "testfw/tmopts.hpp"
#include "testfw/tmstatus.hpp"

namespace {

using tfwtest::DosMachine;

std::string other_makers_profile() {
    return pcsim::testing::virtual_profile("maker = \"KESTRANA\"", "maker = \"\"");
}

// Writes the bytes with no terminator, so a caller that wants the report to end must put the FFh
// in the text.
void put_text(pcsim::Machine& m, pcsim::FarPtr at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) m.poke8(at + uint16_t(i), uint8_t(text[i]));
}

std::vector<pcsim::TraceEntry> status_entries(pcsim::Machine& m, uint64_t since) {
    std::vector<pcsim::TraceEntry> out;
    for (const pcsim::TraceEntry& e : m.trace().since(since))
        if (e.kind == uint8_t(pcsim::TraceKind::bios_status)) out.push_back(e);
    return out;
}

// The AA0Fh call takes the text at ES:DI up to the FFh byte, so " tail" is dropped, and the two
// calls together make one trace entry. On another maker's machine both calls return false and
// nothing is recorded. The registers compared come back unchanged either way.
TEST(StatusDisplayService, MakersMachinesTakeTheReportOthersChangeNothing) {
    for (bool maker : {true, false}) {
        DosMachine dm(maker ? pcsim::testing::virtual_profile() : other_makers_profile());
        pcsim::Machine& m = dm.m();
        put_text(m, {0x5000, 0x10}, std::string("st hdu-tst RUN\xFF tail"));
        uint64_t mark = m.trace().total();
        pcsim::Regs a;
        a.set_ax(0xAA0E);
        a.ebx = 0x11111111;
        pcsim::Regs a_before = a;
        EXPECT_EQ(pcsim::bios_status_display(m, a), maker);
        pcsim::Regs b;
        b.set_ax(0xAA0F);
        b.es = 0x5000;
        b.set_di(0x10);
        pcsim::Regs b_before = b;
        EXPECT_EQ(pcsim::bios_status_display(m, b), maker);
        EXPECT_EQ(a.eax, a_before.eax);
        EXPECT_EQ(a.ebx, a_before.ebx);
        EXPECT_EQ(b.eax, b_before.eax);
        EXPECT_EQ(b.edi, b_before.edi);
        EXPECT_EQ(pcsim::last_status_report(m), maker ? "st hdu-tst RUN" : "");
        auto entries = status_entries(m, mark);
        ASSERT_EQ(entries.size(), maker ? 1u : 0u);
        if (maker) {
            EXPECT_EQ(entries[0].port, 14);
            EXPECT_EQ(entries[0].value, 1u);
        }
    }
}

TEST(StatusDisplayService, AReportWithoutItsEndIsCutAtTheLimit) {
    DosMachine dm;
    pcsim::Machine& m = dm.m();
    put_text(m, {0x5000, 0}, std::string(300, 'x'));
    pcsim::Regs r;
    r.set_ax(0xAA0F);
    r.es = 0x5000;
    pcsim::bios_status_display(m, r);
    EXPECT_EQ(pcsim::last_status_report(m), std::string(pcsim::kStatusTextMax, 'x'));
    // At the end of its segment the text stops there.
    put_text(m, {0x6000, 0xFFFE}, "ab");
    // Offsets FFFEh and FFFFh are the last two bytes of segment 6000h, and "ab" fills them without
    // an FFh. A read that let the offset wrap to 0 would go on into "WRAP".
    put_text(m, {0x6000, 0}, "WRAP\xFF");
    r.es = 0x6000;
    r.set_di(0xFFFE);
    pcsim::bios_status_display(m, r);
    EXPECT_EQ(pcsim::last_status_report(m), "ab");
}

// A profile that says nothing of printer ports gets one at 378h, while an explicit empty list
// gives none. The BIOS table keeps its own order: the last case lists 278h first, yet 3BCh leads
// the table. An installed port gives back the byte written, 5Ah; an absent one reads FFh.
TEST(PrinterLatches, PortsFromTheProfileInTheBiosTable) {
    struct Case {
        const char* parallel;  // appended to the profile; empty: the default
        std::vector<uint16_t> table;
    } cases[] = {
        {"", {0x378, 0, 0}},
        {"-", {0, 0, 0}},
        {"[[parallel]]\nbase = 0x278\n[[parallel]]\nbase = 0x3BC\n", {0x3BC, 0x278, 0}},
    };
    for (const Case& c : cases) {
        // Without the default profile's own printer port.
        std::string profile = pcsim::testing::virtual_profile(
            "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"plug\"\n", "");
        if (std::string(c.parallel) == "-") {
            // In TOML a plain key belongs to the table header above it, so the empty list goes in
            // ahead of [machine], not at the end; 9 is the length of that header. The [[parallel]]
            // blocks carry their own header and can be appended.
            profile.replace(profile.find("[machine]"), 9, "parallel = []\n[machine]");
        } else {
            profile += c.parallel;
        }
        DosMachine dm(profile);
        pcsim::Machine& m = dm.m();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pcsim::bda(m).lpt_base[i], c.table[size_t(i)]) << c.parallel << i;
        for (uint16_t base : pcsim::kLptBases) {
            bool installed = std::find(c.table.begin(), c.table.end(), base) != c.table.end();
            pcsim::outb(base, 0x5A);
            EXPECT_EQ(pcsim::inb(base), installed ? 0x5A : 0xFF) << std::hex << base;
        }
    }
}

class StatusReport : public ::testing::Test {
  protected:
    pcsim::Machine& m() { return dm_.m(); }
    // The BIOS keeps the printer port addresses as words from 40:08h, so entries 0 to 2 go to 08h,
    // 0Ah and 0Ch. A short list is filled up with zeros, which clears what was there before.
    void bios_table(std::vector<uint16_t> ports) {
        for (uint16_t i = 0; i < 3; ++i)
            pcsim::pokew({0x40, uint16_t(8 + 2 * i)}, i < ports.size() ? ports[i] : 0);
    }
    std::vector<cltest::PortAccess> lpt_writes(uint64_t since) {
        std::vector<cltest::PortAccess> out;
        for (const auto& a : cltest::port_accesses(m(), since))
            if (a.dir == 'o' && (a.port == 0x3BC || a.port == 0x378 || a.port == 0x278)) out.push_back(a);
        return out;
    }
    DosMachine dm_;
};

// The choice goes by a fixed order, 3BCh, 378h, 278h, and not by place in the table: {378h, 3BCh}
// gives 3BCh. Zero entries are passed over, so a port in the third place is still found. Other
// addresses count as no port, which is 0.
TEST_F(StatusReport, BlackBoxPortIsTheFirstOfThreeInTheTable) {
    struct Case {
        std::vector<uint16_t> table;
        uint16_t port;
    } cases[] = {
        {{0x378, 0x3BC}, 0x3BC},
        {{0x3BC, 0x378}, 0x3BC},
        {{0x278, 0x378}, 0x378},
        {{0, 0, 0x278}, 0x278},
        {{}, 0},
        {{0x3F8, 0x2F8, 0x100}, 0},
    };
    for (const Case& c : cases) {
        bios_table(c.table);
        EXPECT_EQ(tm_black_box_port(), c.port) << c.table.size();
    }
}

// The error stream gets the names as given, with "field" for an unset station; the BIOS text has
// hyphens for underscores, in the station name too. The black box gets one byte if its option is y
// or Y: the number 9 plus 40h for RUN (49h) or 80h for PASS (89h). "yes" does not count, so the
// last row writes nothing.
TEST_F(StatusReport, ReachesErrorStreamBiosAndBlackBox) {
    struct Case {
        const char* black_box;  // OPT_BLACK_BOX
        const char* station;    // OPT_STATION_NAME
        const char* status;
        std::string line;
        std::string bios;
        std::vector<cltest::PortAccess> lpt;
    } cases[] = {
        {"", "", "RUN", "field hdu_tst RUN\r\n", "field hdu-tst RUN", {}},
        {"y", "", "RUN", "field hdu_tst RUN\r\n", "field hdu-tst RUN", {{'o', 0x3BC, 0x49}}},
        {"Y", "S_7", "PASS", "S_7 hdu_tst PASS\r\n", "S-7 hdu-tst PASS", {{'o', 0x3BC, 0x89}}},
        {"yes", "", "FAIL", "field hdu_tst FAIL\r\n", "field hdu-tst FAIL", {}},
    };
    bios_table({0x378, 0x3BC});
    for (const Case& c : cases) {
        tfwtest::set_env(m(), "OPT_BLACK_BOX", c.black_box);
        tfwtest::set_env(m(), "OPT_STATION_NAME", c.station);
        uint64_t mark = m().trace().total();
        tfwtest::Redirect err(m(), 2, "B:\\ERR.TXT");
        tm_status_report("hdu_tst", 9, c.status);
        EXPECT_EQ(err.text(), c.line) << c.status;
        EXPECT_EQ(pcsim::last_status_report(m()), c.bios) << c.status;
        EXPECT_EQ(lpt_writes(mark), c.lpt) << c.status;
    }
}

// Options with a fixed set of words are matched whole, in either case, and come back in lower
// case; another word gives the default, so "yes" is "n" and "stop" is "wait". The device and
// station names come back as typed.
TEST(Options, GettersAndTheirDefaults) {
    DosMachine dm;
    pcsim::Machine& m = dm.m();
    struct Case {
        const char* var;
        const char* value;  // "" unset
        std::string got;
    } cases[] = {
        {"OPT_LOGGING", "", "n"},
        {"OPT_LOGGING", "Y", "y"},
        {"OPT_LOGGING", "yes", "n"},
        {"OPT_LOG_DEVICE", "", "error.log"},
        {"OPT_LOG_DEVICE", "A:\\L.TXT", "A:\\L.TXT"},
        {"OPT_LOG_FORMAT", "MANU", "manu"},
        {"OPT_LOG_FORMAT", "man", "field"},
        {"OPT_STATION_NAME", "", "field"},
        {"OPT_STATION_NAME", "Bay4", "Bay4"},
        {"OPT_BLACK_BOX", "y", "y"},
        {"OPT_BLACK_BOX", "n", "n"},
        {"OPT_ON_TEST_ERROR", "", "wait"},
        {"OPT_ON_TEST_ERROR", "Abort", "abort"},
        {"OPT_ON_TEST_ERROR", "CONTINUE", "continue"},
        {"OPT_ON_TEST_ERROR", "stop", "wait"},
    };
    auto get = [](const std::string& var) -> std::string {
        if (var == "OPT_LOGGING") return tm_opt_logging();
        if (var == "OPT_LOG_DEVICE") return tm_opt_log_device();
        if (var == "OPT_LOG_FORMAT") return tm_opt_log_format();
        if (var == "OPT_STATION_NAME") return tm_opt_station_name();
        if (var == "OPT_BLACK_BOX") return tm_opt_black_box();
        return tm_opt_on_test_error();
    };
    for (const Case& c : cases) {
        tfwtest::set_env(m, c.var, c.value);
        EXPECT_EQ(get(c.var), c.got) << c.var << "=" << c.value;
    }
}

class ErrorLog : public ::testing::Test {
  protected:
    // Records carry the time, so the clock is set to make the expected text fixed.
    void SetUp() override { ASSERT_TRUE(pcsim::dos::set_time(m(), 9, 5, 7, 0)); }
    pcsim::Machine& m() { return dm_.m(); }
    DosMachine dm_;
};

// The "manu" form packs four arguments into two digits each: 2, 5, 4 and 12 become 02050412, and
// 0, 40, 0 and 0 become 00400000. Records are added at the end of the log, so the first is still
// there after the format changes. With OPT_LOGGING at "yes" the file is not even created.
TEST_F(ErrorLog, RecordsInBothFormsOnlyWhenLoggingIsY) {
    tfwtest::set_env(m(), "OPT_LOGGING", "yes");
    tm_log_error(1, "hdu_tst", 5, "Memory", 3, 5, "Bad.");
    EXPECT_EQ(tfwtest::read_file(m(), "error.log"), "<missing>");

    tfwtest::set_env(m(), "OPT_LOGGING", "Y");
    tm_log_error(1, "hdu_tst", 5, "Memory", 3, 5, "Bad.");
    tfwtest::set_env(m(), "OPT_LOG_FORMAT", "manu");
    tm_log_error(2, "hdu_tst", 5, "Seek", 4, 12, "Worse.");
    EXPECT_EQ(tfwtest::read_file(m(), "error.log"),
              "^S|field|09:05:07|01|hdu_tst|Memory|05\r\nBad.\r\n\r\n"
              "^Sfield 09:05:07 02050412\r\nWorse.\r\n\r\n");

    tfwtest::set_env(m(), "OPT_LOG_DEVICE", "A:\\LOGS.TXT");
    tfwtest::set_env(m(), "OPT_STATION_NAME", "B7");
    tm_log_error(0, "fix_tst", 40, "", 0, 0, "Command line error.");
    EXPECT_EQ(tfwtest::read_file(m(), "A:\\LOGS.TXT"),
              "^SB7 09:05:07 00400000\r\nCommand line error.\r\n\r\n");
}

TEST_F(ErrorLog, ALogThatCannotBeWrittenGivesTheBoxAndRestoresInt24) {
    tfwtest::set_env(m(), "OPT_LOGGING", "y");
    // A directory of that name cannot be opened as a file.
    ASSERT_EQ(pcsim::dos::make_dir(m(), "B:\\LOGDIR"), pcsim::dos::DosError::none);
    tfwtest::set_env(m(), "OPT_LOG_DEVICE", "B:\\LOGDIR");
    // INT 24h is the DOS critical error handler. The vector is noted here because it must be the
    // same after the call, even when the log cannot be opened.
    pcsim::FarPtr int24 = tm_vector_get(0x24);
    std::vector<std::string> seen;
    pcsim::Hook h = m().hook_vector(0x21, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x07) seen.push_back(tfwtest::row(m(), 21));
        next(r);
    });
    tfwtest::keys(m(), "Enter Esc");
    uint64_t mark = m().trace().total();
    tm_log_error(1, "x", 1, "", 0, 1, "t");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("Cannot access error log"), std::string::npos) << seen[0];
    EXPECT_EQ(cltest::beeps(m(), mark), 2);
    EXPECT_EQ(tm_vector_get(0x24), int24);
    m().unhook(h);
}

// Writing to the protected disk raises a critical error, whose window asks Retry or Fail. Enter
// retries and meets the same error, Esc gives up, and then the log's own box takes the second Esc:
// three key reads, so three snapshots.
TEST_F(ErrorLog, CriticalErrorWhileWritingAsksRetryOrFail) {
    tfwtest::set_env(m(), "OPT_LOGGING", "y");
    tfwtest::set_env(m(), "OPT_LOG_DEVICE", "A:\\ERR.LOG");
    pcsim::storage::set_write_protect(m(), 0, true);
    // One entry for each key read, with rows 16, 18, 19, 20 and 21 in that order: the first four
    // are checked for the disk error window, the last for the log box.
    std::vector<std::vector<std::string>> windows;
    pcsim::Hook h = m().hook_vector(0x21, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x07)
            windows.push_back({tfwtest::row(m(), 16), tfwtest::row(m(), 18), tfwtest::row(m(), 19),
                               tfwtest::row(m(), 20), tfwtest::row(m(), 21)});
        next(r);
    });
    pcsim::FarPtr int24 = tm_vector_get(0x24);
    // Retry (still protected), then Fail; the log box follows, closed with Esc.
    tfwtest::keys(m(), "Enter Esc Esc");
    tm_log_error(1, "x", 1, "", 0, 1, "t");
    ASSERT_EQ(windows.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(windows[size_t(i)][0].find("Error"), std::string::npos);
        EXPECT_NE(windows[size_t(i)][1].find("Disk error on drive A:"), std::string::npos)
            << windows[size_t(i)][1];
        EXPECT_NE(windows[size_t(i)][2].find("Write-protected disk"), std::string::npos);
        EXPECT_NE(windows[size_t(i)][3].find(CL_ENTER_GLYPH " = Retry, ESC = Fail"), std::string::npos);
    }
    EXPECT_NE(windows[2][4].find("Cannot access error log"), std::string::npos);
    EXPECT_EQ(tm_vector_get(0x24), int24);
    m().unhook(h);
    pcsim::storage::set_write_protect(m(), 0, false);
    EXPECT_EQ(tfwtest::read_file(m(), "A:\\ERR.LOG"), "<missing>");
}

}  // namespace
