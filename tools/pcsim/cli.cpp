/*
 * Sorts a verb's arguments into options, operands and a help flag, and answers lookups on the
 * result. Options are checked against the verb's own table, apart from -h and --help, which need
 * no entry there; the first mistake throws UsageError.
 */
#include "tools/pcsim/cli.hpp"

#include <algorithm>

namespace pcsim::tool {

bool ParsedArgs::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> ParsedArgs::value(std::string_view name) const {
    std::optional<std::string> v;
    for (const auto& [k, val] : options) {
        // The scan runs on to the end so that a later value replaces an earlier one. An option
        // that takes no value yields an empty string when given, not nullopt.
        if (k == name) v = val;
    }
    return v;
}

ParsedArgs parse_args(std::span<const std::string> args, std::span<const OptionSpec> specs,
                      bool options_first) {
    ParsedArgs out;
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" are operands; the length test also guards the look at
        // a[1] further down.
        if (options_done || a.size() < 2 || a[0] != '-' || a == "-") {
            out.operands.push_back(a);
            if (options_first) options_done = true;
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            // Parsing goes on, so a mistake after --help still throws.
            out.help = true;
            continue;
        }
        if (a[1] != '-') throw UsageError("unknown option '" + a + "'");
        std::string name = a.substr(2);
        std::optional<std::string> inline_value;
        // Only the first equals sign splits: "--keys=a=b" gives the name "keys" and the value
        // "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        auto spec =
            std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (spec == specs.end()) throw UsageError("unknown option '--" + name + "'");
        if (!spec->takes_value) {
            if (inline_value) throw UsageError("option '--" + name + "' takes no value");
            out.options.emplace_back(name, "");
        } else if (inline_value) {
            out.options.emplace_back(name, *inline_value);
        } else {
            if (i + 1 >= args.size()) throw UsageError("option '--" + name + "' needs a value");
            // The next argument is taken whatever it looks like, so "--keys --cells" gives keys
            // the value "--cells".
            out.options.emplace_back(name, args[++i]);
        }
    }
    return out;
}

std::optional<std::string> machine_option(const ParsedArgs& a, const Invocation& inv) {
    if (auto m = a.value("machine")) return m;
    return inv.machine;
}

}  // namespace pcsim::tool
