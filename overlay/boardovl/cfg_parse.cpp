/*
 * Turns CFG text into a list of functions in one pass over its lines. A line is tried against the
 * known keywords through quoted(), and one that matches none, such as TYPE or MEMORY, is skipped.
 * The current group is copied into the functions that follow it, while a choice goes to the last
 * list of the last function.
 */
#include "overlay/boardovl/cfg_parse.hpp"

#include <sstream>

namespace boardovl {
namespace {

// The quoted value of a line `KEY = "value"` whose keyword is `key`, or false.
bool quoted(const std::string& line, const char* key, std::string& value) {
    std::string k(key);
    if (line.compare(0, k.size(), k) != 0) return false;
    size_t eq = line.find('=', k.size());
    // Only spaces may stand between the keyword and the equals sign, so GROUPS = "x" does not pass
    // as GROUP.
    if (eq == std::string::npos || line.find_first_not_of(' ', k.size()) != eq) return false;
    size_t open = line.find('"', eq), close = line.rfind('"');
    if (open == std::string::npos || close <= open) return false;
    value = line.substr(open + 1, close - open - 1);
    return true;
}

}  // namespace

std::vector<CfgFunction> parse_cfg(const std::string& text) {
    std::vector<CfgFunction> out;
    std::istringstream in(text);
    std::string line, value, group;
    while (std::getline(in, line)) {
        if (quoted(line, "GROUP", value)) {
            group = value;
        } else if (line == "ENDGROUP") {
            group.clear();
        } else if (quoted(line, "FUNCTION", value)) {
            out.push_back({value, group, {{value, {}}}});
        } else if (!out.empty() && quoted(line, "SUBFUNCTION", value)) {
            CfgFunction& f = out.back();
            // The list made with the function is still an unused placeholder here, so the first
            // subfunction renames it instead of adding a second one.
            if (f.lists.size() == 1 && f.lists[0].choices.empty() && f.lists[0].name == f.name)
                f.lists[0].name = value;
            else
                f.lists.push_back({value, {}});
        } else if (!out.empty() && quoted(line, "CHOICE", value)) {
            out.back().lists.back().choices.push_back(value);
        }
    }
    return out;
}

}  // namespace boardovl
