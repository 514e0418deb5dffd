// MON_TST.EXE: screens on which the operator judges the monitor: linearity, colour fields, a
// cross-hatch with a circle, white borders in three VGA graphics modes and in 1024 x 768.
#include "modules/mon_tst/mon_tst.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/clcolor.hpp"
#include "console/clvideo.hpp"
#include "modules/vid_tst/vid_fills.hpp"
#include "platform/runtime/program.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"

// Runs the monitor module and holds what its screens share: the state object, line drawing and the
// prompt. program_main() loads the texts, lets tm_init() determine the mode, then prints the
// configuration line, registers the device or goes on to mon_run(), which detects the hardware and
// starts the subtests. The single static state returned here carries texts, configuration and last
// verdict between this code and the screens.
mon_state& mon() {
    static mon_state s;
    return s;
}

void mon_rows_clear(int first_row, int first_column, int rows, int columns) {
    for (int row = first_row; row < first_row + rows; ++row) {
        for (int column = first_column; column < first_column + columns; ++column) {
            cl_char_attr_put(' ', 0x07, row, column);
        }
    }
}

// Both ends are drawn. bios_pixel_put() takes the row before the column.
void mon_hline(int x_from, int x_to, int y, uint8_t colour) {
    for (int x = x_from; x <= x_to; ++x) bios_pixel_put(y, x, colour);
}

void mon_vline(int x, int y_from, int y_to, uint8_t colour) {
    for (int y = y_from; y <= y_to; ++y) bios_pixel_put(y, x, colour);
}

int mon_prompt(const char* text) {
    mon_state& s = mon();
    const int length = int(std::strlen(text));
    const int width = std::max(length, int(std::strlen(s.msg[kMonAnswer]))) + 3;
    const int rows = cl_vrows_get();
    // Centres the text over the answer line. For "CHECK LINEARITY" (15) and the English answer
    // (42) the width is 45 and the column 22 - 7 = 15.
    const int column = width / 2 - (length - 1) / 2;
    if (s.cfg.interactive) {
        mon_rows_clear(rows - 5, 1, 4, width);
        cl_str_attr_put(text, 0x07, rows - 4, column);
        cl_str_attr_put(s.msg[kMonAnswer], 0x07, rows - 3, 2);
        s.last_result = vid_verdict();
    } else {
        mon_rows_clear(rows - 4, 1, 3, width);
        cl_str_attr_put(text, 0x07, rows - 3, column);
        cl_delay(2000);
        s.last_result = 1;
    }
    return s.last_result;
}

namespace {

// The names start empty because the language is known only at run time; mon_run() fills them from
// the message numbers in the second column.
tm_subtest subtests[] = {
    {"", 2, "MON_SUBTEST_LINEARITY", 1, mon_linearity, 1, 1},
    {"", 3, "MON_SUBTEST_COLOR", 2, mon_color, 1, 1},
    {"", 4, "MON_SUBTEST_HATCH", 3, mon_hatch, 1, 1},
    {"", 5, "MON_SUBTEST_200", 4, mon_200, 1, 1},
    {"", 6, "MON_SUBTEST_350", 5, mon_350, 1, 1},
    {"", 7, "MON_SUBTEST_480", 6, mon_480, 1, 1},
    {"", 8, "MON_SUBTEST_768", 7, mon_768, 1, 1},
};
constexpr int16_t kSubtests = 7;
// Index of the 1024 x 768 row; it must follow that row if the table is reordered.
constexpr int kSubtest768 = 6;

// Every subtest puts back what it changed.
void mon_cleanup() {}

void mon_config_line() {
    mon_state& s = mon();
    std::string line = "MON  Y - ";
    line += tm_format("%s", s.msg[cl_mono_monitor() ? kMonMono : kMonColour]);
    // Identification must come before the chip flags are read. If neither flag is set, the line
    // ends after the monitor type.
    ct_chip_identify(&s.cfg);
    if (s.cfg.ct451)
        line += tm_format(s.msg[kMonChipSet], " - 82C451");
    else if (s.cfg.ct452)
        line += tm_format(s.msg[kMonChipSet], " - 82C452");
    tm_stdout(line + "\n");
}

void mon_setup_detect() {
    vid_setup_port_detect(&mon().cfg);
}

void mon_run() {
    mon_state& s = mon();
    ct_chip_identify(&s.cfg);
    for (tm_subtest& t : subtests) t.name = s.msg[t.msg];
    eisa_video_board_scan(&s.cfg);
    // The setup port is probed only when the scan found no EISA board.
    if (!s.cfg.eisa_board) mon_setup_detect();
    // Must precede tm_run(), and needs the flags gathered above: without a 452 chip, a colour
    // monitor and board_b clear, this subtest is withdrawn.
    if (!(s.cfg.ct452 && s.cfg.color && !s.cfg.board_b)) subtests[kSubtest768].available = 0;
    tm_exit(tm_run());
}

}  // namespace

int program_main(int argc, char** argv) {
    mon_state& s = mon();
    // The texts must be loaded first, since tm_init() is already given the device name from them.
    module_msgs_load(mon_lng_msg, &s.msg);
    tm_cleanup_hook_set(mon_cleanup);
    int16_t mode = 0;
    uint16_t unit = 0;
    tm_init(argc, argv, "mon_tst", 17, s.msg[kMonDevice], 1, "MON_TST  1.70  04/18/91 \n", subtests,
            kSubtests, nullptr, 0, &mode, &unit);
    if (mode == kTmConfigLine) {
        mon_config_line();
        tm_exit(0);
    }
    if (mode == kTmRegistration) {
        tm_register_device(1, 1, s.msg[kMonDevice]);
        tm_exit(0);
    }
    // mode is valid only after tm_init() has filled it, and the screens read this flag to choose
    // between asking the operator and a timed display.
    s.cfg.interactive = mode == kTmInteractive;
    mon_run();
    return 0;
}
