// pcsim new: make a machine directory from a profile and power the machine on once.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/drives/drive_provision.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/machine_dir.hpp"
#include "platform/machine/profile.hpp"
#include "platform/runtime/session.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

namespace fs = std::filesystem;

// Builds a machine directory from a profile text and proves it by opening a session on it. run_new
// first reads and parses the profile without writing anything, then notes what the target
// directory holds, and only then creates files. When a later step throws MachineError, roll_back
// uses those notes to undo the additions, and as_given rewords the message to name the user's own
// file.
constexpr OptionSpec kOptions[] = {{"profile", true}, {"machine", true}};

// Puts a directory back as it was: removed when this run made it, else emptied of what was added.
void roll_back(const std::string& dir, bool existed, const std::vector<fs::path>& before) {
    // The error_code forms keep a failed removal from throwing a filesystem error, so the caller
    // can still report the error that led here.
    std::error_code ec;
    if (!existed) {
        fs::remove_all(dir, ec);
        return;
    }
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        // Entries are matched by path, so dir must be spelled as it was when before was filled.
        // With before holding "m/notes", a new "m/machine.toml" goes and "m/notes" stays.
        if (std::find(before.begin(), before.end(), e.path()) == before.end()) fs::remove_all(e.path(), ec);
    }
}

// Messages about the copy in the machine directory name the file the user gave.
std::string as_given(std::string message, const std::string& copy, const std::string& given) {
    // With copy "m/machine.toml" and given "my.toml", "m/machine.toml:3: bad" becomes "my.toml:3:
    // bad". A message that does not start with the copy's path is left alone, as is every message
    // when the built-in profile was used.
    if (!given.empty() && message.compare(0, copy.size(), copy) == 0) message.replace(0, copy.size(), given);
    return message;
}

int run_new(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kNewVerb.usage;
        return kExitOk;
    }
    if (a.operands.size() > 1) throw UsageError("too many operands");
    // An operand wins over --machine, which is consulted only when no operand is given.
    std::optional<std::string> dir = a.operands.empty() ? machine_option(a, inv) : a.operands[0];
    MachinePaths paths = resolve_machine(dir);

    std::string given = a.value("profile").value_or("");
    std::string text;
    try {
        text = given.empty() ? std::string(Profile::default_text()) : Profile::read_file(given);
        // The parsed result is dropped: this call only checks the text, and the second argument is
        // the name to report it under.
        Profile::parse(text, given.empty() ? paths.profile() : given);
    } catch (const MachineError& e) {
        inv.err << "pcsim new: " << e.what() << '\n';
        return kExitUsage;
    }

    std::error_code ec;
    // Thrown outside both try blocks, so roll_back never runs on a directory that already holds a
    // profile.
    if (fs::exists(paths.profile(), ec)) throw MachineError(paths.dir + ": already holds a machine");
    bool existed = fs::exists(paths.dir, ec);
    std::vector<fs::path> before;
    // This list has to be taken before create_machine_dir, or roll_back would take the new files
    // for old ones.
    if (existed) {
        for (const auto& e : fs::directory_iterator(paths.dir, ec)) before.push_back(e.path());
    }
    try {
        create_machine_dir(paths, text);
        // The profile is loaded from the directory's own copy, so create_machine_dir has to come
        // first.
        drives::provision_drives(paths, Profile::load(paths.profile()));
        SessionOptions o;
        o.machine_dir = paths.dir;
        // The directory must exist by now, so the session is told not to make one itself.
        o.create_if_missing = false;
        Session::open(o);  // every device reads its part of the profile and the machine powers on
    } catch (const MachineError& e) {
        roll_back(paths.dir, existed, before);
        inv.err << "pcsim new: " << as_given(e.what(), paths.profile(), given) << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

const Verb kNewVerb{"new", "make a machine directory from a profile",
                    R"(Usage: pcsim new [--profile FILE] [DIR]

Makes the machine directory DIR (default: the machine named by --machine or PCSIM_MACHINE):
its profile machine.toml, its state, its diskette directories and its hard-disk image, and
powers the machine on. A profile that does not parse, or that a device refuses, is reported
with its file and line and nothing is left behind.

Options:
  --profile FILE   the machine's profile (default: the built-in default machine)
  --machine DIR    the machine directory, when DIR is not given
  -h, --help       show this help

Exit status:
  0  the machine was made
  1  it could not be made (DIR already holds a machine, a file cannot be written)
  2  a usage error or a bad profile
)",
                    run_new};

}  // namespace pcsim::tool
