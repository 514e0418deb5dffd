// MAN_TST.EXE: the system board's chips and the maker's board registers in sixteen subtests.

#include "modules/man_tst/manint.hpp"
#include "modules/man_tst/manlib.hpp"
#include "modules/man_tst/manmsg.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Positions in subtests[], counted from 0; they must move along when rows are added or reordered.
enum : int { kRefreshIndex = 7, kConfigIndex = 10 };

// The names start out empty and are filled in by program_main once the message table is loaded.
tm_subtest subtests[] = {
    {"", 7, "MAN_SUBTEST_CPU", 1, man_cpu, 1, 1},
    {"", 8, "MAN_SUBTEST_ROM", 2, man_rom, 1, 1},
    {"", 9, "MAN_SUBTEST_PIC", 3, man_pic, 1, 1},
    {"", 10, "MAN_SUBTEST_FAILSAFE", 4, man_failsafe, 1, 1},
    {"", 11, "MAN_SUBTEST_TIMER", 5, man_timer, 1, 1},
    {"", 12, "MAN_SUBTEST_DMA", 6, man_dma, 1, 1},
    {"", 13, "MAN_SUBTEST_DMAFUN", 7, man_dmafun, 1, 0},
    {"", 14, "MAN_SUBTEST_REFRESH", 8, man_refresh, 1, 1},
    {"", 15, "MAN_SUBTEST_CMOS", 9, man_cmos, 1, 1},
    {"", 16, "MAN_SUBTEST_CLOCKCAL", 10, man_clockcal, 1, 1},
    {"", 17, "MAN_SUBTEST_CONFIG", 11, man_config, 1, 0},
    {"", 18, "MAN_SUBTEST_SRAM", 12, man_sram, 1, 1},
    {"", 19, "MAN_SUBTEST_PORTS", 13, man_ports, 1, 1},
    {"", 20, "MAN_SUBTEST_SPEAKER", 14, man_speaker, 1, 1},
    {"", 21, "MAN_SUBTEST_CACHE", 15, man_cache, 1, 1},
    {"", 22, "MAN_SUBTEST_CPR", 16, man_cpr, 1, 1},
};
constexpr int16_t kSubtests = int16_t(sizeof subtests / sizeof subtests[0]);

void man_cleanup() {
    man_event_cancel();
}

}  // namespace

int program_main(int argc, char** argv) {
    // Either of bits 4 and 5 at port C00h takes REFRESH and CONFIG out of the run. This has to
    // happen before tm_init is handed the table.
    if (pcsim::inb(0xC00) & 0x30) {
        subtests[kRefreshIndex].available = 0;
        subtests[kConfigIndex].available = 0;
    }
    // Must come before the first man_msg, which is already needed for the arguments of tm_init.
    module_msgs_load_86(man_lng_msg);
    tm_cleanup_hook_set(man_cleanup);
    int16_t mode = 0;
    uint16_t unit = 0;
    tm_init(argc, argv, "man_tst", 1, man_msg(kMsgMainBoard), 1, "MAN_TST 1.15 02/06/91 \n", subtests,
            kSubtests, nullptr, 0, &mode, &unit);
    // The first two cases have no break: they rely on tm_exit not returning.
    switch (mode) {
        case kTmConfigLine:
            tm_stdout(tm_format("MAN %s\n", "Y"));
            tm_exit(0);
        case kTmRegistration:
            tm_register_device(1, 1, tm_format(man_msg(kMsgMainBoard), 1).c_str());
            tm_exit(0);
        default:
            break;
    }
    // Kept in the shared state because the subtest functions take no arguments and could not be
    // told the mode otherwise.
    man_state().interactive = mode == kTmInteractive;
    // Needed before tm_run, as the table's own names are empty.
    for (tm_subtest& t : subtests) t.name = man_msg(t.msg);
    tm_exit(tm_run());
}
