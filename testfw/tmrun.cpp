/*
 * Runs the module's selected subtests, either from the interactive screen or as a batch. tm_run
 * needs the record that tm_init filled; it takes the selection and the parameters from the
 * environment and then branches on the mode. tm_run_batch keeps the current subtest and the cycle
 * number in that record, where error reports and tm_first_pass look them up.
 */
#include <strings.h>

#include <cstring>
#include <string>

#include "console/clkb.hpp"
#include "console/clvideo.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmrun_internal.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtext.hpp"
#include "window/clcons.hpp"

void tm_read_selection(tm_subtest* subtests, int count) {
    for (int i = 0; i < count; ++i) {
        tm_subtest& t = subtests[i];
        // Checked before the environment, so a Y cannot select an unavailable subtest.
        if (!t.available) {
            t.selected = 0;
            continue;
        }
        std::optional<std::string> v = tm_getenv(t.env);
        // Unset variables and words other than Y or N keep the selection the table already has.
        if (!v) continue;
        if (strcasecmp(v->c_str(), "Y") == 0) t.selected = 1;
        if (strcasecmp(v->c_str(), "N") == 0) t.selected = 0;
    }
}

tm_param* tm_run_params(int* count) {
    TestFrameworkState& s = testfw_state();
    const tm_module& m = s.module;
    // Built on the first call and then reused. The first row points at the characters of
    // cycles_env, so that string has to be complete before the row is made and must not change
    // afterwards.
    if (s.run_params.empty()) {
        s.cycles_env = std::string(m.name).substr(0, 4) + "PARAM_TEST_CYCLES";
        for (char& c : s.cycles_env) c = char(std::toupper(uint8_t(c)));
        s.run_params.push_back({"", 0, s.cycles_env.c_str(), 1, &tm_number_type, &s.cycles_value});
        s.run_params.insert(s.run_params.end(), m.params, m.params + m.param_count);
    }
    // The display name follows OPT_LANG.
    s.run_params[0].name = tm_text(kTmTestCycles);
    *count = int(s.run_params.size());
    return s.run_params.data();
}

uint32_t tm_cycle_count() {
    return testfw_state().cycles_value.value;
}

bool tm_stops_run() {
    return std::strcmp(tm_opt_on_test_error(), kTmOnErrorAbort) == 0;
}

int tm_run() {
    tm_module& m = tm_mod();
    tm_read_selection(m.subtests, m.subtest_count);
    int count = 0;
    tm_param* params = tm_run_params(&count);
    // The cycle count is the first row, so tm_cycle_count reflects the environment only after this
    // read.
    tm_param_read_all(params, count);

    int result;
    if (m.interactive) {
        cl_vid_begin();
        result = tm_interactive_screen(m.subtests, m.subtest_count, m.device, m.unit, params, count);
        cl_vid_end();
    } else {
        if (cl_vmode_get() != 3) cl_vid_begin();
        tm_status_report(m.name, m.prog_num, kTmStatusRun);
        result = tm_run_batch(m.subtests, m.subtest_count, tm_cycle_count());
        // A passed run and one with nothing selected send no second status.
        if (result == kTmRunFailed) tm_status_report(m.name, m.prog_num, kTmStatusFail);
        cl_curs_on();
    }
    return result;
}

int tm_run_batch(tm_subtest* subtests, int count, uint32_t cycles) {
    tm_module& m = tm_mod();
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || subtests[i].selected;
    if (!any) {
        // No subtest is current, so the report logs an empty name and number 0.
        m.current = -1;
        tm_report_error(tm_text(kTmNoSubtest), 0, 0);
        return kTmRunNothing;
    }
    bool failed = false, stop = false;
    // A count of 0 repeats until an error stops the run. The number is raised after the last cycle
    // too, so three full cycles leave it at 4.
    for (m.cycle = 1; !stop && (cycles == 0 || m.cycle <= cycles); ++m.cycle) {
        for (int i = 0; i < count && !stop; ++i) {
            m.current = int16_t(i);
            cl_kb_flush();
            if (!subtests[i].selected) continue;
            tm_stderr(tm_format("     %s %s \n", subtests[i].name, tm_text(kTmTesting)));
            int r = subtests[i].run();
            if (r != kTmSubtestPassed) {
                // A later pass does not clear this, and an aborted subtest counts as failed as
                // well. Under the abort policy, stop ends both loops; otherwise the remaining
                // subtests still run.
                failed = true;
                stop = tm_stops_run();
            }
            // A result that is neither passed nor failed is shown as aborted.
            const lang_text& word = r == kTmSubtestPassed   ? kTmPassed
                                    : r == kTmSubtestFailed ? kTmFailed
                                                            : kTmAborted;
            tm_stderr(tm_format("     %s %s \n", subtests[i].name, tm_text(word)));
        }
    }
    return failed ? kTmRunFailed : kTmRunPassed;
}

void tm_first_pass_reset() {
    testfw_state().first_pass_pending = true;
}

// Gives 1 once after each tm_first_pass_reset, provided an interactive run is in cycle 1. The flag
// is used up only when 1 is returned, so a call in another cycle leaves it pending.
int tm_first_pass() {
    TestFrameworkState& s = testfw_state();
    if (!s.module.interactive || s.module.cycle != 1 || !s.first_pass_pending) return 0;
    s.first_pass_pending = false;
    return 1;
}
