/*
 * Turns the words of a DIR command into a DirOptions. parse_dir_words splits a word into a leading
 * path and its switches and gives each switch, in upper case, to apply_switch, which sets a flag
 * or has the attribute or order list parsed. Errors travel back as message text and stop the
 * parsing at once. Because the options are changed in place, a second call builds on the result of
 * the first.
 */
#include "tools/command/dir_options.hpp"

#include "tools/command/command_line.hpp"
#include "tools/command/dos_api.hpp"
#include "tools/command/messages.hpp"

namespace pcsim::command {

namespace {

std::optional<uint8_t> attribute_bit(char letter) {
    switch (letter) {
        case 'D':
            return attr::directory;
        case 'R':
            return attr::read_only;
        case 'H':
            return attr::hidden;
        case 'S':
            return attr::system;
        case 'A':
            return attr::archive;
        default:
            return std::nullopt;
    }
}

// Collects into a local filter and assigns it at the end, so a bad list leaves the earlier filter
// alone and a good one replaces it whole. "-HS" forbids hidden but requires system, because a
// minus covers just the next letter. An empty list requires and forbids nothing.
bool parse_attributes(std::string_view spec, DirAttributeFilter& filter) {
    DirAttributeFilter f;
    f.given = true;
    bool negate = false;
    for (char c : spec) {
        if (c == '-') {
            if (negate) return false;
            negate = true;
            continue;
        }
        std::optional<uint8_t> bit = attribute_bit(c);
        if (!bit) return false;
        (negate ? f.must_not : f.must) |= *bit;
        negate = false;
    }
    // Refuses a minus with no letter after it, and an attribute both required and forbidden, as in
    // "H-H", which no entry could meet.
    if (negate || (f.must & f.must_not)) return false;
    filter = f;
    return true;
}

// The keys keep the order they were typed in, and "N-S" gives N forward, then S reversed. As with
// the attributes, the old order survives a bad list.
bool parse_order(std::string_view spec, std::vector<DirSortKey>& order) {
    std::vector<DirSortKey> keys;
    bool reverse = false;
    for (char c : spec) {
        if (c == '-') {
            if (reverse) return false;
            reverse = true;
            continue;
        }
        if (std::string_view("NEDSG").find(c) == std::string_view::npos) return false;
        keys.push_back({c, reverse});
        reverse = false;
    }
    if (reverse) return false;
    if (keys.empty()) keys = {{'G', false}, {'N', false}};
    order = keys;
    return true;
}

// One switch without its slash, upper case ("W", "-P", "A:HS", "O-D").
std::optional<std::string> apply_switch(const std::string& sw, DirOptions& opt) {
    std::string shown = "/" + sw;
    // The length test leaves a lone "-" as the letter itself, which then ends in the default case
    // as an invalid switch.
    bool off = sw.size() >= 2 && sw[0] == '-';
    std::string_view body = off ? std::string_view(sw).substr(1) : std::string_view(sw);
    if (body.empty()) return msg::kInvalidSwitch + shown;
    char letter = body[0];
    std::string_view rest = body.substr(1);
    if (letter == 'A' || letter == 'O') {
        if (off) {
            if (!rest.empty()) return msg::kInvalidSwitch + shown;
            if (letter == 'A')
                opt.attributes = {};
            else
                opt.order.clear();
            return std::nullopt;
        }
        // The colon is optional: "A:HS" and "AHS" mean the same.
        if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
        bool ok = letter == 'A' ? parse_attributes(rest, opt.attributes) : parse_order(rest, opt.order);
        if (!ok) return msg::kParameterFormat + shown;
        return std::nullopt;
    }
    if (!rest.empty()) return msg::kInvalidSwitch + shown;
    bool* flag = nullptr;
    switch (letter) {
        case 'P':
            flag = &opt.pause;
            break;
        case 'W':
            flag = &opt.wide;
            break;
        case 'B':
            flag = &opt.bare;
            break;
        case 'S':
            flag = &opt.subdirs;
            break;
        case 'L':
            flag = &opt.lower;
            break;
        default:
            return msg::kInvalidSwitch + shown;
    }
    *flag = !off;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_dir_words(std::string_view text, DirOptions& opt) {
    for (const std::string& word : split_words(text)) {
        // A word may carry several switches and a path before them: "*.EXE/W/P".
        size_t slash = word.find('/');
        // npos is greater than 0 too, so a word without a slash is taken whole as a path; a word
        // that starts with a slash has none.
        if (slash > 0) {
            // The path list lives in opt, so a path from an earlier call also counts against the
            // limit of one.
            if (!opt.paths.empty()) return msg::kTooManyParameters + word.substr(0, slash);
            opt.paths.push_back(word.substr(0, slash));
        }
        while (slash != std::string::npos) {
            // In "*.EXE/W/P" slash is 5 and next is 7, which cuts out "W"; then next is npos and
            // the rest, "P", is the last switch.
            size_t next = word.find('/', slash + 1);
            std::string sw =
                upper(word.substr(slash + 1, next == std::string::npos ? next : next - slash - 1));
            // Switches applied before the bad one stay in opt.
            if (std::optional<std::string> err = apply_switch(sw, opt)) return err;
            slash = next;
        }
    }
    return std::nullopt;
}

}  // namespace pcsim::command
