// INT 17h over the printer-port models: the status conversion, printing and time-outs.
#include <gtest/gtest.h>

#include "platform/bios/bios_test_util.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::call;
using testing::TestMachine;
using testing::virtual_profile;

// The port section that the tests replace with their own through the two arguments of
// virtual_profile.
const std::string kDefaultLpt = "[[parallel]]\nbase = 0x378\nonboard = true\nattached = \"plug\"\n";

TEST(PrinterBios, StatusIsConvertedFromThePort) {
    // The expected AH combines bits: 80h not busy, 20h out of paper, 10h selected, 08h error. So
    // out_of_paper gives 80h + 20h + 10h + 08h = B8h, and busy leaves only 10h.
    struct Case {
        const char* attached;
        const char* fault;
        uint8_t ah;
    } cases[] = {
        {"printer", "", 0x90},      {"printer", "off_line", 0x88}, {"printer", "out_of_paper", 0xB8},
        {"printer", "error", 0x98}, {"printer", "busy", 0x10},     {"none", "", 0x30},
    };
    for (const Case& c : cases) {
        TestMachine tm(virtual_profile(kDefaultLpt, std::string("[[parallel]]\nbase = 0x378\nattached = \"") +
                                                        c.attached + "\"\n") +
                       "[faults]\nlpt1 = \"" + (*c.fault ? c.fault : "none") + "\"\n");
        EXPECT_EQ(call(tm.m(), 0x17, 0x0200).ah(), c.ah) << c.attached << " " << c.fault;
    }
}

TEST(PrinterBios, PrintingWaitsForNotBusyAndTimesOut) {
    TestMachine ready(virtual_profile(kDefaultLpt, "[[parallel]]\nbase = 0x378\nattached = \"printer\"\n"));
    // AH=00h prints the character in AL, here 41h; AH=01h below initializes the port.
    EXPECT_EQ(call(ready.m(), 0x17, 0x0041).ah(), 0x90);
    EXPECT_EQ(call(ready.m(), 0x17, 0x0100).ah(), 0x90);
    TestMachine busy(virtual_profile(kDefaultLpt, "[[parallel]]\nbase = 0x378\nattached = \"printer\"\n") +
                     "[faults]\nlpt1 = \"busy\"\n");
    uint64_t t0 = busy.m().now();
    // 11h is the selected bit 10h with the time-out bit 01h.
    EXPECT_EQ(call(busy.m(), 0x17, 0x0041).ah(), 0x11) << "busy and timed out";
    // Measured in nanoseconds of machine time, and only as a lower bound, because the deadline is
    // noticed at the first look after it passes.
    EXPECT_GE(busy.m().now() - t0, 20000000000ull) << "0040:0078's twenty seconds";
}

}  // namespace
}  // namespace pcsim
