// /CHKRUN, /CHKPT and /CHKPOS: the checkpoint file's steps run, recorded and turned back.
#include <string>
#include <vector>

#include "console/cldos.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/exec.hpp"
#include "platform/doscall/files.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstatus.hpp"
#include "utilities/batchaid/ba_file.hpp"
#include "utilities/batchaid/ba_run.hpp"
#include "utilities/batchaid/ba_switches.hpp"
#include "utilities/batchaid/batchaid_texts.hpp"
#include "utilities/batchaid/checkpoint.hpp"
#include "utilities/batchaid/log_reader.hpp"

namespace dos = pcsim::doscall;

namespace {

constexpr const char* kCommandProcessor = "command.com";
constexpr const char* kEnvironmentSwitch = "/e:32768";
constexpr const char* kCommandSwitch = "/c";
constexpr const char* kUnknown = "???";
// Differs from the 1 of /CHKPT with runs left, and tells a batch file that a recorded failure was
// reported.
constexpr int kExitStepFailed = 3;

// The optional file argument after `first` arguments; a second one or one beginning with "/" is
// a usage error.
const char* file_argument(BaArgs args, size_t first, int usage_msg) {
    // The switch itself is argument 0, so `first` is 1 for /CHKRUN and /CHKPOS, and 2 for /CHKPT,
    // where /P or /F comes before the file.
    if (args.size() > first + 1) ba_usage(usage_msg);
    if (args.size() == first) return nullptr;
    if (!args[first].empty() && args[first][0] == '/') ba_usage(usage_msg);
    return args[first].c_str();
}

// The steps in file order.
std::vector<chk_rec> steps_of(list_id* list) {
    // The records are copied out, so a caller can update the list while it goes through them.
    std::vector<chk_rec> out;
    chk_rec rec{};
    for (int more = list_get_first(list, &rec, sizeof rec); more;
         more = list_get_after(list, &rec, &rec, sizeof rec)) {
        out.push_back(rec);
    }
    return out;
}

std::string without_newline(const char* command) {
    std::string text = command;
    size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(0, nl);
}

// The command processor as the C runtime's search finds it: in the current directory, then in each
// directory of PATH.
std::string find_command_processor() {
    // The empty entry stands for the current directory and must stay first to be searched before
    // PATH.
    std::vector<std::string> dirs = {""};
    std::string path = dos::get_env("PATH").value_or("");
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(';', at);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(at, end - at);
        // "A:\DOS" gets a backslash; "B:" stays as it is and gives "B:command.com", which means
        // the current directory of that drive. Empty entries, as in ";;", are skipped.
        if (!dir.empty()) dirs.push_back(dir.back() == '\\' || dir.back() == ':' ? dir : dir + "\\");
        at = end + 1;
    }
    for (const std::string& dir : dirs) {
        std::string candidate = dir + kCommandProcessor;
        if (dos::get_attributes(candidate).ok()) return candidate;
    }
    return "";
}

// Exits with 0 once the command processor has started, whatever the step's outcome; the checkpoint
// file is untouched, and a later /CHKPT records the result.
[[noreturn]] void run_step(const chk_rec& step) {
    std::string command = without_newline(step.command);
    std::string program = find_command_processor();
    std::vector<std::string> args = {kEnvironmentSwitch, kCommandSwitch, command};
    if (!program.empty() && dos::exec(program, args).started()) cl_dos_exit(0);
    // Shows the bare program name even when a full path was found and failed to start.
    std::string shown =
        tm_format("%s %s %s %s", kCommandProcessor, kEnvironmentSwitch, kCommandSwitch, command.c_str());
    batchaid_fatal(ba_msg_with(kBaCannotRun, shown));
}

[[noreturn]] void report_failed_step() {
    LogRecord last = log_last_record();
    std::string station = last.station.empty() ? kUnknown : last.station;
    std::string program = last.program.empty() ? kUnknown : last.program;
    // Set before the report, which prints the station name in front of the program.
    station_name_put(station);
    tm_status_report(program.c_str(), last.number, kTmStatusFail);
    cl_dos_exit(kExitStepFailed);
}

// The primary's steps; an invalid primary ends the program.
list_id* read_primary(const ChkNames& names) {
    list_id* steps = checkpoint_list();
    if (!checkpoint_read(names.primary, steps))
        batchaid_fatal(ba_msg_with(kBaBadCheckpointFile, names.primary));
    return steps;
}

}  // namespace

void ba_chkrun(BaArgs args) {
    ChkNames names = checkpoint_names(file_argument(args, 1, kBaUsageChkrun));
    list_id* steps = checkpoint_list();
    if (!checkpoint_read(names.primary, steps)) {
        // The failed read left the list empty, so the copy's steps go into it without leftovers
        // from the primary.
        if (!checkpoint_read(names.copy, steps))
            batchaid_fatal(tm_format(ba_msg(kBaNeitherValid), names.primary.c_str(), names.copy.c_str()));
        file_copy(names.copy, names.primary);
    }
    // The first count that is not 0 decides, since both calls end the program: with 0, 2, -1 the
    // second step runs and the failed third is not reached.
    for (const chk_rec& step : steps_of(steps)) {
        if (step.count > 0) run_step(step);
        if (step.count < 0) report_failed_step();
    }
    station_name_put(kUnknown);
    tm_status_report("ALL", 0, kTmStatusPass);
    cl_dos_exit(0);
}

// Takes the first count that is not 0. /P turns 2 into 1 and exits with 1, as runs are left; it
// turns 1 into 0 and exits with 0. /F turns 2 into -2 and exits with 0.
void ba_chkpt(BaArgs args) {
    if (args.size() < 2 || (args[1] != "/P" && args[1] != "/F")) ba_usage(kBaUsageChkpt);
    const bool pass = args[1] == "/P";
    ChkNames names = checkpoint_names(file_argument(args, 2, kBaUsageChkpt));
    list_id* steps = read_primary(names);
    // Saves the unchanged steps first, so that if rewriting the primary is cut short, /CHKRUN can
    // still restore the old state from the copy.
    checkpoint_write(steps, names.copy);
    int code = 0;
    bool found = false;
    for (chk_rec step : steps_of(steps)) {
        // A failed step blocks further recording until /CHKPOS has turned its count back.
        if (step.count < 0) batchaid_fatal(ba_msg_with(kBaNegativeCount, names.primary));
        if (step.count == 0) continue;
        step.count = pass ? step.count - 1 : -step.count;
        code = pass && step.count > 0 ? 1 : 0;
        // The loop works on a copy of the record; its unchanged index leads the update to the
        // right step in the list.
        list_update_rec(steps, &step, sizeof step);
        found = true;
        break;
    }
    if (!found) batchaid_fatal(ba_msg_with(kBaNoPositiveCount, names.primary));
    // The primary goes first: the copy still holds the old counts while it is written, and is
    // renewed only once the primary is complete.
    checkpoint_write(steps, names.primary);
    checkpoint_write(steps, names.copy);
    cl_dos_exit(uint8_t(code));
}

void ba_chkpos(BaArgs args) {
    ChkNames names = checkpoint_names(file_argument(args, 1, kBaUsageChkpos));
    list_id* steps = read_primary(names);
    bool found = false;
    for (chk_rec step : steps_of(steps)) {
        if (step.count == 0) continue;
        if (step.count > 0) batchaid_fatal(ba_msg_with(kBaFirstCountPositive, names.primary));
        // -2 becomes 2, so the step resumes with the runs it had left when it failed.
        step.count = -step.count;
        list_update_rec(steps, &step, sizeof step);
        found = true;
        break;
    }
    if (!found) batchaid_fatal(ba_msg_with(kBaNoNegativeCount, names.primary));
    // Only the primary is rewritten; the copy keeps the negative count until the next /CHKPT.
    checkpoint_write(steps, names.primary);
    cl_dos_exit(0);
}
