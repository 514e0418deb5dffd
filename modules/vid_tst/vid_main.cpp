// VID_TST.EXE: the video test module's entry, detection, subtest table and configuration line.

#include "console/clcmos.hpp"
#include "console/clcolor.hpp"
#include "modules/vid_tst/vid_tst.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"

namespace {

// Lists the subtests for the framework and decides which of them this machine can run. The entry
// point loads the messages, lets the framework parse the arguments into a mode, and then prints a
// configuration line, registers the device or runs the tests. A run first probes the hardware into
// the shared configuration, then clears the available flag of rows that don't apply, and only then
// starts the framework's loop.
tm_subtest subtests[] = {
    {"", kVmDacTest, "VID_SUBTEST_DAC", 1, vid_dac_test, 1, 1},
    {"", kVmSeqTest, "VID_SUBTEST_SEQ", 2, vid_seq_test, 1, 1},
    {"", kVmGraphTest, "VID_SUBTEST_GRAPH_REG", 3, vid_graph_test, 1, 1},
    {"", kVmAttrRegTest, "VID_SUBTEST_ATTR_REG", 4, vid_attr_reg_test, 1, 1},
    {"", kVmGenTest, "VID_SUBTEST_GEN_REG", 5, vid_gen_reg_test, 1, 1},
    {"", kVmCrtTest, "VID_SUBTEST_CRT", 6, vid_crt_test, 1, 1},
    {"", kVmExtTest, "VID_SUBTEST_EVGA", 7, vid_ext_reg_test, 1, 1},
    {"", kVmVramTest, "VID_SUBTEST_VRAM", 8, vid_vram_test, 1, 1},
    {"", kVmIrqTest, "VID_SUBTEST_INTERRUPT", 9, vid_irq_test, 1, 1},
    {"", kVmModeTest, "VID_SUBTEST_MODE", 10, vid_mode_test, 1, 1},
    {"", kVmXmodeTest, "VID_SUBTEST_XMODE", 11, vid_xmode_test, 1, 1},
    {"", kVmFontTest, "VID_SUBTEST_FONT", 12, vid_font_test, 1, 1},
    {"", kVmAttrTest, "VID_SUBTEST_ATTRIBUTE", 13, vid_attribute_test, 1, 1},
    {"", kVmColourTest, "VID_SUBTEST_COLOR", 14, vid_color_test, 1, 1},
    {"", 80, "VID_SUBTEST_PATTERN", 15, vid_pattern_test, 1, 1},
    {"", kVmDamTest, "VID_SUBTEST_DAM", 16, vid_dam_test, 1, 1},
};
// Must equal the number of rows above, as it is passed to tm_init with the table.
constexpr int16_t kSubtests = 16;

// Zero-based rows of the table, one less than the number in its fourth column: the interrupt test
// is number 9 but row 8. Moving a row means changing these.
enum : int { kSubtestExtRegs = 6, kSubtestIrq = 8, kSubtestXmode = 10, kSubtestDam = 15 };

void vid_cleanup() {}

void vid_print_config() {
    vid_config& cfg = vid().cfg;
    std::string line = "VID  Y - ";
    line += vid_msg_text(cl_mono_monitor() ? kVmMono : kVmColour);
    // This mode never reaches vid_run, so the chip is identified here too; with neither chip the
    // line ends after the monitor type.
    ct_chip_identify(&cfg);
    if (cfg.ct451)
        line += tm_format(vid_msg_text(kVmChipSet), " - 82C451");
    else if (cfg.ct452)
        line += tm_format(vid_msg_text(kVmChipSet), " - 82C452");
    tm_stdout(line + "\n");
}

void vid_run() {
    vid_config& cfg = vid().cfg;
    ct_chip_identify(&cfg);
    eisa_video_board_scan(&cfg);
    // The port is looked for only when the scan found no EISA board.
    if (!cfg.eisa_board) vid_setup_port_detect(&cfg);
    // Asked only with an operator present and bit 5 of CMOS byte 1Dh clear; a refusal ends the
    // program with code 1.
    if (cfg.interactive && cfg.eisa_board && !(cl_cmos_get(0x1D) & 0x20)) {
        const char* lines[] = {vid_msg_text(kVmShadow1), vid_msg_text(kVmShadow2), vid_msg_text(kVmShadow3)};
        if (!tm_warning_ask_lines(lines, 3)) tm_exit(1);
    }
    // The names can't stand in the static table because the message texts are loaded only in
    // program_main.
    for (tm_subtest& t : subtests) t.name = vid_msg_text(t.msg);
    if (!cfg.ct451 && !cfg.ct452) {
        subtests[kSubtestExtRegs].available = 0;
        subtests[kSubtestIrq].available = 0;
    }
    // Needs the 82C452; a board_a or EISA board also needs colour, and board_b rules it out.
    const bool xmode =
        cfg.ct452 && !(cfg.board_a && !cfg.color) && !(cfg.eisa_board && !cfg.color) && !cfg.board_b;
    if (!xmode) subtests[kSubtestXmode].available = 0;
    if (!(cfg.video_board && cfg.color)) subtests[kSubtestDam].available = 0;
    tm_exit(tm_run());
}

}  // namespace

int program_main(int argc, char** argv) {
    // Comes first because the title passed to tm_init is already a loaded message.
    module_msgs_load(vid_lng_msg, &vid().msgs);
    tm_cleanup_hook_set(vid_cleanup);
    int16_t mode = 0;
    uint16_t unit = 0;
    tm_init(argc, argv, "vid_tst", 6, vid_msg_text(kVmVideo), 1, "VID_TST 2.60  04/18/91", subtests,
            kSubtests, nullptr, 0, &mode, &unit);
    // The first two cases have no break and rely on tm_exit not returning.
    switch (mode) {
        case kTmConfigLine:
            vid_print_config();
            tm_exit(0);
        case kTmRegistration:
            tm_register_device(1, 1, vid_msg_text(kVmVideo));
            tm_exit(0);
        case kTmInteractive:
            vid().cfg.interactive = 1;
            vid_run();
            break;
        default:
            vid().cfg.interactive = 0;
            vid_run();
            break;
    }
    return 0;
}
