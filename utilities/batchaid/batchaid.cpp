// batchaid: one step of a test batch file per call, chosen by the first argument.
#include <cctype>
#include <string>
#include <vector>

#include "platform/runtime/program.hpp"
#include "testfw/tmout.hpp"
#include "utilities/batchaid/ba_run.hpp"
#include "utilities/batchaid/ba_switches.hpp"
#include "utilities/batchaid/batchaid_texts.hpp"
#include "utilities/batchaid/prog_table.hpp"
#include "window/clfatal.hpp"
#include "window/tmlang.hpp"

namespace {

constexpr int kHelpLines[] = {kBaHelpH,      kBaHelpV,        kBaHelpBoot,      kBaHelpCfgcmp,
                              kBaHelpChkpod, kBaHelpChkpos,   kBaHelpChkptPass, kBaHelpChkptFail,
                              kBaHelpChkrun, kBaHelpErrlevel, kBaHelpLog,       kBaHelpStation,
                              kBaHelpStatus};

// A switch and the exit code for its failures. The code is copied into the run before `run` is
// called, because batchaid_fatal reads it from there.
struct Switch {
    const char* name;
    void (*run)(BaArgs);
    int fatal_exit_code;
};

// /CHKPT ends with 0 even on a fatal error, so a batch file cannot see its failure through
// ERRORLEVEL. /ERRLEVEL uses 255.
constexpr Switch kSwitches[] = {
    {"/BOOT", ba_boot, 1},           {"/CFGCMP", ba_cfgcmp, 1}, {"/CHKPOD", ba_chkpod, 1},
    {"/CHKPOS", ba_chkpos, 1},       {"/CHKPT", ba_chkpt, 0},   {"/CHKRUN", ba_chkrun, 1},
    {"/ERRLEVEL", ba_errlevel, 255}, {"/LOG", ba_log, 1},       {"/STATION", ba_station, 1},
    {"/STATUS", ba_status, 1},
};

// batchaid has nothing to undo.
void batchaid_cleanup() {}

// The caller picks the exit code: 0 when /H asked for the help, 1 when the switch is absent or
// unknown.
int help(int code) {
    for (int line : kHelpLines) ba_print_line(ba_msg(line));
    return code;
}

std::string upper(const char* text) {
    std::string out = text;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

int program_main(int argc, char** argv) {
    tm_cleanup_hook_set(batchaid_cleanup);
    BaRun& run = ba_run();
    // Must come before the first ba_msg, which the help lines below already use.
    run.msg = tm_msg_get(batchaid_lng_msg);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(upper(argv[i]));
    if (args.empty()) return help(1);
    // "/CHKPT" gives "CHKPT". An empty argument is harmless here, since index 0 of an empty string
    // reads as a zero character.
    run.name = args[0].substr(args[0][0] == '/' ? 1 : 0);
    run.number = prog_number(run.name);
    if (args[0] == "/H") return help(0);
    if (args[0] == "/V") {
        ba_print_line(kBaVersion);
        return 0;
    }
    for (const Switch& s : kSwitches) {
        if (args[0] != s.name) continue;
        run.fatal_exit_code = s.fatal_exit_code;
        // The switches do not return, so the loop goes no further after a match and the help below
        // is left for unknown names.
        s.run(args);
    }
    return help(1);
}
