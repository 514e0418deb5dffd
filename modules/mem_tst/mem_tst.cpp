// MEM_TST.EXE: base memory and extended memory in five subtests over one engine.

#include "apps/testhub/screen_save.hpp"
#include "console/clvideo.hpp"
#include "modules/mem_tst/mem_engine.hpp"
#include "modules/mem_tst/memmsg.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"
#include "window/tmlang.hpp"

namespace {

const char* const* g_msgs = nullptr;
bool g_interactive = false;

// progress_address writes its eight digits from screen column 21 and progress_marks its marks from
// column 20. Here the digits begin at character 17 and the stars at character 16, so the text has
// to start at column 4.
const char* const kWindowText[] = {"Testing Location 00000000H", "Testing Location 00000000H",
                                   "Testing Location 00000000H", "Still testing   ********  ",
                                   "Still testing   ********  "};

void report(uint16_t status, uint32_t location, uint32_t read, uint32_t written) {
    // The status must not be 0, or the search would find no bit to stop at. Status 0x084 has bits
    // 2 and 7 set: bit 2 is reported, as code 3 with the third message.
    int bit = 0;
    while (!(status & (1u << bit))) ++bit;
    std::string text = g_msgs[kMsgBaseError + bit];
    // Bit 8, no extended memory, has no address or values to show.
    if (bit <= 7)
        text += tm_format(g_msgs[kMsgLocation], (unsigned long)location, (unsigned long)written,
                          (unsigned long)read);
    tm_report_error(text.c_str(), uint16_t(bit + 1), 0);
}

int run_subtest(int n) {
    uint8_t mode = cl_vmode_get();
    saved_screen saved;
    // Mode 3 is needed because the engine draws straight into text memory at 0xB8000. In
    // interactive runs the mode is left as it is.
    bool switched = !g_interactive && mode != 3;
    if (switched) {
        screen_save(&saved);
        cl_vmode_put(3);
    }
    cl_curs_off();
    cl_win* w = cl_win_open(1, 5, 1, 34, 0x17);
    cl_win_str_put(w, kWindowText[n - 1], cl_win_attr_get(w), 2, 3);
    uint32_t location = 0, read = 0, written = 0;
    int status = mem_engine(n, &location, &read, &written);
    int result = kTmSubtestPassed;
    if (status != 0) {
        report(uint16_t(status), location, read, written);
        result = kTmSubtestFailed;
    }
    cl_win_close(w);
    if (switched) {
        // The mode goes back first, so the saved contents land in the mode they were taken in.
        cl_vmode_put(mode);
        screen_restore(&saved);
    }
    return result;
}

int mem_address() {
    return run_subtest(1);
}
int mem_pattern() {
    return run_subtest(2);
}
int mem_marching() {
    return run_subtest(3);
}
int mem_busnoise() {
    return run_subtest(4);
}
int mem_refresh() {
    return run_subtest(5);
}

// The names stay empty until program_main fills them in from the message ids, as g_msgs is not set
// before it runs.
tm_subtest subtests[] = {
    {"", kMsgAddressing, "MEM_SUBTEST_ADDRESS", 1, mem_address, 1, 1},
    {"", kMsgAddressing + 1, "MEM_SUBTEST_PATTERN", 2, mem_pattern, 1, 1},
    {"", kMsgAddressing + 2, "MEM_SUBTEST_MARCHING", 3, mem_marching, 1, 0},
    {"", kMsgAddressing + 3, "MEM_SUBTEST_BUSNOISE", 4, mem_busnoise, 1, 0},
    {"", kMsgAddressing + 4, "MEM_SUBTEST_REFRESH", 5, mem_refresh, 1, 0},
};
constexpr int16_t kSubtests = int16_t(sizeof subtests / sizeof subtests[0]);

void mem_cleanup() {}

}  // namespace

int program_main(int argc, char** argv) {
    g_msgs = tm_msg_get(mem_lng_msg);
    tm_cleanup_hook_set(mem_cleanup);
    int16_t mode = 0;
    uint16_t unit = 0;
    tm_init(argc, argv, "mem_tst", 2, g_msgs[kMsgMemoryTest], 1, "MEM_TST  1.60  04/18/91\n", subtests,
            kSubtests, nullptr, 0, &mode, &unit);
    // The first two cases have no break and rely on tm_exit not returning.
    switch (mode) {
        case kTmConfigLine: {
            uint32_t unused = 0;
            // The three outputs can share one variable, as the size-only call returns before it
            // writes them.
            int mb = mem_engine(kMemSizeOnly, &unused, &unused, &unused);
            tm_stdout(mb < 0 ? std::string("MEM N\n") : tm_format("MEM %s %d%s\n", "Y", mb, "MB"));
            tm_exit(0);
        }
        case kTmRegistration:
            tm_register_device(1, 1, g_msgs[kMsgMemory]);
            tm_exit(0);
        default:
            break;
    }
    g_interactive = mode == kTmInteractive;
    for (tm_subtest& t : subtests) t.name = g_msgs[t.msg];
    tm_exit(tm_run());
}
