/*
 * Turns the command line into a prepared test module, and ends the program again. tm_init parses
 * first and leaves through cl_dos_exit for everything but a run, so the screen, the interrupt
 * vectors and the shared module record change only when a test is about to start. That record is
 * what tm_exit and the run code read later, so tm_init has to come before them. tm_exit picks its
 * screen work by the recorded mode, runs the cleanup hook and ends the process.
 */
#include <cctype>
#include <string>
#include <vector>

#include "console/cldos.hpp"
#include "console/clvideo.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmcmdln.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstate.hpp"
#include "testfw/tmtext.hpp"
#include "window/clcons.hpp"

namespace {

void print_line(const std::string& line) {
    tm_stdout(line + "\n");
}

}  // namespace

// max_unit picks the form of the last two lines: 1 leaves the unit switch out, 0 shows the open
// range [/1...], and 4 would show [/1..4].
void tm_usage(const char* name, const char* device, uint16_t max_unit) {
    print_line(tm_format(tm_text(kTmUsageHelp), name));
    print_line(tm_format(tm_text(kTmUsageVersion), name));
    print_line(tm_format(tm_text(kTmUsageEnv), name));
    print_line(tm_format(tm_text(kTmUsageConfig), name));
    if (max_unit == 1) {
        print_line(tm_format(tm_text(kTmUsageInteractive), name, device));
        print_line(tm_format(tm_text(kTmUsageBatch), name, device));
        return;
    }
    std::string range = max_unit == 0 ? std::string("[/1...]") : tm_format("[/1..%d]", int(max_unit));
    print_line(tm_format(tm_text(kTmUsageInteractiveUnit), name, range.c_str(), device, range.c_str()));
    print_line(tm_format(tm_text(kTmUsageBatchUnit), name, range.c_str(), device, range.c_str()));
}

void tm_log_cmdline_error(const char* name, int16_t prog_num) {
    tm_log_error(0, name, prog_num, "", 0, 0, tm_text(kTmCmdlineError));
}

void tm_cmdline_error(const char* name, int16_t prog_num, const char* device, uint16_t max_unit) {
    tm_usage(name, device, max_unit);
    tm_log_cmdline_error(name, prog_num);
    cl_dos_exit(kTmExitFailed);
}

void tm_print_subtest_env(const tm_subtest* subtests, int count) {
    for (int i = 0; i < count; ++i) {
        bool on = subtests[i].selected != 0;
        // The present value comes first and the other choice follows in brackets: y(n) for a
        // selected subtest, n(y) for one that is not.
        print_line(tm_format("rem set %s=%c(%c)", tm_lower_env_name(subtests[i].env).c_str(), on ? 'y' : 'n',
                             on ? 'n' : 'y'));
    }
}

// The listing's test-cycles line names the variable after the first four characters of the module.
void tm_print_param_env(const char* name, const tm_param* params, int count) {
    TestFrameworkState& s = testfw_state();
    std::string env = std::string(name).substr(0, 4) + "param_test_cycles";
    std::vector<tm_param> copy;
    // The row keeps a pointer into env, so env has to live until the print below is done. The rows
    // go into a copy, which leaves the caller's table as it is.
    copy.push_back({tm_text(kTmTestCycles), 0, env.c_str(), 1, &tm_number_type, &s.cycles_value});
    copy.insert(copy.end(), params, params + count);
    tm_param_print_all(copy.data(), int(copy.size()));
}

void tm_init(int argc, char** argv, const char* name, int16_t prog_num, const char* device, uint16_t max_unit,
             const char* banner, tm_subtest* subtests, int16_t subtest_count, tm_param* params,
             int16_t param_count, int16_t* mode, uint16_t* unit) {
    tm_cmdline c = tm_parse_command_line(argc, argv, max_unit);
    // The cases before run have no break. Each ends in cl_dos_exit, which must not return, or
    // control would run on into the next case.
    switch (c.action) {
        case tm_cmd_action::error:
            tm_cmdline_error(name, prog_num, device, max_unit);
        case tm_cmd_action::help:
            tm_usage(name, device, max_unit);
            cl_dos_exit(kTmExitPassed);
        case tm_cmd_action::version:
            print_line(banner);
            cl_dos_exit(kTmExitPassed);
        case tm_cmd_action::env:
            // Nothing here has read the environment yet, so the listing shows the values the
            // tables hold on entry.
            tm_print_subtest_env(subtests, subtest_count);
            print_line("");
            tm_print_param_env(name, params, param_count);
            cl_dos_exit(kTmExitPassed);
        case tm_cmd_action::run:
            break;
    }

    if (c.mode == kTmInteractive) {
        cl_vmode_put(3);
        cl_curs_off();
    } else if (c.mode == kTmNonInteractive && cl_vmode_get() != 3) {
        cl_vmode_put(3);
    }
    // DOS puts both vectors back from the program's prefix when it ends.
    tm_vector_put(0x23, tm_break_handler_address());
    tm_vector_put(0x24, tm_critical_handler_address());

    *mode = c.mode;
    *unit = c.unit;
    // The two tables are held by pointer, so they must outlive the run, and the selections made
    // later land in the caller's arrays.
    tm_module& m = tm_mod();
    m.interactive = c.mode == kTmInteractive ? 1 : 0;
    m.mode = c.mode;
    m.device = device;
    m.max_unit = max_unit;
    m.unit = c.unit;
    m.name = name;
    m.prog_num = prog_num;
    m.subtests = subtests;
    m.subtest_count = subtest_count;
    m.params = params;
    m.param_count = param_count;
}

// The screen is set before the cleanup hook runs, so the hook starts with the display already in
// its final mode. The code is cut to eight bits: 256 would leave as 0.
void tm_exit(int code) {
    const tm_module& m = tm_mod();
    if (m.mode == kTmInteractive) {
        cl_vmode_put(3);
    } else if (m.mode == kTmNonInteractive) {
        if (cl_vmode_get() != 3) cl_vmode_put(3);
        cl_curs_on();
    }
    tm_cleanup_hook_run();
    cl_dos_exit(uint8_t(code));
}

// The reference stays tied to the live record, so fields such as cycle and current change under
// the caller while a batch goes on.
const tm_module& tm_module_record() {
    return tm_mod();
}
