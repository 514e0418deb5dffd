#pragma once
// What pcsim run and pcsim boot share: the options of a run, its input (terminal or key script),
// the program that pcsim itself is to DOS while a run's first program runs, and the screen files
// written at the end.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/key_script.hpp"
#include "platform/machine/shared_state.hpp"
#include "tools/pcsim/cli.hpp"

namespace pcsim {
class Machine;
class Session;
}  // namespace pcsim

namespace pcsim::tool {

// --machine --keys --keys-file --clock --screen-text --screen-png; run adds --env, boot --max-boots.
extern const std::span<const OptionSpec> kRunOptions;
extern const std::span<const OptionSpec> kBootOptions;

struct RunOptions {
    std::optional<std::string> machine;
    std::optional<input::ParsedKeyScript> keys;  // --keys or --keys-file
    std::string keys_source;                     // "keys" or the file's name
    std::optional<ClockMode> clock;
    std::optional<std::string> screen_text;
    std::optional<std::string> screen_png;
    std::optional<std::string> snapshots;                  // --snapshots DIR
    bool headless = true;                                  // false on a terminal without a key script
    std::vector<std::pair<std::string, std::string>> env;  // --env NAME=VALUE, names in upper case
};

inline constexpr int kExitCannotStart = 126;

// --snapshots: makes the directory and hands it to the run's programs; one that cannot be written
// is a MachineError before anything starts.
void prepare_snapshots(const RunOptions& o);

// Reads the options; a bad clock mode, both key options or a key script that does not parse are
// usage errors.
RunOptions run_options(const ParsedArgs& a, const Invocation& inv);

// Sets the machine up for a run: headless with the key script loaded (an empty one without
// --keys) and standard output copied to the host's, or on the terminal; no reset pending. A media
// path of the script that the drive cannot take is refused naming its line, and then nothing is changed.
void prepare_run(Machine& m, const RunOptions& o);

// Runs `body` in pcsim's own process as the machine's first program of the run (a DOS program
// named PCSIM, the parent of what it starts); `body` returns that program's exit code, or ends it
// early through Machine::terminate. Its environment, which the programs it starts inherit: COMSPEC
// names the first COMMAND.COM found in the roots of the boot drive and then of drives A: to Z:;
// PATH holds the boot drive's root and then the roots of the host-directory drives (the program
// diskettes). `environment`, when given, replaces that one. Returns the host exit status the
// program ended with (125 when the key script ran dry, 255 when the start failed; 126 when an
// Abort at a critical error ended it before its program started).
int run_as_first_program(Machine& m, const std::function<uint8_t(Machine&)>& body,
                         std::optional<std::vector<std::string>> environment = std::nullopt);

// After a run: true when the profile's power cut ended it. The machine is then off: its memory is
// lost, and the next session powers it on.
bool power_was_cut(Machine& m);

// The screen files asked for; a file that cannot be written is reported on `err`.
void write_screen_files(Machine& m, const RunOptions& o, std::ostream& err);

}  // namespace pcsim::tool
