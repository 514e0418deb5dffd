/*
 * Checks machine identification, the language lookup and the extended CMOS reads on simulated
 * machines. Each test edits the text of a default profile, builds a TestMachine from it and calls
 * the library code, which then sees that machine's ports, BIOS and CMOS. Where the order or
 * absence of port accesses matters, the test notes the trace total first and examines only the
 * accesses made after that mark. The default profile is an EISA machine, so tests of the board
 * identifier must switch EISA off.
 */
#include "console/clmachid.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/clcmos.hpp"
#include "console/clgetlng.hpp"
#include "console/clmsg.hpp"
#include "console/test_support.hpp"

namespace {

using cltest::port_accesses;
using cltest::PortAccess;
using cltest::touched_port;
using pcsim::testing::TestMachine;
using pcsim::testing::virtual_profile;

// The default profile with several lines replaced.
std::string profile(const std::vector<std::pair<std::string, std::string>>& edits) {
    // Edits are applied in order, each to the first occurrence of its text in the result so far. A
    // text that is not found fails the test but leaves the profile usable, so the remaining edits
    // still run.
    std::string p = virtual_profile();
    for (const auto& [from, to] : edits) {
        auto at = p.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) p.replace(at, from.size(), to);
    }
    return p;
}

// Four upper-case hex digits match the spelling in the default profile, so the result can stand on
// either side of an edit.
std::string board(uint16_t id) {
    char s[32];
    std::snprintf(s, sizeof s, "board_id = 0x%04X", id);
    return s;
}

// Without this edit cl_get_lng takes its EISA branch and never asks for the board identifier.
const std::pair<std::string, std::string> kNotEisa{"eisa = true", "eisa = false"};
const std::pair<std::string, std::string> kForeign{"maker = \"KESTRANA\"", "maker = \"\""};

// The edit looks for model b, so it only fits a profile whose model has not been changed yet.
std::pair<std::string, std::string> model(char c) {
    return {"model = \"b\"", std::string("model = \"") + c + "\""};
}

// Power-on contents of CMOS and extended CMOS.
std::pair<std::string, std::string> cmos(uint8_t r22, uint8_t r34, uint8_t x1ffc) {
    // The section heading is repeated in the replacement, so whatever followed it in the profile
    // stays in the same section. Address 1000h gets FEh, a byte with its top bit set, for the
    // sign-extension test.
    char s[256];
    std::snprintf(s, sizeof s,
                  "[post]\ncmos = [ { register = 0x22, value = %d }, { register = 0x34, value = %d } ]\n"
                  "xcmos = [ { address = 0x1FFC, value = %d }, { address = 0x1000, value = 0xFE } ]\n",
                  r22, r34, x1ffc);
    return {"[post]\n", s};
}

// The new section is inserted before the clock section, whose heading is written back after it.
// The number says how many identifier readings give 0 before the real value appears.
std::pair<std::string, std::string> zero_reads(int n) {
    return {"[clock]", "[faults]\nboard_id_zero_reads = " + std::to_string(n) + "\n\n[clock]"};
}

// The two marks are varied independently, which shows that neither check depends on the other.
TEST(MachineMarks, EisaAndMakerFromTheBios) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> edits;
        int eisa, maker;
    } cases[] = {{{}, 1, 1}, {{kNotEisa}, 0, 1}, {{kForeign}, 1, 0}, {{kNotEisa, kForeign}, 0, 0}};
    for (const Case& c : cases) {
        TestMachine tm(profile(c.edits));
        EXPECT_EQ(eisa_chk(), c.eisa);
        EXPECT_EQ(cl_kst_mach(), c.maker);
        EXPECT_EQ(cl_near_far_equal("EISA", {0xF000, 0xFFD9}, 0), 1) << "no bytes are always equal";
    }
}

TEST(SystemId, MapsEveryIdentifier) {
    struct Case {
        uint16_t id;
        char model;
        // Presetting both outputs to EEh makes an untouched output visible: identifier F9FFh with
        // model x leaves both, 1234h sets only the type.
        uint8_t type, slots;  // 0xEE: left as the caller set it
    } cases[] = {
        {0xF7FF, 'b', 1, 6},       {0xFBFF, 'b', 2, 3},    {0xF9FF, 'f', 4, 6},    {0xF9FF, 'b', 5, 8},
        {0xF9FF, 'x', 0xEE, 0xEE}, {0x1234, 'b', 0, 0xEE}, {0xFFFF, 'f', 0, 0xEE},
    };
    for (const Case& c : cases) {
        TestMachine tm(profile({kNotEisa, {"board_id = 0xF9FF", board(c.id)}, model(c.model)}));
        pcsim::Machine& m = tm.m();
        uint8_t type = 0xEE, slots = 0xEE;
        // Accesses before this mark, such as those made while the machine starts, stay out of the
        // comparison.
        uint64_t mark = m.trace().total();
        system_ID(&type, &slots);
        EXPECT_EQ(type, c.type) << std::hex << c.id << " " << c.model;
        EXPECT_EQ(slots, c.slots) << std::hex << c.id << " " << c.model;
        EXPECT_TRUE(m.interrupts_enabled());
        auto io = port_accesses(m, mark);
        // Two writes open set-up mode, two reads fetch the identifier and two writes close it. No
        // identifier in the table is 0, so no retry adds further accesses.
        ASSERT_EQ(io.size(), 6u);
        EXPECT_EQ(io[0], (PortAccess{'o', 0x96, 0x00}));
        EXPECT_EQ(io[1], (PortAccess{'o', 0x94, 0x7F}));
        // The high byte is read first: F7FFh gives F7h from port 101h, then FFh from port 100h.
        EXPECT_EQ(io[2], (PortAccess{'i', 0x101, uint32_t(c.id >> 8)}));
        EXPECT_EQ(io[3], (PortAccess{'i', 0x100, uint32_t(c.id & 0xFF)}));
        EXPECT_EQ(io[4], (PortAccess{'o', 0x96, 0x00}));
        EXPECT_EQ(io[5], (PortAccess{'o', 0x94, 0xFF}));
    }
}

TEST(ReadAdpId, RetriesWhileTheBoardReadsZero) {
    // 4096 toggles of 15,000 ns make 61,440,000 ns for each retry.
    constexpr uint64_t kRetryNs = 4096 * 15'000ull;  // one wait of 4096 refresh toggles
    struct Case {
        int zero_reads;
        uint16_t id;
        int retries;
        // With 17 zero readings, the first reading and 16 retries use them all and the result is
        // FFFFh, so the next reading gives FBFFh. With 18, one zero is left over and the next
        // reading is still 0.
        uint16_t next_reading;  // what the board answers afterwards: shows how many readings were made
    } cases[] = {{0, 0xFBFF, 0, 0xFBFF},
                 {1, 0xFBFF, 1, 0xFBFF},
                 {16, 0xFBFF, 16, 0xFBFF},
                 {17, 0xFFFF, 16, 0xFBFF},
                 {18, 0xFFFF, 16, 0x0000}};
    for (const Case& c : cases) {
        TestMachine tm(profile({kNotEisa, {"board_id = 0xF9FF", board(0xFBFF)}, zero_reads(c.zero_reads)}));
        pcsim::Machine& m = tm.m();
        // read_adp_ID does not open set-up mode itself, so the test does what system_board_id
        // would do around it.
        pcsim::outb(0x94, 0x7F);
        pcsim::outb(0x96, 0x00);
        uint64_t t0 = m.now();
        EXPECT_EQ(read_adp_ID(), c.id) << c.zero_reads;
        uint64_t ns = m.now() - t0;
        // The two limits pin the number of waits: 16 retries must take at least 16 waits but less
        // than 17.
        EXPECT_GE(ns, c.retries * kRetryNs) << c.zero_reads;
        EXPECT_LT(ns, (c.retries + 1) * kRetryNs) << c.zero_reads;
        EXPECT_EQ(READ_ID(), c.next_reading) << c.zero_reads;
        pcsim::outb(0x94, 0xFF);
    }
}

TEST(ClRefreshWait, CountsChangesOfPortSixtyOneBitFour) {
    TestMachine tm;
    pcsim::Machine& m = tm.m();
    uint64_t t0 = m.now();
    cl_refresh_wait(1000);
    uint64_t ns = m.now() - t0;
    // The first change may come at once, because the wait can start in the middle of a toggle;
    // 1000 changes therefore guarantee only 999 full periods.
    EXPECT_GE(ns, 999 * 15'000u);
    EXPECT_LE(ns, 1001 * 15'200u);
}

// Each case gives the three language stores different contents, so the result shows which one was
// read. On type 2 the low nibble counts: 52h gives 2, while 47h gives 7, which is out of range and
// becomes 0.
TEST(ClGetLng, ByMachineKind) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        uint8_t cmos22, cmos34;
        uint8_t xcmos;  // 1FFCh
        int lang;
        bool touches_xcmos;
    } cases[] = {
        {"EISA: register 22h", {}, 3, 0x01, 2, 3, false},
        {"EISA: unchecked byte", {}, 7, 0x01, 2, 7, false},
        {"type 2, three slots: 34h low nibble",
         {kNotEisa, {"board_id = 0xF9FF", board(0xFBFF)}},
         1,
         0x52,
         3,
         2,
         false},
        {"type 2: nibble out of range",
         {kNotEisa, {"board_id = 0xF9FF", board(0xFBFF)}},
         1,
         0x47,
         3,
         0,
         false},
        {"type 1: extended CMOS", {kNotEisa, {"board_id = 0xF9FF", board(0xF7FF)}}, 1, 0x02, 4, 4, true},
        {"type 5: extended CMOS", {kNotEisa}, 1, 0x02, 1, 1, true},
        {"type 4: out of range", {kNotEisa, model('f')}, 1, 0x02, 5, 0, true},
        {"foreign machine", {kNotEisa, kForeign}, 2, 0x02, 3, 0, false},
    };
    for (const Case& c : cases) {
        auto edits = c.edits;
        // The CMOS edit comes last and touches only the post section, so it combines with every
        // set of machine edits.
        edits.push_back(cmos(c.cmos22, c.cmos34, c.xcmos));
        TestMachine tm(profile(edits));
        pcsim::Machine& m = tm.m();
        uint64_t mark = m.trace().total();
        EXPECT_EQ(cl_get_lng(), c.lang) << c.name;
        // Access to ports 74h to 76h shows whether the extended CMOS was consulted, even where the
        // returned number alone would not tell.
        EXPECT_EQ(touched_port(m, mark, 0x74, 0x76), c.touches_xcmos) << c.name;
    }
}

TEST(ClMsgGet, UnknownLanguageOnEisaPicksEnglish) {
    {
        // EISA passes the 7 on unchecked; no table entry has that number, so the last English
        // entry is chosen.
        TestMachine tm(profile({cmos(7, 0, 0)}));
        EXPECT_EQ(cl_msg_get(cl_msg_lng_msg), cl_msg_lng_msg[0].msg);
    }
    TestMachine tm(profile({cmos(4, 0, 0)}));
    // Language 4 is valid and selects the Italian texts, which shows that the EISA value is really
    // used.
    EXPECT_STREQ(cl_msg_set()[kClMsgError], "ERRORE");
}

TEST(ClKxcmos, EisaAndForeignMachinesNeverTouchTheExtendedCmos) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> edits;
        // The fixed answers are 1 on an EISA machine and 0 on a foreign one, both given without
        // any port access.
        int value;
    } cases[] = {{{}, 1}, {{kNotEisa, kForeign}, 0}};
    for (const Case& c : cases) {
        TestMachine tm(profile(c.edits));
        pcsim::Machine& m = tm.m();
        uint64_t mark = m.trace().total();
        EXPECT_EQ(cl_kxcmos_read(kXcmosLanguage), c.value);
        EXPECT_TRUE(port_accesses(m, mark).empty());
    }
}

TEST(ClKxcmos, GateOpensAroundTheReadAndValueIsSignExtended) {
    TestMachine tm(profile({kNotEisa, cmos(0, 0, 3)}));
    pcsim::Machine& m = tm.m();
    EXPECT_EQ(cl_xcmos_read(0x1000), 0xFF) << "gated address reads FFh while the gate is shut";
    uint64_t mark = m.trace().total();
    // FEh taken as a signed byte is -2.
    EXPECT_EQ(cl_kxcmos_read(0x1000), -2);
    std::vector<uint32_t> gate_writes;
    for (const PortAccess& a : port_accesses(m, mark))
        if (a.port == 0x107 && a.dir == 'o') gate_writes.push_back(a.value);
    ASSERT_EQ(gate_writes.size(), 2u);
    // Before the read bits 7 and 0 are both set; after it bit 7 is clear again and bit 0 stays
    // set.
    EXPECT_EQ(gate_writes[0] & 0x81, 0x81u);
    EXPECT_EQ(gate_writes[1] & 0x81, 0x01u);
}

}  // namespace
