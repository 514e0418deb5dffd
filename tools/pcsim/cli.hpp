#pragma once
// Command-line handling shared by the pcsim verbs: long options before the operands, usage errors.

#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim::tool {

// A mistake on the command line: reported with the verb's usage, exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A mistake inside an input the command line names (a key script): reported alone, exit status 2.
class InputError : public UsageError {
  public:
    using UsageError::UsageError;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct OptionSpec {
    std::string_view name;  // without the leading "--"
    bool takes_value;
};

// Options as given: "--name VALUE", "--name=VALUE" or "--name"; "--" ends the options. With
// `options_first`, the first operand ends the options, so the operands after it may look like
// options (a program's own arguments).
struct ParsedArgs {
    std::vector<std::pair<std::string, std::string>> options;  // in order; repeated ones kept
    std::vector<std::string> operands;
    bool help = false;  // --help or -h

    bool has(std::string_view name) const;
    // The last value given for the option.
    std::optional<std::string> value(std::string_view name) const;
};

ParsedArgs parse_args(std::span<const std::string> args, std::span<const OptionSpec> specs,
                      bool options_first = false);

// What every verb gets: its arguments after the verb's name and the machine named before it.
struct Invocation {
    std::vector<std::string> args;
    std::optional<std::string> machine;  // pcsim --machine DIR VERB ...
    std::ostream& out;
    std::ostream& err;
};

// The machine a verb works on: its own --machine, else the one given before the verb.
std::optional<std::string> machine_option(const ParsedArgs& a, const Invocation& inv);

}  // namespace pcsim::tool
