/*
 * Takes a run from its command line to its end. run_options turns the arguments into a RunOptions,
 * and the later steps read only that: prepare_snapshots passes the snapshot directory on through
 * the process environment, and prepare_run checks the key script's media and sets the machine's
 * run flags. Both belong before run_as_first_program, which runs the body as a DOS process and
 * turns its end into a host exit status. power_was_cut and write_screen_files then deal with what
 * the run left behind.
 */
#include "tools/pcsim/run_support.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "platform/bios/key_script_feed.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/snapshots.hpp"
#include "platform/storage/drive_media.hpp"
#include "tools/pcsim/screen_capture.hpp"

namespace pcsim::tool {

namespace {

// The largest key script accepted, in bytes. The reader below takes at most one byte more, which
// is enough to tell a file that is too large.
constexpr size_t kMaxKeyScriptFile = 16 * 1024 * 1024;

// env and snapshots belong to run alone, max-boots to boot alone; the other options are the same
// in both tables.
constexpr OptionSpec kRunTable[] = {{"machine", true}, {"keys", true},        {"keys-file", true},
                                    {"clock", true},   {"screen-text", true}, {"screen-png", true},
                                    {"env", true},     {"snapshots", true}};
constexpr OptionSpec kBootTable[] = {{"machine", true},  {"keys", true},        {"keys-file", true},
                                     {"clock", true},    {"screen-text", true}, {"screen-png", true},
                                     {"max-boots", true}};

// `source` begins the parser's message, as in "keys:1:7: unknown key name", so it should be what
// the user will recognise: "keys" or the file's name.
input::ParsedKeyScript parse_script(const std::string& text, const std::string& source) {
    input::KeyScriptParseResult r = input::parse_key_script(text, source);
    if (!r.ok()) throw InputError(r.error());
    return r.script();
}

}  // namespace

// The header's extern declarations give these constants external linkage; a const at namespace
// scope is otherwise local to its file. The spans only point at the tables above, which last as
// long as the program.
const std::span<const OptionSpec> kRunOptions(kRunTable);
const std::span<const OptionSpec> kBootOptions(kBootTable);

RunOptions run_options(const ParsedArgs& a, const Invocation& inv) {
    RunOptions o;
    o.machine = machine_option(a, inv);
    // Refused before either is parsed, since the file's script would otherwise replace the one
    // from --keys without a word.
    if (a.has("keys") && a.has("keys-file")) throw UsageError("give --keys or --keys-file, not both");
    if (auto text = a.value("keys")) {
        o.keys = parse_script(*text, "keys");
        o.keys_source = "keys";
    }
    if (auto file = a.value("keys-file")) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) throw UsageError("cannot read the key script '" + *file + "'");
        // Bounded, so that a device such as /dev/zero cannot make the read endless; read a block at a
        // time, as a script is mostly a few lines.
        std::string text;
        char block[16384];
        // The size asked for shrinks near the limit, so the text never grows past the limit plus
        // one byte. A file of exactly 16777216 bytes is accepted; one byte more ends the loop with
        // 16777217 and is refused below. The last, short block sets the stream's fail state, but
        // gcount still tells how many bytes came, so they are kept.
        while (text.size() <= kMaxKeyScriptFile &&
               in.read(block, std::streamsize(std::min(sizeof block, kMaxKeyScriptFile + 1 - text.size())))
                       .gcount() > 0) {
            text.append(block, size_t(in.gcount()));
        }
        if (text.size() > kMaxKeyScriptFile)
            throw UsageError("the key script '" + *file + "' is larger than " +
                             std::to_string(kMaxKeyScriptFile / (1024 * 1024)) + " MB");
        o.keys = parse_script(text, *file);
        o.keys_source = *file;
    }
    if (auto clock = a.value("clock")) {
        if (*clock == "real") {
            o.clock = ClockMode::real;
        } else if (*clock == "virtual") {
            o.clock = ClockMode::virtual_time;
        } else {
            throw UsageError("bad clock '" + *clock + "' (real or virtual)");
        }
    }
    // Walks the whole option list, because --env may be given more than once; the entries keep
    // their order.
    for (const auto& [name, value] : a.options) {
        if (name != "env") continue;
        // Only the first equals sign divides: "path=a=b" gives PATH with the value "a=b", and "X="
        // gives X with an empty value.
        size_t eq = value.find('=');
        if (eq == std::string::npos) throw UsageError("--env '" + value + "': expected NAME=VALUE");
        if (eq == 0) throw UsageError("--env '" + value + "': the name is empty");
        std::string var = value.substr(0, eq);
        // toupper is undefined for a negative value other than EOF, which a plain char above 0x7F
        // can be; hence the cast.
        for (char& c : var) c = char(std::toupper(static_cast<unsigned char>(c)));
        o.env.emplace_back(var, value.substr(eq + 1));
    }
    o.screen_text = a.value("screen-text");
    o.screen_png = a.value("screen-png");
    o.snapshots = a.value("snapshots");
    // A key script makes the run headless even on a terminal. Without one, both standard input and
    // standard output must be terminals; redirecting either is enough to make it headless.
    o.headless = o.keys.has_value() || !::isatty(0) || !::isatty(1);
    return o;
}

void prepare_snapshots(const RunOptions& o) {
    // A value inherited from the caller's environment would otherwise reach the run's programs
    // although the option was not given.
    if (!o.snapshots) {
        ::unsetenv(kSnapshotsVariable);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(*o.snapshots, ec);
    // Absolute, so that the path holds whatever the working directory of the program that reads
    // it. This call sets `ec` anew, so a directory that could not be made is caught by the checks
    // that follow. Making files in a directory needs both write and search permission.
    std::filesystem::path dir = std::filesystem::absolute(*o.snapshots, ec);
    if (ec || !std::filesystem::is_directory(dir) || ::access(dir.c_str(), W_OK | X_OK) != 0)
        throw MachineError("--snapshots " + *o.snapshots + ": not a directory that can be written");
    ::setenv(kSnapshotsVariable, dir.c_str(), 1);
}

void prepare_run(Machine& m, const RunOptions& o) {
    if (o.keys) {
        // All media paths are checked before the flags or the script are touched, so a refusal
        // leaves the machine as it was. A site holds the place in the script and the index of its
        // event; the event's path is a slice of the script's shared pool.
        for (const input::MediaPathSite& site : o.keys->media_paths) {
            const input::KeyScriptEvent& e = o.keys->events[site.event];
            const std::string path = o.keys->pool.substr(e.path.offset, e.path.length);
            std::string error;
            if (!storage::media_fits(m, e.drive, path, &error)) {
                throw InputError(o.keys_source + ":" + std::to_string(site.line) + ":" +
                                 std::to_string(site.column) + ": insert " + char('A' + e.drive) + ": " +
                                 error);
            }
        }
    }
    // Cleared first, so that neither a reset request nor a headless mode set earlier carries over;
    // the other flags keep their values.
    m.core().run_flags &= ~uint32_t(kRunHeadless | kRunEchoStdout | kRunResetRequested);
    if (o.headless) m.core().run_flags |= kRunHeadless | kRunEchoStdout;
    input::load_into(key_script_store(m), o.keys.value_or(input::ParsedKeyScript{}));
}

// There are three ways out of the try block. A body that returns ends through end_in_process, an
// early end arrives as ProgramEnded with its status, and any other standard exception is printed
// and leaves kExitAbnormal. All three then go through the same steps below.
int run_as_first_program(Machine& m, const std::function<uint8_t(Machine&)>& body,
                         std::optional<std::vector<std::string>> environment) {
    // The first program runs in this process, so a run costs one process start (the program's)
    // beyond pcsim's own; the programs it starts end with this process, however it ends.
    int status = kExitAbnormal;
    m.set_ends_in_process(true);
    try {
        m.begin_process("PCSIM");
        dos::ChildSpec self;
        self.dos_path = "PCSIM";
        self.environment = environment ? *environment : dos::first_environment(m);
        if (!dos::start_program(m, self).ok()) throw MachineError("not enough memory to start the run");
        status = m.end_in_process(TermType::normal, body(m));
    } catch (const ProgramEnded& e) {
        status = e.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcsim: %s\n", e.what());
        std::fflush(nullptr);
    }
    m.set_ends_in_process(false);
    m.reschedule();
    // The high byte of a DOS return code is the way the program ended and the low byte its exit
    // code: 0x0203 is type 02 with code 03. An Abort at a critical error overrides the status
    // found above.
    if (TermType(dos::take_return_code(m) >> 8) == TermType::critical) {
        std::fprintf(stderr, "pcsim: Abort at a critical error stopped the start\n");
        return kExitCannotStart;
    }
    return status;
}

bool power_was_cut(Machine& m) {
    if (!(m.core().run_flags & kRunPowerCut)) return false;
    m.lose_power();
    return true;
}

// The run is over by now, so a failure is only reported and nothing is thrown for it. The text
// goes first; if it fails, the picture is not tried.
void write_screen_files(Machine& m, const RunOptions& o, std::ostream& err) {
    try {
        if (o.screen_text) write_screen_text(m, *o.screen_text);
        if (o.screen_png) write_screen_png(m, *o.screen_png);
    } catch (const MachineError& e) {
        err << "pcsim: " << e.what() << '\n';
    }
}

}  // namespace pcsim::tool
