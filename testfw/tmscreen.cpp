/*
 * Draws the interactive test screen and runs the checked subtests from it. A loop acts on the
 * field under the cursor each time the menu returns: one field opens the parameter editor, another
 * starts a run, and Esc leaves. The field numbers saved while the menu is built tie the two halves
 * together, since a run reads its check marks and writes its progress through them. The module
 * record carries the current subtest and cycle while a run is under way.
 */
#include <cstring>
#include <string>
#include <vector>

#include "console/clkb.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmrun_internal.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtext.hpp"
#include "window/clcons.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"

namespace {

// Keeps a cycle's results on view for a while, because the next cycle blanks the status of every
// row as it starts.
constexpr int kCyclePauseMs = 2000;

// Only available subtests get a row, so a row's position can differ from its table index:
// available flags 1, 0, 1 give two rows with indexes 0 and 2.
struct screen_row {
    int check_field;
    int status_field;
    int index;  // in the subtest table
};

struct test_screen {
    cl_menu* menu = nullptr;
    int params_field = 0, begin_field = 0, cycle_field = 0, count_field = 0, status_field = 0;
    std::vector<screen_row> rows;
};

int add_text(cl_menu* menu, int row, int column, int width, const std::string& text) {
    return cl_menu_field_add(menu, row, column, width, 0, 0, 0, 0, text.c_str());
}

test_screen build_screen(tm_subtest* subtests, int count, const char* device, uint16_t unit) {
    test_screen s;
    int available = 0;
    for (int i = 0; i < count; ++i) available += subtests[i].available ? 1 : 0;
    // The menu takes available + 8 rows. Five subtests give top 6 and bottom 18, which leaves six
    // rows above and below on a 25-row screen; 17 subtests give 0 and 24, the full height.
    int top = (17 - available) / 2;
    s.menu = cl_menu_create(top, top + available + 7, 0, 79, cl_norm_color_get());
    // The unit number is dropped only when the highest unit is 1; a highest unit of 0, meaning no
    // limit, still shows it.
    std::string title = tm_mod().max_unit == 1
                            ? tm_format("%s:  %s", tm_text(kTmTestModule), device)
                            : tm_format("%s:  %s %d", tm_text(kTmTestModule), device, int(unit));
    add_text(s.menu, 1, cl_ctr_offset(title.c_str(), 80), int(title.size()), title);

    s.params_field =
        cl_menu_field_add(s.menu, 3, 1, 59, 1, 1, 0, 0, tm_format(" %s ", tm_text(kTmSetParams)).c_str());
    add_text(s.menu, 3, 43, 18, tm_text(kTmTestCycle));
    s.cycle_field = add_text(s.menu, 3, 62, 5, "1");
    add_text(s.menu, 3, 68, 5, tm_text(kTmOf));
    // Five columns are enough for 32767, the upper limit of the framework's test-cycles parameter.
    s.count_field = add_text(s.menu, 3, 74, 5, tm_format("%-ld", long(tm_cycle_count())));

    s.begin_field =
        cl_menu_field_add(s.menu, 4, 1, 59, 1, 1, 0, 0, tm_format(" %s ", tm_text(kTmBeginTesting)).c_str());
    add_text(s.menu, 4, 43, 19, tm_text(kTmTestStatus));
    s.status_field = add_text(s.menu, 4, 63, 16, tm_text(kTmUntested));

    std::string separator = "\xCC" + std::string(78, '\xCD') + "\xB9";
    add_text(s.menu, 5, 0, 80, separator);

    int row = 6;
    for (int i = 0; i < count; ++i) {
        if (!subtests[i].available) continue;
        screen_row r;
        r.index = i;
        // Names are cut at 50 characters, which keeps them clear of the status text at column 63.
        r.check_field = cl_menu_field_add(s.menu, row, 1, 59, 1, 0, 1, subtests[i].selected,
                                          tm_format("%-.50s ", subtests[i].name).c_str());
        r.status_field = add_text(s.menu, row, 63, 16, "");
        s.rows.push_back(r);
        ++row;
    }
    return s;
}

// Returns kTmRunFailed if a subtest failed or aborted in any cycle, even when the same subtest
// passed in a later one.
int run_interactive(tm_subtest* subtests, uint32_t cycles, test_screen& s) {
    tm_module& m = tm_mod();
    bool any = false;
    // Brings the subtest table in line with the check marks before anything runs. With no mark set
    // the run ends here and the status fields keep their earlier text.
    for (const screen_row& r : s.rows) {
        subtests[r.index].selected = uint16_t(cl_menu_check_get(s.menu, r.check_field));
        any = any || subtests[r.index].selected;
    }
    if (!any) {
        cl_error_popup(tm_text(kTmNoSubtest));
        return kTmRunNothing;
    }
    tm_first_pass_reset();
    cl_menu_text_put(s.menu, s.count_field, tm_format("%-ld", long(cycles)).c_str());
    cl_menu_text_put(s.menu, s.status_field, tm_text(kTmTesting));
    cl_menu_show(s.menu);

    bool failed = false, stop = false;
    // A count of 0 repeats until a result stops the run. The counter is the module record's own
    // field, so it is current while a subtest runs, and it ends one past the last cycle.
    for (m.cycle = 1; !stop && (cycles == 0 || m.cycle <= cycles); ++m.cycle) {
        cl_menu_text_put(s.menu, s.cycle_field, tm_format("%ld", long(m.cycle)).c_str());
        for (const screen_row& r : s.rows) cl_menu_text_put(s.menu, r.status_field, "");
        cl_menu_show(s.menu);
        for (const screen_row& r : s.rows) {
            if (stop) break;
            m.current = int16_t(r.index);
            cl_kb_flush();
            if (!cl_menu_check_get(s.menu, r.check_field)) continue;
            cl_menu_text_put(s.menu, r.status_field, tm_text(kTmTesting));
            cl_menu_show(s.menu);
            int result = subtests[r.index].run();
            if (result != kTmSubtestPassed) {
                // An aborted subtest counts as a failure as well; tm_stops_run then decides
                // whether the remaining rows and cycles are given up.
                failed = true;
                stop = tm_stops_run();
            }
            // Any result other than 1 or 0 is shown as aborted, not just 2.
            const lang_text& word = result == kTmSubtestPassed   ? kTmPassed
                                    : result == kTmSubtestFailed ? kTmFailed
                                                                 : kTmAborted;
            cl_menu_text_put(s.menu, r.status_field, tm_text(word));
            cl_menu_show(s.menu);
        }
        // With 3 cycles this pauses after the first and second but not the third; with 0 it pauses
        // after each one.
        if (m.cycle != cycles) cl_delay(kCyclePauseMs);
    }
    cl_menu_text_put(s.menu, s.status_field, tm_text(failed ? kTmFailed : kTmPassed));
    cl_menu_show(s.menu);
    return failed ? kTmRunFailed : kTmRunPassed;
}

}  // namespace

// Returns the outcome of the last run started, or kTmRunNothing if there was none. Starting again
// with no subtest checked replaces an earlier pass or fail with kTmRunNothing.
int tm_interactive_screen(tm_subtest* subtests, int count, const char* device, uint16_t unit,
                          tm_param* params, int param_count) {
    test_screen s = build_screen(subtests, count, device, unit);
    // Handed by address to each editor call and released once after the loop, so what the editor
    // stores here lasts from one opening to the next.
    tm_editor_cache* editor = nullptr;
    int result = kTmRunNothing;
    while (cl_menu_run(s.menu) != kKeyEsc) {
        int field = cl_menu_cursor_get(s.menu);
        if (field == s.params_field) {
            tm_param_editor(tm_text(kTmSetParams), params, param_count, &editor);
            // The editor may have changed the cycle count, so it is fetched again for the display.
            cl_menu_text_put(s.menu, s.cycle_field, "1");
            cl_menu_text_put(s.menu, s.count_field, tm_format("%-ld", long(tm_cycle_count())).c_str());
        } else if (field == s.begin_field) {
            result = run_interactive(subtests, tm_cycle_count(), s);
        }
    }
    tm_param_editor_free(&editor);
    cl_menu_free(s.menu);
    return result;
}
