// pcsim run: one program on the machine, on the terminal or headless with a key script.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/dos/environment.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/machine.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/run_support.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Runs one DOS program as the machine's first program and turns its end into an exit status for
// the host. run_run parses the options, opens the machine, builds the environment and hands
// run_program to run_as_first_program as a callback. Inside it, run_program changes to the
// program's directory, sends batch files through COMSPEC, and ends with its own status through
// terminate when the start fails or the program ends badly. Back in run_run, a power cut, an
// exhausted key script and a reset request are reported, and the screen files are written unless
// the power was cut.
const char* start_error_text(dos::StartError e) {
    switch (e) {
        case dos::StartError::file_not_found:
            return "file not found";
        case dos::StartError::path_not_found:
            return "path not found";
        case dos::StartError::access_denied:
            return "access denied";
        case dos::StartError::no_memory:
            return "not enough memory";
        case dos::StartError::bad_environment:
            return "bad environment";
        case dos::StartError::not_a_program:
            return "not a program";
        case dos::StartError::command_line_too_long:
            return "command line too long";
        case dos::StartError::none:
            break;
    }
    return "cannot start";
}

// A program named with its drive or directory starts there, as the user would have gone there.
void enter_program_directory(Machine& m, const std::string& program) {
    // The last of the three separators ends the directory part; a bare name has none and leaves
    // drive and directory as they are.
    size_t cut = program.find_last_of("\\/:");
    if (cut == std::string::npos) return;
    std::string dir = program.substr(0, cut + 1);  // "A:", "A:\", "A:\SUB\", "SUB\"
    if (dir.size() >= 2 && dir[1] == ':') {
        // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
        // through unsigned char first.
        char d = char(std::toupper(static_cast<unsigned char>(dir[0])));
        // DOS numbers drives from 0 here: "a:" and "A:" both give 0, "C:" gives 2.
        if (d >= 'A' && d <= 'Z') dos::set_current_drive(m, uint8_t(d - 'A'));
    }
    // "A:X.EXE" names a drive without a directory, so the drive's own current directory stays in
    // force.
    if (dir.back() == ':') return;
    // "A:\SUB\X.EXE" gives "A:\SUB\", which loses its last backslash. A root keeps it, since "A:"
    // alone would no longer mean the root; a lone "\" is kept by the size test.
    if (dir.size() > 1 && dir[dir.size() - 2] != ':') dir.pop_back();  // "SUB\" to "SUB", "A:\" stays
    dos::change_dir(m, dir);
}

// Looks only at the last four characters, in either case. A name given without its extension is
// not taken for a batch file and goes to exec as it stands.
bool is_batch_file(const std::string& program) {
    if (program.size() < 4) return false;
    std::string ext = program.substr(program.size() - 4);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".BAT";
}

std::string variable(const std::vector<std::string>& environment, const std::string& name) {
    for (const std::string& v : environment) {
        // The "=" is part of the comparison, so looking for PATH does not match "PATHX=1". Case
        // counts, and the first match wins.
        if (v.compare(0, name.size() + 1, name + "=") == 0) return v.substr(name.size() + 1);
    }
    // A missing variable and one set to nothing look the same to the caller; run_program treats
    // both as having no COMSPEC.
    return "";
}

// The first program's environment: COMSPEC and PATH, then the --env variables (one of the same name
// is replaced, as SET does). Too large for DOS's environment is a usage error.
std::vector<std::string> first_program_environment(Machine& m, const RunOptions& o) {
    std::vector<std::string> env = dos::first_environment(m);
    for (const auto& [name, value] : o.env) {
        std::string item = name + "=" + value;
        auto same = std::find_if(env.begin(), env.end(), [&](const std::string& v) {
            return v.compare(0, name.size() + 1, name + "=") == 0;
        });
        // Replacing in place keeps the variable's position. When --env gives one name twice, the
        // second finds the first's item and overwrites it, so the last value wins.
        if (same != env.end()) {
            *same = item;
        } else {
            env.push_back(item);
        }
    }
    // The size is taken from the encoded block and not from the sum of the strings, as the
    // encoding is what has to fit the limit.
    size_t size = dos::encode_environment(env, "PCSIM").size();
    if (size > dos::kMaxEnvironmentSize) {
        throw UsageError("--env: the variables do not fit the environment (" + std::to_string(size) +
                         " bytes, DOS keeps at most " + std::to_string(dos::kMaxEnvironmentSize) + ")");
    }
    return env;
}

// Runs as the callback of run_as_first_program. Each failure prints its reason and ends through
// terminate with a normal termination, so that the chosen code becomes the status. The code after
// each such call relies on terminate not coming back.
uint8_t run_program(Machine& m, const std::string& given, const std::vector<std::string>& given_args,
                    const std::vector<std::string>& environment) {
    enter_program_directory(m, given);
    std::string program = given;
    std::vector<std::string> args = given_args;
    // A batch file runs through the command processor, as a shell's EXEC of one does.
    if (is_batch_file(given)) {
        program = variable(environment, "COMSPEC");
        if (program.empty()) {
            std::fprintf(stderr, "pcsim run: cannot start %s: no COMSPEC for the batch file\n",
                         given.c_str());
            // If this came back, exec would be called with an empty program name.
            m.terminate(TermType::normal, kExitCannotStart);
        }
        // "X.BAT" with the argument "1" becomes COMSPEC's program with the arguments "/C",
        // "X.BAT", "1".
        args.insert(args.begin(), {"/C", given});
    }
    dos::ExecOptions opts;
    opts.search_path = true;
    dos::ExecResult r = dos::exec(m, program, args, opts);
    // This test comes first because the termination kind and exit code only mean something for a
    // program that started.
    if (!r.started()) {
        std::fprintf(stderr, "pcsim run: cannot start %s: %s\n", program.c_str(), start_error_text(r.error));
        m.terminate(TermType::normal, kExitCannotStart);
    }
    if (r.term == TermType::abnormal) {
        std::fprintf(stderr, "pcsim run: %s ended abnormally\n", program.c_str());
        m.terminate(TermType::normal, uint8_t(kExitAbnormal));
    }
    if (r.term == TermType::critical) {
        std::fprintf(stderr, "pcsim run: %s was ended by Abort at a critical error\n", program.c_str());
        m.terminate(TermType::normal, uint8_t(kExitAbnormal));
    }
    // Other kinds of termination keep the program's own exit code.
    return r.exit_code;
}

int run_run(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kRunOptions, true);
    if (a.help) {
        inv.out << kRunVerb.usage;
        return kExitOk;
    }
    if (a.operands.empty()) throw UsageError("missing program");
    RunOptions o = run_options(a, inv);
    // Done before the machine is opened, so a failure here leaves the machine untouched.
    prepare_snapshots(o);
    std::string program = a.operands[0];
    std::vector<std::string> args(a.operands.begin() + 1, a.operands.end());

    auto session = open_named_machine(o.machine, o.clock);
    Machine& m = session->machine();
    // The size check in here throws a usage error, so it comes before prepare_run and before any
    // program starts.
    std::vector<std::string> environment = first_program_environment(m, o);
    prepare_run(m, o);
    // The environment is needed twice: run_program looks up COMSPEC in it, and
    // run_as_first_program receives it for the first program. The callback holds references to
    // locals, which outlive this call.
    int status = run_as_first_program(
        m, [&](Machine& mm) { return run_program(mm, program, args, environment); }, environment);
    // Tested before status is looked at: after a power cut the status is not used and no screen
    // files are written.
    if (power_was_cut(m)) {
        inv.err << "pcsim run: the power was cut\n";
        return kExitFailure;
    }
    // Only a message is added; the status is passed on and the screen files are still written,
    // showing the screen at the wait.
    if (status == kExitScriptExhausted) {
        inv.err << "pcsim run: the program waited for a key that the key script does not have\n";
    }
    if (m.core().run_flags & kRunResetRequested) {
        inv.err << "pcsim run: the program reset the machine (pcsim boot restarts it)\n";
        // Once reported, the request is taken out of the core's flags so it does not stay pending
        // there. The other flags keep their values.
        m.core().run_flags &= ~uint32_t(kRunResetRequested);
    }
    write_screen_files(m, o, inv.err);
    return status;
}

}  // namespace

const Verb kRunVerb{"run", "run a program on the machine",
                    R"(Usage: pcsim run [OPTIONS] PROGRAM [ARGS...]

Runs one DOS program on the machine and waits for it: a DOS path such as A:\TESTHUB.EXE (the
program's drive and directory become current), or a name found along the machine's PATH. On a
terminal (standard input and output both terminals, no key script) the program shows its screen
there and reads the keyboard; otherwise it runs headless: its keys come from the key script (see
the key script description in platform/input/KEYSCRIPT.md), and a program that waits for a key
the script does not have ends the run at once, the screen left as it was. Headless, what the
programs write to DOS's standard output while that is the console goes to pcsim's standard output
as well as to the screen (pcsim's own messages go to standard error). A batch file (X.BAT) runs
through COMSPEC with /C.

Options:
  --keys SCRIPT        the key script itself, e.g. --keys 'Enter "1" Esc'
  --keys-file FILE     the key script from a file
  --clock MODE         real or virtual time for the run (default: the profile's)
  --screen-text FILE   at the end, the screen as text into FILE
  --screen-png FILE    at the end, the picture of the screen into FILE
  --snapshots DIR      the picture as DIR/NNNN.png at each keyboard wait and each wait of 500 ms
                       or more where it changed (graphics modes at their own pixel size)
  --env NAME=VALUE     a variable for the program's environment, after COMSPEC and PATH (the
                       name in upper case, as SET makes it); repeatable
  --machine DIR        the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help           show this help

The options come before PROGRAM; what follows it are the program's own arguments.

Exit status:
  the program's exit code
  125  the program waited for a key that the key script does not have
  126  the program could not be started (also when Abort at a critical error stopped its start)
  255  the program ended abnormally, or by Abort at a critical error
  1    the profile's power cut ([faults.power_cut]) switched the machine off, or the machine
       could not be opened; 2 a usage error or a bad key script
)",
                    run_run};

}  // namespace pcsim::tool
