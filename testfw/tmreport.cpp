/*
 * Logs a test error and then decides whether the subtest goes on. The record is written first, so
 * it does not depend on the operator's answer.
 */
#include <cstring>

#include "testfw/testfw.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtext.hpp"

namespace {

// OPT_ON_TEST_ERROR, the mode and the operator decide whether the subtest goes on.
int tm_error_policy(const char* text, int may_continue) {
    const tm_module& m = tm_mod();
    const char* policy = tm_opt_on_test_error();
    bool abort = std::strcmp(policy, kTmOnErrorAbort) == 0;
    bool wait = std::strcmp(policy, kTmOnErrorWait) == 0;
    // With may_continue 0 there is nothing to ask, so the box only informs.
    if (m.interactive && wait) {
        if (may_continue) return tm_error_ask(text);
        tm_error_box(text);
        return 0;
    }
    tm_error_flash(&text, 1);
    // A batch run under the wait policy also comes here and, as with continue, gets may_continue
    // back.
    return abort ? 0 : may_continue;
}

}  // namespace

int tm_report_error(const char* text, uint16_t msg_num, int may_continue) {
    const tm_module& m = tm_mod();
    const tm_subtest* t = m.current >= 0 && m.current < m.subtest_count ? &m.subtests[m.current] : nullptr;
    tm_log_error(m.unit, m.name, m.prog_num, t && t->name ? t->name : "", t ? t->number : 0, msg_num, text);
    return tm_error_policy(text, may_continue);
}
