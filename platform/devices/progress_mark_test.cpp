// Which port accesses show that a program works (the machine's progress mark): writes to devices,
// except the chips programs poll or touch while they wait; never a read.
#include <gtest/gtest.h>

#include "platform/machine/machine.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

using testing::TestMachine;

TEST(ProgressMark, PortWritesOfWorkingDevicesOnly) {
    struct Case {
        const char* what;
        bool write;
        uint16_t port;
        uint8_t value;
        bool progress;
    } cases[] = {
        {"a DAC colour", true, 0x3C9, 0x10, true},
        {"the DAC's write index", true, 0x3C8, 0x01, false},
        {"a CRTC register (the cursor)", true, 0x3D4, 0x0E, false},
        {"the retrace status", false, 0x3DA, 0, false},
        {"the timer programmed", true, 0x43, 0xB6, true},
        {"the timer read", false, 0x40, 0, false},
        {"the interrupt mask", true, 0x21, 0xB8, false},
        {"CMOS", true, 0x70, 0x0E, false},
        {"the keyboard's status", false, 0x64, 0, false},
        {"a byte sent on COM1", true, 0x3F8, 0x41, true},
        {"COM1's line status", false, 0x3FD, 0, false},
        {"the console board's link", true, 0xCF8, 0x55, false},
        {"a printer port's data", true, 0x378, 0x41, true},
    };
    TestMachine tm;
    Machine& m = tm.m();
    for (const Case& c : cases) {
        const uint64_t before = m.progress_mark();
        if (c.write)
            m.out8(c.port, c.value);
        else
            (void)m.in8(c.port);
        EXPECT_EQ(m.progress_mark() != before, c.progress) << c.what;
    }
}

}  // namespace
}  // namespace pcsim
