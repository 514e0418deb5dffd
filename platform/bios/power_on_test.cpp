// The power-on check and its log on a test machine.

#include <gtest/gtest.h>

#include "platform/bios/cmos_ports.hpp"
#include "platform/bios/power_on_check.hpp"
#include "platform/bios/power_on_log.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/machine/error.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using pcsim::testing::TestMachine;
using pcsim::testing::virtual_profile;

// Drops the texts, so that a test can compare codes and their order alone.
std::vector<PowerOnCode> codes_of(const std::vector<PowerOnError>& errors) {
    std::vector<PowerOnCode> out;
    for (const PowerOnError& e : errors) out.push_back(e.code);
    return out;
}

TEST(PowerOnCheck, AHealthyMachineHasNoErrors) {
    TestMachine t;
    EXPECT_TRUE(power_on_check(t.m()).empty());
}

TEST(PowerOnCheck, CmosStatusAndChecksumAndPlantedErrorsInOrder) {
    // The second section has no text and uses the largest major number, 255.
    TestMachine t(virtual_profile() +
                  "\n[[faults.post_error]]\ncode = \"2-01\"\ntext = \"Memory parity\"\n"
                  "\n[[faults.post_error]]\ncode = \"255-0\"\n");
    cmos_port_write(t.m(), kCmosDiagnostic, kCmosDiagPowerLost);
    // Flipping one bit of the stored sum makes it wrong whatever value the image holds.
    cmos_port_write(t.m(), kCmosChecksum, uint8_t(cmos_port_read(t.m(), kCmosChecksum) ^ 0x01));
    std::vector<PowerOnError> errors = power_on_check(t.m());
    // Detected errors come first, power before checksum, then the planted ones in profile order;
    // "2-01" is read as the numbers 2 and 1.
    EXPECT_EQ(codes_of(errors), (std::vector<PowerOnCode>{{1, 62}, {1, 63}, {2, 1}, {255, 0}}));
    EXPECT_EQ(errors[2].text, "Memory parity");
}

// Each machine kind checks its own checksum: a wrong one logs 1-63 and sets 0Eh bit 6, which the
// next check still finds.
TEST(PowerOnCheck, TheChecksumOfTheMachineKindDecides) {
    struct Case {
        const char* name;
        bool eisa;
        uint8_t damaged;  // register changed after the power-on image, 0 for none
        uint8_t diagnostic;
        std::vector<PowerOnCode> want;
        uint8_t diagnostic_after;
    };
    // Register 20h lies inside the EISA sum, 31h is the last byte under the CRC, and 34h lies just
    // past the stored CRC. An expected C0h is the power-lost bit 80h kept beside the new checksum
    // bit 40h.
    const Case cases[] = {
        {"EisaHealthy", true, 0, 0x00, {}, 0x00},
        {"EisaSumWrong", true, 0x2F, 0x00, {{1, 63}}, 0x40},
        {"EisaCrcBytesNotLookedAt", true, 0x33, 0x00, {}, 0x00},
        {"EisaBit6AloneStillCounts", true, 0, 0x40, {{1, 63}}, 0x40},
        {"EisaPowerLostAndSumWrong", true, 0x20, 0x80, {{1, 62}, {1, 63}}, 0xC0},
        {"NoEisaHealthy", false, 0, 0x00, {}, 0x00},
        {"NoEisaCrcWrong", false, 0x33, 0x00, {{1, 63}}, 0x40},
        {"NoEisaByteUnderTheCrcOnly", false, 0x31, 0x00, {{1, 63}}, 0x40},
        {"NoEisaSumBytesCountInTheCrc", false, 0x2F, 0x00, {{1, 63}}, 0x40},
        {"NoEisaBytePastTheCrcNotLookedAt", false, 0x34, 0x00, {}, 0x00},
    };
    for (const Case& c : cases) {
        // A new machine for each case, so a damaged register or a set status bit does not carry
        // over.
        TestMachine t(c.eisa ? virtual_profile() : virtual_profile("eisa = true", "eisa = false"));
        if (c.damaged) cmos_port_write(t.m(), c.damaged, uint8_t(cmos_port_read(t.m(), c.damaged) ^ 0x01));
        // Written after the damage and before the check, so the status starts from the case's
        // value.
        cmos_port_write(t.m(), 0x0E, c.diagnostic);
        EXPECT_EQ(codes_of(power_on_check(t.m())), c.want) << c.name;
        EXPECT_EQ(cmos_port_read(t.m(), 0x0E), c.diagnostic_after) << c.name;
        // The second check runs on the status the first one left, and must find the same number of
        // errors.
        EXPECT_EQ(codes_of(power_on_check(t.m())).size(), c.want.size()) << c.name << ": the bit stays";
    }
}

TEST(PowerOnCheck, APlantedCodeMustReadMajorDashMinor) {
    // In turn: no dash, an empty minor, an empty major, a minor past 255, a major that is no
    // number, and a minor with characters after its first digit.
    for (const char* code : {"201", "2-", "-1", "2-256", "a-1", "2-0x1"}) {
        TestMachine t(virtual_profile() + "\n[[faults.post_error]]\ncode = \"" + code + "\"\n");
        EXPECT_THROW(power_on_check(t.m()), MachineError) << code;
    }
}

TEST(PowerOnLog, HoldsEightCodesAsMinorThenMajor) {
    TestMachine t;
    std::vector<PowerOnCode> many;
    // Gives 1-0, 2-10, 3-20 and so on to 10-90; the last two exceed the capacity and must be
    // dropped.
    for (uint8_t i = 0; i < 10; ++i) many.push_back({uint8_t(i + 1), uint8_t(i * 10)});
    write_power_on_log(t.m(), many);
    EXPECT_EQ(read_power_on_log(t.m()), std::vector<PowerOnCode>(many.begin(), many.begin() + 8));
    EXPECT_EQ(t.m().mem().read8(kPowerOnLogCount.linear()), 8);
    EXPECT_EQ(t.m().mem().read8(kPowerOnLogCodes.linear() + 2), 10);  // the second code's minor
    EXPECT_EQ(t.m().mem().read8(kPowerOnLogCodes.linear() + 3), 2);   // and its major
    // An empty list must reset the count, although eight codes were stored just before.
    write_power_on_log(t.m(), {});
    EXPECT_TRUE(read_power_on_log(t.m()).empty());
}

TEST(PowerOnLog, Int15Function21ReportsIt) {
    TestMachine t;
    const PowerOnCode codes[] = {{1, 62}, {1, 63}};
    write_power_on_log(t.m(), codes);
    Regs r;
    r.set_ax(0x2100);
    // Carry is set beforehand, so finding it clear shows that the call itself cleared it.
    r.set_cf(true);
    t.m().intr(0x15, r);
    EXPECT_FALSE(r.cf());
    // BX returns the number of codes and ES:DI the address of the first, which is the log itself
    // in the data area.
    EXPECT_EQ(r.bx(), 2);
    EXPECT_EQ(r.es, 0x40);
    EXPECT_EQ(r.di(), 0xE2);
    EXPECT_EQ(t.m().peek8({r.es, uint16_t(r.di() + 1)}), 1) << "the first code's major";
    EXPECT_EQ(t.m().peek8({r.es, r.di()}), 62) << "and its minor";
}

}  // namespace
}  // namespace pcsim
