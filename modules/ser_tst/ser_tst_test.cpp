// Headless runs of SER_TST.EXE in virtual time on machines with plugs, a printer, a 16450 and
// faulted lines, judged by exit code, output, the error log and the printer's capture.
#include "modules/ser_tst/ser_tst.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testfw/tests/module_run.hpp"

namespace {

using pcsim::testing::virtual_profile;

const std::string kCom1 = "base = 0x3F8\nonboard = true\nuart = \"16550a\"\nattached = \"plug\"";
const std::string kCom2 = "base = 0x2F8\nuart = \"16550a\"\nattached = \"plug\"";

using Outcome = tfwtest::ModuleOutcome;

// The names follow the order of the subtest table and leave out the common prefix; only() takes
// them in the same form.
class SerTst : public tfwtest::ModuleRun {
  public:
    explicit SerTst(const std::string& profile = virtual_profile())
        : ModuleRun(SER_TST_EXE, "SER_TST.EXE", "SER_SUBTEST_",
                    {"DATA_PATH", "INTERNAL_LOOPBACK", "RTS_TO_CTS", "DTR_TO_DSR", "EXTERNAL_LOOPBACK",
                     "INTERRUPT", "FIFO", "PRINTER"},
                    profile) {}
};

// /c prints one line for each port the BIOS lists, and SER N when there is none. Asking for the
// absent unit 2 ends with 1 before a subtest starts.
TEST(SerTst, ConfigurationLineAndMissingUnits) {
    SerTst both;
    EXPECT_EQ(both.run({"/c"}).out, "SER 1 Y \r\nSER 2 Y \r\n");
    SerTst none(virtual_profile("[[serial]]\n" + kCom1 + "\n\n[[serial]]\n" + kCom2, ""));
    EXPECT_EQ(none.run({"/c"}).out, "SER N \r\n");
    SerTst com1(virtual_profile("\n[[serial]]\n" + kCom2, ""));
    EXPECT_EQ(com1.run({"/c"}).out, "SER 1 Y \r\n");
    Outcome r = com1.run({"/n", "/2"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("Serial Port #2 Not Configured"), std::string::npos) << r.log;
}

// PRINTER is left out because both ports carry a plug, which printer_test reports as Printer Not
// Connected.
TEST(SerTst, AllButPrinterPassOnAPlugged16550A) {
    SerTst t;
    t.only({"DATA_PATH", "INTERNAL_LOOPBACK", "RTS_TO_CTS", "DTR_TO_DSR", "EXTERNAL_LOOPBACK", "INTERRUPT",
            "FIFO"});
    for (const char* unit : {"/1", "/2"}) {
        Outcome r = t.run({"/n", unit});
        EXPECT_EQ(r.exit_code, 0) << unit << r.log;
        // The same run with no keys scripted: outside interactive mode prompt() returns at once,
        // so nothing waits for one.
        EXPECT_EQ(t.run({"/n", unit}, "").exit_code, 0) << unit << " with the script dry";
    }
    // IIR bits 6 and 7 read 0 once the FIFO is disabled.
    EXPECT_EQ(t.m().in8(0x3FA) & 0xC0, 0) << "the FIFO is off after the FIFO subtest";
}

// Each case breaks one thing on COM1 and runs the subtest that must notice it. Where a text names
// a rate, it is 9600 because the first setting already fails.
TEST(SerTst, FaultsGiveTheirErrors) {
    struct Case {
        const char* fault;
        const char* subtest;
        const char* text;
    } cases[] = {
        {"com1 = \"no_receive\"", "INTERNAL_LOOPBACK", "Receiver Timeout - Baud 9600"},
        {"com1 = \"plug_rts_cts\"", "RTS_TO_CTS", "RTS To CTS Error"},
        {"com1 = \"plug_rts_dcd\"", "RTS_TO_CTS", "RTS To CD Error"},
        {"com1 = \"plug_dtr_dsr\"", "DTR_TO_DSR", "DTR To DSR Error"},
        {"com1 = \"plug_tx_rx\"", "EXTERNAL_LOOPBACK", "Receiver Timeout - Baud 9600"},
        {"com1 = \"no_irq\"", "INTERRUPT", "Receiver Timeout "},
        {"com1 = \"fifo_drop\"", "FIFO", "Receiver Not Ready"},
        {"com1 = \"transmitter_stuck\"", "FIFO", "Transmitter Not Ready"},
        {"uart_stuck = { port = 1, register = \"lcr\", bit = 3, value = 1 }", "DATA_PATH",
         "Line Control Register was - 8  S/B - 0"},
        {"uart_stuck = { port = 1, register = \"rbr\", bit = 6, value = 1 }", "INTERNAL_LOOPBACK",
         "XMT/RCV Data Compare Error- Baud 9600"},
        {"uart_stuck = { port = 1, register = \"line\", bit = 0, value = 1 }", "EXTERNAL_LOOPBACK",
         "XMT/RCV Error- Baud 9600"},
    };
    for (const Case& c : cases) {
        SerTst t(virtual_profile() + "[faults]\n" + c.fault + "\n");
        t.only({c.subtest});
        Outcome r = t.run({"/n", "/1"});
        EXPECT_EQ(r.exit_code, 1) << c.fault;
        // The text must fill a whole log line. This tells the interrupt subtest's bare Receiver
        // Timeout from the loop-back ones, which append the rate.
        EXPECT_NE(r.log.find(std::string("\r\n") + c.text + "\r\n"), std::string::npos) << c.fault << "\n"
                                                                                        << r.log;
    }
}

TEST(SerTst, A16450FailsFifoAndLeavesTheRegisterOff) {
    SerTst t(virtual_profile(kCom1, "base = 0x3F8\nonboard = true\nuart = \"16450\"\nattached = \"plug\""));
    t.only({"FIFO"});
    Outcome r = t.run({"/n", "/1"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("FIFO Not Detected"), std::string::npos) << r.log;
    // 01h is no interrupt pending with bits 6 and 7 clear.
    EXPECT_EQ(t.m().in8(0x3FA), 0x01);
}

TEST(SerTst, PrinterPrintsSixteenLinesAndThePlugIsNoPrinter) {
    SerTst t(virtual_profile(kCom2, "base = 0x2F8\nuart = \"16550a\"\nattached = \"printer\""));
    t.only({"PRINTER"});
    Outcome r = t.run({"/n", "/2"});
    EXPECT_EQ(r.exit_code, 0) << r.log;
    std::ifstream f(t.dir() + "/com2.out", std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    std::string want;
    // Rebuilds printer_test's pattern: 16 lines of 80 characters plus CR and LF, 1312 bytes in
    // all.
    for (int k = 32; k < 48; ++k) {
        for (int i = 0; i < 80; ++i) want += char(k + i);
        want += "\r\n";
    }
    EXPECT_EQ(got.str(), want);
    // Unit 1 of the same machine still has the plug, which returns the first character sent and so
    // gives itself away.
    Outcome plug = t.run({"/n", "/1"});
    EXPECT_EQ(plug.exit_code, 1);
    EXPECT_NE(plug.log.find("Printer Not Connected"), std::string::npos) << plug.log;
}

TEST(SerTst, CtrlBreakEndsTheRunAndTheFifoGoesOff) {
    SerTst t;
    t.only({"FIFO"});
    const uint8_t mask = t.m().in8(0x21);
    // Turns the FIFO on beforehand. The break comes at the jumper prompt, before fifo_test touches
    // the port, so the 01h read afterwards shows that the cleanup hook ran.
    t.m().out8(0x3FA, 0x01);
    Outcome r = t.run({"/i", "/1"}, "Down Enter Break");  // at the jumper prompt
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(t.m().in8(0x3FA), 0x01) << "FIFO off";
    EXPECT_EQ(t.m().in8(0x21), mask);
    EXPECT_EQ(t.vectors_left_changed(), "");
    // The same machine then runs again, to show that the break left nothing behind that disturbs
    // the subtests, the vectors or the interrupt mask.
    t.only({"DATA_PATH", "INTERRUPT", "FIFO"});
    Outcome whole = t.run({"/n", "/1"});
    EXPECT_EQ(whole.exit_code, 0) << whole.log;
    EXPECT_EQ(t.vectors_left_changed(), "");
    EXPECT_EQ(t.m().in8(0x21), mask);
}

TEST(SerTst, PrinterInitialisationByte) {
    // F3h is 111 10 0 11: rate 7, parity code 2 (none), one stop bit, eight data bits.
    EXPECT_EQ(ser_printer_init_byte(7, 2, 0, 1), 0xF3) << "the defaults";
    EXPECT_EQ((ser_printer_init_byte(7, 1, 0, 1) >> 3) & 3, 1) << "ODD";
    // 9Fh is 100 11 1 11: rate 4 (1200), even parity, two stop bits, eight data bits.
    EXPECT_EQ(ser_printer_init_byte(4, 3, 1, 1), 0x9F);
}

}  // namespace
