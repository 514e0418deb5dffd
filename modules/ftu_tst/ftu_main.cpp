// FTU_TST.EXE: the entry, the subtest and parameter tables, /c and /m.

#include "modules/ftu_tst/ftu_msgs.hpp"
#include "modules/ftu_tst/ftu_tst.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/tmlang.hpp"

namespace {

// The number after the empty name is the index of the subtest's title in the text tables, and
// program_main fills the name from it. These indexes do not rise with the subtest number: subtest
// 8 uses text 23, and subtest 12 uses 50 while 13 uses 47. The row count is passed to tm_init as a
// literal 14, so adding or removing a row means changing that call as well.
tm_subtest subtests[] = {
    {"", 4, "FTU_SUBTEST_SUBTEST_1", 1, ftu_online, 1, 1},
    {"", 6, "FTU_SUBTEST_SUBTEST_2", 2, ftu_cartridge, 1, 1},
    {"", 12, "FTU_SUBTEST_SUBTEST_3", 3, ftu_format_check, 1, 1},
    {"", 30, "FTU_SUBTEST_SUBTEST_4", 4, ftu_head_motion, 1, 1},
    {"", 31, "FTU_SUBTEST_SUBTEST_5", 5, ftu_last_tracks, 1, 1},
    {"", 33, "FTU_SUBTEST_SUBTEST_6", 6, ftu_eot_sensor, 1, 1},
    {"", 35, "FTU_SUBTEST_SUBTEST_7", 7, ftu_bot_sensor, 1, 1},
    {"", 23, "FTU_SUBTEST_SUBTEST_8", 8, ftu_header_test, 1, 1},
    {"", 25, "FTU_SUBTEST_SUBTEST_9", 9, ftu_protect_switch, 1, 1},
    {"", 37, "FTU_SUBTEST_SUBTEST_10", 10, ftu_servo_write_check, 1, 1},
    {"", 40, "FTU_SUBTEST_SUBTEST_11", 11, ftu_tape_write, 1, 1},
    {"", 50, "FTU_SUBTEST_SUBTEST_12", 12, ftu_write_read_track, 1, 1},
    {"", 47, "FTU_SUBTEST_SUBTEST_13", 13, ftu_format_read_track, 1, 1},
    {"", 56, "FTU_SUBTEST_SUBTEST_14", 14, ftu_servo_track0, 1, 0},
};

tm_choice_item patterns[] = {{"6DB6", 0, "6DB6"}, {"AA", 1, "AA"}, {"FF", 2, "FF"}};
// The 3 has to match the number of entries in patterns. The subtests reach this object through the
// state's pattern pointer, so a choice made in the framework is seen there without copying.
tm_choice_value pattern{patterns, 3, 0};
// The limits 0 and 31 are also written out in text 61, the prompt for this parameter, in all five
// languages.
tm_number_value track_number{0, 31, 2};
// Names are filled in at run time from texts 65 and 61, as for the subtests, and the row count is
// again a literal in the tm_init call.
tm_param params[] = {
    {"", 65, "FTU_PARAM_DATA_PATTERN", 1, &tm_choice_type, &pattern},
    {"", 61, "FTU_PARAM_TRACK_NUMBER", 1, &tm_number_type, &track_number},
};

}  // namespace

int program_main(int argc, char** argv) {
    FtuState& s = ftu();
    // The text table has to be in place first, because the argument list of tm_init already asks
    // for text 1.
    s.msgs = tm_msg_get(ftu_lng_msg);
    tm_cleanup_hook_set(ftu_cleanup);
    // tm_init receives the addresses of mode and unit_arg, so the mode tests below make sense only
    // after this call. The 14 and the 2 are the lengths of subtests and params.
    tm_init(argc, argv, "ftu_tst", 13, ftu_msg(1), 1, "FTU_TST 1.09 04/17/91\n", subtests, 14, params, 2,
            &s.mode, &s.unit_arg);
    // This mode answers with one line on standard output and runs no subtest. The exit code is 0
    // whether or not a drive is found, so a caller has to read the Y or N.
    if (s.mode == kTmConfigLine) {
        bool found = ftu_detect();
        tm_stdout(found ? "FTU Y" : "FTU N");
        ftu_cleanup();
        tm_exit(0);
    }
    // Registers one device or none under the name in text 1. The exit code is again 0 in both
    // cases.
    if (s.mode == kTmRegistration) {
        bool found = ftu_detect();
        tm_register_device(1, found ? 1 : 0, ftu_msg(1));
        ftu_cleanup();
        tm_exit(0);
    }
    s.interactive = s.mode == kTmInteractive;
    // The state keeps pointers to the file's own value objects, which live as long as the program,
    // so later changes to the parameters are visible through it.
    s.pattern = &pattern;
    s.track_param = &track_number;
    // The titles are set before tm_run is called; the two query modes above have left by now and
    // do without them.
    for (tm_subtest& t : subtests) t.name = ftu_msg(t.msg);
    for (tm_param& p : params) p.name = ftu_msg(p.msg);
    // Without a drive the run ends here with exit code 2 and tm_run is never called. Cleanup still
    // comes before the exit, as on the other paths.
    if (!ftu_detect()) {
        tm_report_error(tm_format(ftu_msg(2), int(s.unit_arg)).c_str(), 0, 0);
        ftu_cleanup();
        tm_exit(2);
    }
    // The result is kept so that cleanup can run before it is handed on as the exit code.
    int result = tm_run();
    ftu_cleanup();
    tm_exit(result);
}
