/*
 * Turns the argument list into a Command. The first word picks the mode, and only /NON goes on to
 * a drive number and option switches; a word the parse refuses yields a fresh usage Command, so
 * options gathered before it are dropped.
 */
#include "utilities/fmtdisk/fmt_args.hpp"

#include <cctype>
#include <cstdio>

namespace fmt {

Command parse_command(const std::vector<std::string>& raw) {
    Command c;
    if (raw.empty()) return c;
    std::vector<std::string> args = raw;
    for (std::string& a : args)
        for (char& ch : a) ch = char(std::toupper(uint8_t(ch)));
    Command usage;
    usage.mode = Mode::usage;
    if (args.size() > 6) return usage;
    const std::string& first = args[0];
    if (first == "/H")
        c.mode = Mode::help;
    else if (first == "/M")
        c.mode = Mode::mailbox;
    else if (first == "/V")
        c.mode = Mode::version;
    else if (first == "/I")
        c.mode = Mode::interactive;
    else if (first != "/NON")
        return usage;
    // The one-word modes stop here, so whatever follows them is not looked at.
    if (first != "/NON") return c;

    int n = 0;
    // The scan stops at the first non-digit, so "/2X" counts as drive 2 while "/3" gives usage.
    if (args.size() < 2 || std::sscanf(args[1].c_str(), "/%d", &n) != 1 || (n != 1 && n != 2)) return usage;
    c.mode = Mode::batch;
    c.drive = n;
    for (size_t i = 2; i < args.size(); ++i) {
        // The three defect list switches end the parse, so they belong last.
        const std::string& a = args[i];
        if (a == "/IP")
            c.opt_bits |= opt::ignore_primary;
        else if (a == "/IS")
            c.opt_bits |= opt::ignore_secondary;
        else if (a == "/US")
            c.opt_bits |= opt::update_secondary;
        else if (a == "/SA")
            c.opt_bits |= opt::surface_analysis;
        else if (a == "/UDL")
            return c.opt_bits |= opt::defect_list, c;
        else if (a == "/RDL")
            return c.opt_bits |= opt::replace_list, c;
        else if (a == "/IDL")
            return c;
        else
            return usage;
    }
    return c;
}

}  // namespace fmt
