// pcsim: manage simulated machines: make one, run a program or boot it, look at its screen, CMOS,
// disks and trace.

#include <array>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/machine/error.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// The order here is the order of the verbs in the help text. dispatch searches the same table, so
// a verb must be entered here both to be listed and to be run.
const std::array kVerbs = {&kNewVerb,  &kRunVerb,  &kBootVerb, &kScreenVerb, &kCmosVerb, &kTraceVerb,
                           &kDiskVerb, &kEisaVerb, &kCibVerb,  &kBoardVerb,  &kTapeVerb, &kKbcVerb};

constexpr OptionSpec kGlobalOptions[] = {{"machine", true}};

void print_usage(std::ostream& os) {
    os << "Usage: pcsim [--machine DIR] VERB [OPTIONS] [ARGS]\n";
}

void print_help(std::ostream& os) {
    print_usage(os);
    os << "\nManages simulated PCs. A machine is a directory; --machine DIR or PCSIM_MACHINE names it,\n"
          "else the default machine is used: machines/default in the checkout when this pcsim is the\n"
          "build of a checkout, else $XDG_DATA_HOME/pcsim/default (~/.local/share/pcsim/default).\n"
          "Running a program (run, boot) makes the default machine on first use; the verbs that only\n"
          "look (screen, cmos dump and get, trace, eisa, cib, board) never make a machine.\n\nVerbs:\n";
    for (const Verb* v : kVerbs) {
        std::string name(v->name);
        // Pads the name to a column of 8; a longer name would be cut off here.
        name.resize(8, ' ');
        os << "  " << name << v->summary << '\n';
    }
    os << "\n'pcsim VERB --help' describes a verb.\n\nOptions:\n"
          "  --machine DIR   the machine for every verb\n"
          "  -h, --help      show this help\n\n"
          "Exit status:\n"
          "  0  done; 1  the verb failed; 2  a usage error; run and boot: see their help\n";
}

// The usage line of a verb's help: its lines up to the first blank line.
std::string usage_lines(std::string_view help) {
    // For "Usage: x\n\nMore" the cut falls after the first newline and gives "Usage: x\n". npos is
    // tested before 1 is added, so a help text without a blank line is returned whole.
    auto end = help.find("\n\n");
    return std::string(help.substr(0, end == std::string_view::npos ? help.size() : end + 1));
}

int dispatch(const std::vector<std::string>& args) {
    // Global options stop at the verb: what follows belongs to it.
    std::vector<std::string> global;
    size_t i = 0;
    // The size test makes an empty argument or a lone "-" count as the verb, and it guards the
    // look at the first character.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        global.push_back(args[i]);
        // The directory has to travel with its option, or the loop would stop at it and take it
        // for the verb. A trailing --machine is passed on alone, for parse_args to judge.
        if ((args[i] == "--machine") && i + 1 < args.size()) global.push_back(args[++i]);
    }
    ParsedArgs g;
    try {
        g = parse_args(global, kGlobalOptions);
    } catch (const UsageError& e) {
        std::cerr << "pcsim: " << e.what() << '\n';
        print_usage(std::cerr);
        return kExitUsage;
    }
    // Help is answered before the check for a verb, so 'pcsim --help' alone succeeds.
    if (g.help) {
        print_help(std::cout);
        return kExitOk;
    }
    if (i == args.size()) {
        std::cerr << "pcsim: missing verb\n";
        print_usage(std::cerr);
        return kExitUsage;
    }
    const Verb* verb = nullptr;
    for (const Verb* v : kVerbs) {
        if (v->name == args[i]) verb = v;
    }
    if (!verb) {
        std::cerr << "pcsim: unknown verb '" << args[i] << "'\n";
        print_usage(std::cerr);
        return kExitUsage;
    }
    // i is the index of the verb, so the verb gets the arguments from i + 1 on, unparsed, and
    // parses its own options. The machine given before the verb travels separately.
    Invocation inv{{args.begin() + long(i) + 1, args.end()}, g.value("machine"), std::cout, std::cerr};
    try {
        // Bad input and bad usage both exit with 2, but the usage lines follow only a UsageError.
        // A MachineError exits with 1; exceptions of other types pass on to main.
        return verb->run(inv);
    } catch (const InputError& e) {
        std::cerr << "pcsim " << verb->name << ": " << e.what() << '\n';
        return kExitUsage;
    } catch (const UsageError& e) {
        std::cerr << "pcsim " << verb->name << ": " << e.what() << '\n' << usage_lines(verb->usage);
        return kExitUsage;
    } catch (const MachineError& e) {
        std::cerr << "pcsim " << verb->name << ": " << e.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace

}  // namespace pcsim::tool

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return pcsim::tool::dispatch(args);
    } catch (const std::exception& e) {
        // Reached by standard exceptions that dispatch does not handle, so that they too end in a
        // message and exit status 1.
        std::cerr << "pcsim: " << e.what() << '\n';
        return pcsim::tool::kExitFailure;
    }
}
