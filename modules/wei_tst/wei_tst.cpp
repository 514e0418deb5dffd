// WEI_TST.EXE: the Weitek 4167 coprocessor in three subtests.

#include "modules/wei_tst/wei_engine.hpp"
#include "modules/wei_tst/weimsg.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clfatal.hpp"
#include "window/tmlang.hpp"

namespace {

// Set at the start of program_main; check() reads it when a subtest fails.
const char* const* g_msgs = nullptr;

// Turns an engine's 0 or 1 into the subtest result and reports the failure, with msg as an index
// into the chosen language's texts.
int check(int (*engine)(), int msg, uint16_t error) {
    if (engine() == 0) return kTmSubtestPassed;
    tm_report_error(g_msgs[msg], error, 0);
    return kTmSubtestFailed;
}

int wei_controller_test() {
    return check(wei_controller, kMsgControllerError, 3);
}
int wei_adder_test() {
    // Messages follow the table order but error numbers don't: the adder has 5, the multiplier 4.
    return check(wei_adder, kMsgControllerError + 1, 5);
}
int wei_multiplier_test() {
    return check(wei_multiplier, kMsgControllerError + 2, 4);
}

// The names start empty because the language is known only at run time; program_main fills them
// from the message index beside them.
tm_subtest subtests[] = {
    {"", kMsgController, "WEI_SUBTEST_CONTROLLER", 1, wei_controller_test, 1, 1},
    {"", kMsgController + 1, "WEI_SUBTEST_ADDER", 2, wei_adder_test, 1, 1},
    {"", kMsgController + 2, "WEI_SUBTEST_MULTIPLIER", 3, wei_multiplier_test, 1, 1},
};
constexpr int16_t kSubtests = int16_t(sizeof subtests / sizeof subtests[0]);

// Nothing is left to undo here, since ProtectedWindow restores the machine at the end of each
// check.
void wei_cleanup() {}

// INT 11h with EAX cleared: bit 24 tells the coprocessor.
bool weitek_present() {
    pcsim::Regs r;
    r.eax = 0;
    pcsim::intr(0x11, r);
    return r.eax & (1u << 24);
}

}  // namespace

int program_main(int argc, char** argv) {
    // Must come before tm_init, which takes the program's title from these texts.
    g_msgs = tm_msg_get(wei_lng_msg);
    tm_cleanup_hook_set(wei_cleanup);
    int16_t mode = 0;
    uint16_t unit = 0;
    tm_init(argc, argv, "wei_tst", 12, g_msgs[kMsgWeitek], 1, "WEI_TST  1.60  04/18/91 \n", subtests,
            kSubtests, nullptr, 0, &mode, &unit);
    bool present = weitek_present();
    // These two modes answer before the test for absence below, so a missing coprocessor is
    // reported there as N or 0 and not as an error.
    switch (mode) {
        case kTmConfigLine:
            tm_stdout(tm_format("WEI %s\n", present ? "Y" : "N"));
            tm_exit(0);
        case kTmRegistration:
            tm_register_device(1, present ? 1 : 0, g_msgs[kMsgWeitek]);
            tm_exit(0);
        default:
            break;
    }
    if (!present) {
        for (tm_subtest& t : subtests) t.available = t.selected = 0;
        tm_report_error(g_msgs[kMsgNotPresent], 1, 0);
        tm_exit(2);
    }
    for (tm_subtest& t : subtests) t.name = g_msgs[t.msg];
    tm_exit(tm_run());
}
